// A window with a drop list of files and folders, a count and size of what
// is listed, and one button that acts on everything listed (Securely Delete,
// Encrypt As *.exe).
//
// The controller owns an event-loop window; the view in force mirrors it.
// Input reaches it as WM_COMMAND (IDOK: the action, IDCANCEL: close) and as
// kWmDropFiles sent with lParam pointing to a std::vector<std::string> of
// dropped paths. Loop thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::clean {

inline constexpr int kDropListId = 1158;
inline constexpr int kStatusObjectsId = 59392;  // status pane 0
inline constexpr int kStatusSizeId = 59393;     // status pane 1
// WM_DROPFILES; lParam: const std::vector<std::string>* (send, do not post).
inline constexpr uint32_t kWmDropFiles = ui::kWmDropFiles;

// What tells one drop-list window from another.
struct DropListLayout {
  const char* dialog;
  const char* caption;
  const char* background;  // "" for none
  const char* heading;
  const char* button;
  const char* drag_hint;
  const char* note;
};

class DropListWindow {
 public:
  // Acts on the listed paths; true when it ran (the window then drops what
  // no longer exists, and closes when it was opened with presets).
  using Action =
      std::function<bool(const std::vector<std::string>& paths, ui::WindowHandle window)>;

  // `preset_paths` fill the list at opening (the paths chosen in Explorer).
  DropListWindow(DropListLayout layout, Action action, std::vector<std::string> preset_paths = {});
  ~DropListWindow();
  DropListWindow(const DropListWindow&) = delete;
  DropListWindow& operator=(const DropListWindow&) = delete;

  // Creates the window, shows it and pumps until it closes. Returns IDOK when
  // it closed after the action, IDCANCEL otherwise.
  intptr_t DoModal(ui::EventLoop& loop);
  // Creates and shows the window without pumping (DoModal does this first).
  ui::WindowHandle Open(ui::EventLoop& loop);

  // What the window does with its input; also called by the window procedure.
  // Returns the number of paths taken into the list.
  int DropFiles(const std::vector<std::string>& paths);
  void Press();
  void Close(intptr_t result);

  const std::vector<std::string>& entries() const { return entries_; }
  const std::string& objects_text() const { return objects_text_; }
  const std::string& size_text() const { return size_text_; }
  ui::WindowHandle window() const { return window_; }
  bool open() const { return window_ != 0; }

  // The view's description of the window as it stands.
  ui::DialogRequest Describe() const;

 private:
  ui::LResult Procedure(uint32_t message, ui::WParam wparam, ui::LParam lparam);
  bool HasSameFileName(const std::string& path) const;
  void Refresh();

  DropListLayout layout_;
  Action action_;
  ui::EventLoop* loop_ = nullptr;
  ui::WindowHandle window_ = 0;
  bool modal_ = false;
  std::vector<std::string> preset_;
  std::vector<std::string> entries_;
  std::string objects_text_;
  std::string size_text_;
};

// One row of the drop list: "name\ttype\tfolder".
std::string DropListRow(const std::string& path);

}  // namespace kst::clean
