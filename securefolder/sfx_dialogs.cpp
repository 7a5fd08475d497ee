/*
 * Provides the pieces of the "Encrypt As *.exe" flow: a drop list window that passes the dropped
 * paths to a caller's callback, a save dialog with a proposed folder and exe name, a password
 * dialog that repeats until its input passes or is cancelled, and a progress window. The progress
 * window shows the file progress messages and tears itself down when it gets a cancel command.
 */
#include "securefolder/sfx_dialogs.h"

#include "clean/format_text.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/private_messages.h"
#include "ui/view.h"

namespace kst::securefolder {
namespace {

constexpr char kDestinationCaption[] = "Destination *.exe File";
constexpr char kExeFilter[] = "Kestrel exe File (*.%s)|*.%s|All Files (*.*)|*.*||";
constexpr char kPasswordCaption[] = " Create Self-Extract <*.exe> File";
constexpr char kPasswordNote[] =
    "Note: The selected files and folders will be encrypted and compressed into this *.exe "
    "file. Whoever runs it needs the password to get them back.";
constexpr char kTooShort[] = "For security, Password must be longer than 6 characters.";
constexpr char kNotEqual[] = "Both passwords must be equal!";
constexpr char kHandingData[] = "Handing data ...";
constexpr char kProgressCaption[] = "Encrypting As *.exe";

// Only the description is filled in again, so a refused attempt keeps what was typed there while
// both password fields start empty.
ui::DialogRequest DescribePasswordDialog(const std::string& description) {
  ui::DialogRequest request;
  request.dialog = kSfxPasswordDialog;
  request.caption = kPasswordCaption;
  request.Text("Description:")
      .Edit(kSfxDescriptionId, description)
      .Text("Input Password:")
      .Edit(kSfxPasswordId, "", true)
      .Text("Confirm Password:")
      .Edit(kSfxConfirmId, "", true)
      .Text(kPasswordNote)
      .Button(ui::IDOK, "OK")
      .Button(ui::IDCANCEL, "Cancel");
  return request;
}

}  // namespace

// Only trailing CR and LF are removed: "notes\r\n" becomes "notes", and line breaks inside the
// text stay.
std::string TrimmedDescription(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

const char* SfxPasswordRefusal(std::string_view password, std::string_view confirmation) {
  // Length is checked first, so a password that is both short and unconfirmed gets the too-short
  // message; nullptr means accepted.
  if (password.size() < kSfxShortestPassword) return kTooShort;
  if (confirmation != password) return kNotEqual;
  return nullptr;
}

std::unique_ptr<clean::DropListWindow> MakeSfxListWindow(
    std::function<void(const std::vector<std::string>& paths, ui::WindowHandle window)> encrypt) {
  const clean::DropListLayout layout = {
      kSfxListDialog,
      kSfxCaption,
      "",
      "The following objects will be encrypted and compressed into one self-extracting *.exe "
      "file.",
      "&Encrypt As *.exe",
      "Drag files and folders into this list for [Encrypt As *.exe].",
      "Note: You can also select files/folders and then right-click to select [Encrypt As "
      "*.exe]."};
  return std::make_unique<clean::DropListWindow>(
      layout, [encrypt = std::move(encrypt)](const std::vector<std::string>& paths,
                                             ui::WindowHandle window) {
        // The callback's outcome is not passed on: the list window is always told true.
        encrypt(paths, window);
        return true;
      });
}

std::string ProposedExeName(const std::vector<std::string>& sources) {
  // Zero or several sources both give "filename.exe".
  if (sources.size() != 1) return "filename.exe";
  const std::string path = core::TrimPathEnd(sources.front());
  // With no separator, npos + 1 wraps to 0 and the whole path is the name.
  std::string name = path.substr(path.find_last_of("\\/") + 1);
  const size_t dot = name.rfind('.');
  // A dot at position 0 is kept, so ".profile" gives ".profile.exe", while "C:\docs\report.txt"
  // gives "report.exe".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + ".exe";
}

std::optional<std::string> AskSfxDestination(ui::WindowHandle owner,
                                             const std::vector<std::string>& sources) {
  ui::SaveFileRequest request;
  request.caption = kDestinationCaption;
  request.filter = clean::FormatText(kExeFilter, "exe", "exe");
  if (!sources.empty()) {
    const std::string first = core::TrimPathEnd(sources.front());
    // Only a backslash ends the folder here, while ProposedExeName also splits at '/'; the folder
    // keeps its trailing backslash.
    const size_t slash = first.find_last_of('\\');
    if (slash != std::string::npos) request.folder = first.substr(0, slash + 1);
  }
  request.file_name = ProposedExeName(sources);
  request.default_extension = "exe";
  return ui::GetSaveFileName(owner, request);
}

std::optional<SfxPassword> AskSfxPassword(ui::WindowHandle owner) {
  std::string description;
  for (;;) {
    const ui::DialogRequest request = DescribePasswordDialog(description);
    const ui::DialogResult result = ui::ShowDialog(owner, request);
    if (result.button != ui::IDOK) return std::nullopt;
    // The description is trimmed and kept for the next round before the passwords are judged.
    description = TrimmedDescription(result.EditText(request, 0));
    const std::string password = result.EditText(request, 1);
    const char* refusal = SfxPasswordRefusal(password, result.EditText(request, 2));
    if (refusal == nullptr) return SfxPassword{password, description};
    ui::MessageBox(owner, refusal, core::LoadString(core::kIdsWarning),
                   ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
  }
}

ui::WindowHandle SfxProgressWindow::Open(ui::EventLoop& loop) {
  loop_ = &loop;
  // The procedure captures the loop by reference, so the loop must outlive the window.
  window_ = loop.CreateWindow([&loop](ui::WindowHandle window, uint32_t message, ui::WParam wparam,
                                      ui::LParam lparam) -> ui::LResult {
    switch (message) {
      case ui::kMsgFileProgress:
        if (lparam != 0)
          ui::CurrentView().SetItemText(window, kFileLineId, reinterpret_cast<const char*>(lparam));
        return 0;
      case ui::kWmCommand:
        // The command id is the low word of wparam; a cancel destroys the window, and the destroy
        // message then closes its view.
        if ((wparam & 0xFFFF) == static_cast<ui::WParam>(ui::IDCANCEL)) loop.DestroyWindow(window);
        return 0;
      case ui::kWmDestroy:
        ui::CurrentView().CloseWindow(window);
        return 0;
      default:
        return 0;
    }
  });
  ui::DialogRequest request;
  request.dialog = kDialog;
  request.caption = kProgressCaption;
  request.Text(kHandingData).Text("", kFileLineId);
  ui::CurrentView().OpenWindow(window_, request);
  return window_;
}

void SfxProgressWindow::Close() {
  // Close does nothing before Open; otherwise it posts a cancel command so that teardown runs
  // through the window's own procedure on its loop.
  if (loop_ != nullptr && window_ != 0)
    loop_->PostMessage(window_, ui::kWmCommand, ui::IDCANCEL, 0);
}

}  // namespace kst::securefolder
