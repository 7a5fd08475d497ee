// The Securely Delete window (dialog 1157): a drop list of files and folders
// and the button that securely deletes them all.
//
// The controller owns an event-loop window; the view in force mirrors it.
// Input reaches it as WM_COMMAND (IDOK: "&Securely Delete", IDCANCEL: close)
// and as kWmDropFiles sent with lParam pointing to a std::vector<std::string>
// of dropped paths. Loop thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/event_loop.h"
#include "ui/dialog.h"

namespace kst::clean {

inline constexpr char kSecurelyDeleteDialog[] = "1157";
inline constexpr int kDropListId = 1158;
inline constexpr int kStatusObjectsId = 59392;  // status pane 0
inline constexpr int kStatusSizeId = 59393;     // status pane 1
// WM_DROPFILES; lParam: const std::vector<std::string>* (send, do not post).
inline constexpr uint32_t kWmDropFiles = 0x0233;

class SecurelyDeleteWindow {
 public:
  // `preset_paths` fill the list at opening (the paths chosen in Explorer);
  // with presets the window closes after a successful run.
  explicit SecurelyDeleteWindow(std::vector<std::string> preset_paths = {});
  ~SecurelyDeleteWindow();
  SecurelyDeleteWindow(const SecurelyDeleteWindow&) = delete;
  SecurelyDeleteWindow& operator=(const SecurelyDeleteWindow&) = delete;

  // Creates the window, shows it and pumps until it closes. Returns IDOK when
  // it closed after deleting, IDCANCEL otherwise.
  intptr_t DoModal(app::EventLoop& loop);
  // Creates and shows the window without pumping (DoModal does this first).
  app::WindowHandle Open(app::EventLoop& loop);

  // What the window does with its input; also called by the window procedure.
  // Returns the number of paths taken into the list.
  int DropFiles(const std::vector<std::string>& paths);
  void PressSecurelyDelete();
  void Close(intptr_t result);

  const std::vector<std::string>& entries() const { return entries_; }
  const std::string& objects_text() const { return objects_text_; }
  const std::string& size_text() const { return size_text_; }
  app::WindowHandle window() const { return window_; }
  bool open() const { return window_ != 0; }

  // The view's description of the window as it stands.
  ui::DialogRequest Describe() const;

 private:
  app::LResult Procedure(uint32_t message, app::WParam wparam, app::LParam lparam);
  bool HasSameFileName(const std::string& path) const;
  void Refresh();

  app::EventLoop* loop_ = nullptr;
  app::WindowHandle window_ = 0;
  bool modal_ = false;
  std::vector<std::string> preset_;
  std::vector<std::string> entries_;
  std::string objects_text_;
  std::string size_text_;
};

// One row of the drop list: "name\ttype\tfolder".
std::string DropListRow(const std::string& path);

}  // namespace kst::clean
