// The request side of "Encrypt As *.exe", on the main window's thread.
#include "securefolder/sfx_packaging.h"

#include "clean/folder_tree.h"
#include "clean/shred_file.h"
#include "clean/format_text.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "securefolder/sfx_pieces.h"
#include "ui/message_box.h"
#include "ui/private_messages.h"

namespace kst::securefolder {
namespace {

constexpr char kBusy[] = "The VX system is busy now! This operation cannot be done!";
constexpr char kNoSpace[] = "Drive [%s] does not have enough space for this action!";
constexpr char kBadPath[] = "The path of the file is incorrect!";
constexpr char kSelectFirst[] = "You must select files/folders first!";
// Call sites named in the log.
constexpr int kHeaderFileSite = 2301;

void Warn(ui::WindowHandle owner, const std::string& text) {
  ui::MessageBox(owner, text, core::LoadString(core::kIdsWarning),
                 ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
}

// Only drive-letter paths count: "C:\x\a.exe" gives "C:\", a UNC path gives "", which
// UsableDestination refuses and the space check skips.
std::string DriveOf(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "\\" : std::string();
}

// A file path on an existing drive, not naming a folder.
bool UsableDestination(const std::string& path) {
  // Resolved first so a relative name is judged by its full path; a trailing backslash names a
  // folder, not a file.
  const std::string full = platform::FullPathName(path);
  if (full.empty() || DriveOf(full).empty() || full.back() == '\\') return false;
  if (platform::GetDriveType(DriveOf(full)) <= platform::DriveType::kNoRootDir) return false;
  return core::PathKind(full) != 1;
}

}  // namespace

SfxPackaging::SfxPackaging(BackgroundWorker& worker, std::function<std::string()> secure_folder)
    : worker_(worker), secure_folder_(std::move(secure_folder)) {}

// The busy check comes before any dialog, the header file is written only after both questions are
// answered, and Start then owns that file.
void SfxPackaging::EncryptAsExe(ui::WindowHandle main_window, std::vector<std::string> sources,
                                std::string destination,
                                std::optional<std::string> login_password,
                                std::string description) {
  if (sources.empty()) return Warn(main_window, kSelectFirst);
  // Said before anything is asked; asked again when the job is handed over.
  if (worker_.pending() || handing_over_) return Warn(main_window, kBusy);
  if (destination.empty()) {
    std::optional<std::string> chosen = AskSfxDestination(main_window, sources);
    if (!chosen) return;
    destination = std::move(*chosen);
  }
  SfxPassword secret;
  // With a login password no dialog is shown; its description is trimmed here to match what
  // SfxPassword holds.
  if (login_password) {
    secret = {std::move(*login_password), TrimmedDescription(std::move(description))};
  } else {
    std::optional<SfxPassword> asked = AskSfxPassword(main_window);
    if (!asked) return;
    secret = std::move(*asked);
  }
  std::string header_file = WriteSfxHeaderFile(secret.password, secret.description);
  // Nothing was written, so nothing needs wiping; the failure is only logged.
  if (header_file.empty()) {
    core::LogLine("[%s] %s in %d lines is error", platform::GetTempPath().c_str(),
                  core::kDialogModuleName, kHeaderFileSite);
    return;
  }
  Start(main_window, std::move(sources), std::move(destination), std::move(header_file),
        std::move(secret.password));
}

// Returns true only when the hand-over is posted. Every refusal goes through refuse, which shreds
// the header file, since it holds the password digest.
bool SfxPackaging::Start(ui::WindowHandle main_window, std::vector<std::string> sources,
                         std::string destination, std::string header_file, std::string password) {
  const auto refuse = [&](const std::string& text) {
    Warn(main_window, text);
    clean::ShredFile(header_file);
    return false;
  };
  if (!UsableDestination(destination)) return refuse(kBadPath);

  uint64_t needed = 0;
  // The bytes under all sources, before compression, must fit on each of the install, destination
  // and Windows drives; a drive that is empty or cannot be queried is skipped. Example: 5 GB of
  // sources with 3 GB free on the destination drive is refused naming that drive.
  for (const std::string& source : sources) needed += clean::BytesUnder(source);
  std::string install;
  core::InstallFolder(&install);
  for (const std::string& drive :
       {DriveOf(install), DriveOf(destination), DriveOf(platform::WindowsFolder())}) {
    uint64_t free_bytes = 0, total = 0, total_free = 0;
    if (drive.empty() || !platform::GetDiskFreeSpace(drive, &free_bytes, &total, &total_free) ||
        free_bytes >= needed) {
      continue;
    }
    return refuse(clean::FormatText(kNoSpace, drive.c_str()));
  }
  // Checked again after the dialogs and the space check; a refusal now also shreds the header
  // file.
  if (worker_.pending() || handing_over_) return refuse(kBusy);

  JobParameters& block = worker_.block();
  block.window = main_window;
  block.sources = std::move(sources);
  block.destination = std::move(destination);
  block.header_file = std::move(header_file);
  block.password = std::move(password);
  request_.secure_folder = secure_folder_ ? secure_folder_() : std::string();
  request_.loop = &ui::CurrentEventLoop();
  block.progress = progress_.Open(*request_.loop);
  // Set before posting so a second request and HandOver see the job in flight; a failed post
  // undoes everything through Abandon.
  handing_over_ = true;
  if (!request_.loop->PostMessage(main_window, ui::kMsgJobHandOver, kJobPackage, 0)) {
    Abandon();
    return false;
  }
  return true;
}

// A hand-over with no request waiting is ignored.
void SfxPackaging::HandOver(ui::WindowHandle main_window) {
  if (!handing_over_) return;
  handing_over_ = false;
  // Only this thread sets a code from 0, so a free worker stays free until
  // the code below is set; a pass that started meanwhile makes this busy.
  if (!worker_.pending() && worker_.running()) {
    worker_.SetCode(kJobPackage);
    return;
  }
  Warn(main_window, kBusy);
  Abandon();
}

// Undoes Start: closes the progress window, shreds the header file and clears the password from
// the block.
void SfxPackaging::Abandon() {
  handing_over_ = false;
  progress_.Close();
  JobParameters& block = worker_.block();
  clean::ShredFile(block.header_file);
  block.header_file.clear();
  block.password.clear();
}

void SfxPackaging::CloseWindows() { progress_.Close(); }

}  // namespace kst::securefolder
