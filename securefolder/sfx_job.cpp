// The packaging job of "Encrypt As *.exe", on the background worker.
#include <string>

#include "clean/format_text.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "securefolder/sfx_builder.h"
#include "securefolder/sfx_pack.h"
#include "securefolder/sfx_packaging.h"
#include "ui/message_box.h"

namespace kst::securefolder {
namespace {

constexpr uint32_t kIdsOk = 57809;
constexpr char kCreated[] = "%s\n\n The required file is successfully created!";
constexpr char kCreateFails[] = "create %s fails";
constexpr char kNoTemporaryPath[] =
    "Warning: Could not get path for temporary files!\nCreate %s fails !";
constexpr char kSelectFirst[] = "You must select files/folders first!";
// Call sites named in the log.
constexpr int kBuildSite = 2402;

void Tell(ui::WindowHandle owner, const std::string& text, const std::string& caption,
          uint32_t icon) {
  ui::MessageBox(owner, text, caption, icon | ui::MB_TOPMOST);
}

}  // namespace

// Moves the request's fields out of the block, packs, then clears the block's sources, password
// and header path before reporting, so the shared block holds no secret once PackSfx returns.
void SfxPackaging::Run(JobParameters& block) {
  const ui::WindowHandle owner = block.window;
  SfxPackRequest request;
  request.sources = std::move(block.sources);
  request.destination = block.destination;
  request.password = std::move(block.password);
  request.header_file = std::move(block.header_file);
  request.secure_folder = request_.secure_folder;
  request.stub = core::InstallPath(kSfxStubName);
  SfxPackHooks hooks;
  hooks.progress = clean::ProgressToWindow(*request_.loop, block.progress);
  // Polled during packing; a nonzero stop flag ends it with kSfxStopped.
  hooks.stopping = [&block] { return block.stop.load() != 0; };
  const SfxPackResult result = PackSfx(request, hooks);
  block.sources.clear();
  block.password.clear();
  block.header_file.clear();
  // Closed before any message box is shown, so the result is told with the progress window gone.
  progress_.Close();

  const std::string& destination = request.destination;
  switch (result.code) {
    case kSfxBuilt:
      Tell(owner, clean::FormatText(kCreated, destination.c_str()), core::LoadString(kIdsOk),
           ui::MB_ICONINFORMATION);
      return;
    case kSfxNothingAdded:
      Tell(owner, kSelectFirst, core::LoadString(core::kIdsWarning), ui::MB_ICONEXCLAMATION);
      return;
    // A stop shows nothing, and PackSfx made no file.
    case kSfxStopped:
      return;
    case kSfxNoTemporary:
      Tell(owner, clean::FormatText(kNoTemporaryPath, result.place.c_str()), kSfxCaption,
           ui::MB_ICONEXCLAMATION);
      return;
    // Every other code, including the builder's own failures and kSfxSourceFailed, gets the same
    // message; only these are logged, with the code and the call site.
    default:
      Tell(owner, clean::FormatText(kCreateFails, destination.c_str()), kSfxCaption,
           ui::MB_ICONEXCLAMATION);
      core::LogLine("[%s] %s in %d lines is error,code=%d", destination.c_str(),
                    core::kDialogModuleName, kBuildSite, result.code);
      return;
  }
}

}  // namespace kst::securefolder
