// The dialogs of "Encrypt As *.exe": the destination, the password and
// description, and the progress window of the packaging job.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clean/drop_list_window.h"
#include "ui/dialog.h"
#include "ui/event_loop.h"

namespace kst::securefolder {

inline constexpr char kSfxCaption[] = "Encrypt As *.exe";
inline constexpr char kSfxPasswordDialog[] = "SelfExtract";
inline constexpr int kSfxDescriptionId = 1001;
inline constexpr int kSfxPasswordId = 1002;
inline constexpr int kSfxConfirmId = 1003;
inline constexpr size_t kSfxShortestPassword = 6;
inline constexpr char kSfxListDialog[] = "EncryptAsExe";

// The panel's "Encrypt As *.exe" window: a drop list of files and folders
// whose button hands them all to `encrypt` (the request, which asks for the
// destination and the password).
std::unique_ptr<clean::DropListWindow> MakeSfxListWindow(
    std::function<void(const std::vector<std::string>& paths, ui::WindowHandle window)> encrypt);

// "report.exe" for the one source C:\x\report.doc (or the folder C:\x\report\),
// "filename.exe" for several.
std::string ProposedExeName(const std::vector<std::string>& sources);

// The save dialog "Destination *.exe File", opening in the first source's
// folder; nullopt when cancelled.
std::optional<std::string> AskSfxDestination(ui::WindowHandle owner,
                                             const std::vector<std::string>& sources);

struct SfxPassword {
  std::string password;
  std::string description;  // without trailing line breaks
};

// The description as it is stored: without trailing line breaks.
std::string TrimmedDescription(std::string text);

// Why a password and its confirmation are refused (a message for the user),
// or nullptr when they are taken.
const char* SfxPasswordRefusal(std::string_view password, std::string_view confirmation);

// The dialog " Create Self-Extract <*.exe> File", shown again after each
// refusal (a password under 6 characters, a confirmation that differs);
// nullopt when cancelled.
std::optional<SfxPassword> AskSfxPassword(ui::WindowHandle owner);

// The job's progress window: "Handing data ..." and the file being packed.
// It shows each file-progress message (0x467, lParam the file name) and goes
// away on a cancel command, which the job posts when it ends.
class SfxProgressWindow {
 public:
  static constexpr char kDialog[] = "SfxProgress";
  static constexpr int kFileLineId = 1001;

  // Loop thread.
  ui::WindowHandle Open(ui::EventLoop& loop);
  ui::WindowHandle window() const { return window_; }
  // Any thread: asks the window to go (the cancel command).
  void Close();

 private:
  ui::EventLoop* loop_ = nullptr;
  ui::WindowHandle window_ = 0;
};

}  // namespace kst::securefolder
