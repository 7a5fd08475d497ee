/*
 * Keeps the virus definitions behind a mutex-guarded shared pointer, tests single files against
 * them, and handles infected files reported by the monitor. A scan first calls EnsureLoaded, then
 * Lookup turns the UTF-16 path into a file signature and searches the current definitions. A
 * detection goes through HandleDetection, which asks the user or reuses the remembered "Apply to
 * all" choice. A treated file then gets a self-closing notice on a thread of its own. Finished
 * notice threads report their ids in closed_notices_, so the next notice or WaitForNotices can
 * join them.
 */
#include "qsscan/scan_engine.h"

#include <algorithm>
#include <cstring>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "qsscan/definitions_container.h"
#include "qsscan/dialog_texts.h"
#include "qsscan/signature.h"
#include "qsscan/wide_path.h"
#include "ui/plain_event_loop.h"
#include "ui/view.h"

namespace kst::qsscan {
namespace {

constexpr char kResourceLibrary[] = "KstApp.dll";

// Cuts the module path at its last backslash, so "C:\App\x.exe" gives "C:\App". A path with no
// backslash gives an empty folder.
std::string FolderOfExecutable() {
  const std::string exe = platform::OwnModulePath();
  const size_t slash = exe.rfind('\\');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// The resource library is found the way the loader looks for a library by
// name: beside the program first, then in the system folder.
std::string FindResourceLibrary(const std::string& program_folder) {
  // Both folders are tried in this order, and an empty one is skipped. A match returns the bare
  // library name, not the folder, so the library is later loaded by name.
  for (const std::string& folder : {program_folder, platform::SystemFolder()}) {
    if (folder.empty()) continue;
    const uint32_t attributes = platform::GetFileAttributes(folder + "\\" + kResourceLibrary);
    // A directory with the library's name does not count.
    if (attributes != platform::kInvalidFileAttributes &&
        !(attributes & platform::kAttrDirectory)) {
      return kResourceLibrary;
    }
  }
  return {};
}

}  // namespace

// A container that cannot be read, or whose parse finds nothing, yields empty definitions rather
// than null. Callers can therefore dereference definitions_ without a check.
std::shared_ptr<const Definitions> LoadDefinitions(std::string_view path) {
  auto definitions = std::make_shared<Definitions>();
  if (auto text = ReadContainerFile(path)) definitions->Parse(*text);
  return definitions;
}

// definitions_ starts out empty and non-null, so definition_count and Lookup work before any load.
ScanEngine::ScanEngine(EngineOptions options)
    : program_folder_(options.program_folder.empty() ? FolderOfExecutable()
                                                     : std::move(options.program_folder)),
      notice_loop_(std::move(options.notice_loop)),
      definitions_(std::make_shared<Definitions>()) {
  resource_module_ = FindResourceLibrary(program_folder_);
}

ScanEngine::~ScanEngine() { WaitForNotices(); }

std::string ScanEngine::DefinitionsPath() const {
  return program_folder_ + "\\kgdownload\\qshn2.dat";
}

void ScanEngine::EnsureLoaded() {
  std::lock_guard lock(definitions_mutex_);
  // loaded_ is set before the load is tried. A failed load is not retried here, only by Reload.
  // Scans that arrive meanwhile block on the mutex until the load is done.
  if (loaded_) return;
  loaded_ = true;
  definitions_ = LoadDefinitions(DefinitionsPath());
}

void ScanEngine::Reload() {
  // Taken before definitions_mutex_ in every path here, so the two locks are always acquired in
  // one order.
  std::lock_guard reloading(reload_mutex_);
  {
    std::lock_guard lock(definitions_mutex_);
    if (!loaded_) {
      // The first load: scans wait for it, as they would in EnsureLoaded.
      loaded_ = true;
      definitions_ = LoadDefinitions(DefinitionsPath());
      return;
    }
  }
  // Parsed outside the lock: scans meanwhile keep the old definitions rather
  // than waiting, or missing everything, and see the new ones after the swap.
  auto loaded = LoadDefinitions(DefinitionsPath());
  {
    std::lock_guard lock(definitions_mutex_);
    definitions_.swap(loaded);
  }
  // `loaded` now holds the old definitions: freeing a large list takes a
  // while, and lookups must not wait for it.
}

size_t ScanEngine::definition_count() const {
  std::lock_guard lock(definitions_mutex_);
  return definitions_->size();
}

std::optional<std::string> ScanEngine::Lookup(std::u16string_view path) const {
  // FileSignature takes a UTF-8 path. A path with an unpaired surrogate cannot be tested and
  // counts as not listed.
  const auto narrow = NarrowPath(path);
  if (!narrow) return std::nullopt;
  const auto signature = FileSignature(*narrow);
  if (!signature) return std::nullopt;
  // The file is read and digested before the lock is taken, so only the table search holds it.
  std::lock_guard lock(definitions_mutex_);
  const auto name = definitions_->Find(*signature);
  if (!name) return std::nullopt;
  return std::string(*name);
}

int ScanEngine::ScanOneFile(const char* path, char* virus_name, int size) {
  // Loads even for a null path, so the first call always triggers the load.
  EnsureLoaded();
  if (path == nullptr) return 0;
  const auto wide = WidenPath(path);
  if (!wide) return 0;
  const auto name = Lookup(*wide);
  // A listed signature with an empty name is reported as clean.
  if (!name || name->empty()) return 0;
  if (virus_name != nullptr) {
    // A negative size counts as zero. The buffer must hold size + 1 bytes, because the terminator
    // goes after the cut name. For example, a 10-byte name with size 4 writes 4 bytes and a NUL at
    // index 4.
    const std::string_view cut = CutAtCharacter(*name, size > 0 ? static_cast<size_t>(size) : 0);
    std::memcpy(virus_name, cut.data(), cut.size());
    virus_name[cut.size()] = '\0';
  }
  return 1;
}

int ScanEngine::Language() const {
  // The setting is read on every call, so a language change takes effect at the next dialog.
  return static_cast<int>(
      platform::GetProfileInt(program_folder_ + "\\QSScan.ini", "KST", "Lanuage", 0));
}

void ScanEngine::Treat(std::u16string_view path) {
  platform::OutputDebugString("Clean Hacker: ");
  // Whether the deletion worked is not looked at: the file counts as treated.
  if (const auto narrow = NarrowPath(path)) platform::DeleteFile(*narrow);
}

bool ScanEngine::HandleDetection(std::string_view virus_name, std::u16string_view path) {
  // Once a choice is remembered, no dialog is shown and the path is treated or skipped at once.
  if (decided_) {
    if (!treat_) return false;
    Treat(path);
    return true;
  }
  const std::string shown_path = NarrowPath(path).value_or(std::string());
  const ui::DialogRequest request =
      DetectionDialog(Language(), resource_module_, virus_name, shown_path);
  const ui::DialogResult result = ui::ShowDialog(0, request);
  // Box 0 of the request is the "Apply to all" check box. A dialog with no answer never stores a
  // choice.
  const bool apply_to_all = !result.unanswered && result.Checked(request, 0);
  if (result.button == kIdAutoTreat || result.button == kIdClean) {
    Treat(path);
    if (apply_to_all) {
      treat_ = true;
      decided_ = true;
    }
    return true;
  }
  // Only a Skip with "Apply to all" checked remembers "do not treat". Any other button, such as
  // the close box, skips just this file.
  if (result.button == kIdSkip && apply_to_all) {
    treat_ = false;
    decided_ = true;
  }
  return false;
}

bool ScanEngine::HandleInfectedFile(std::string_view virus_name, std::u16string_view path,
                                    const std::function<void()>& after_treatment) {
  if (!HandleDetection(virus_name, path)) return false;
  // Runs only for a treated file and before the notice, so the monitor can act while the notice
  // opens.
  if (after_treatment) after_treatment();
  ShowTreatedNotice(virus_name, NarrowPath(path).value_or(std::string()));
  return true;
}

void ScanEngine::ShowTreatedNotice(std::string_view virus_name, std::string_view path) {
  std::lock_guard lock(notices_mutex_);
  // Joins only threads whose ids are in closed_notices_, so a notice that is still open is never
  // waited for here.
  std::erase_if(notices_, [this](std::thread& notice) {
    if (std::erase(closed_notices_, notice.get_id()) == 0) return false;
    notice.join();  // past its last use of the lock; ends at once
    return true;
  });
  notices_.emplace_back(&ScanEngine::RunNotice, this, std::string(virus_name), std::string(path));
}

void ScanEngine::WaitForNotices() {
  // The threads are moved out and joined without the lock. Each notice thread takes notices_mutex_
  // as its last step, so joining while holding the lock would never end.
  std::vector<std::thread> notices;
  {
    std::lock_guard lock(notices_mutex_);
    notices.swap(notices_);
  }
  std::vector<std::thread::id> ids;
  for (std::thread& notice : notices) {
    ids.push_back(notice.get_id());
    notice.join();
  }
  // Ids of joined threads may be given to new ones.
  std::lock_guard lock(notices_mutex_);
  for (std::thread::id id : ids) std::erase(closed_notices_, id);
}

void ScanEngine::RunNotice(std::string virus_name, std::string path) {
  // The loop is made on the notice's own thread, as EngineOptions::notice_loop requires.
  std::unique_ptr<ui::EventLoop> loop =
      notice_loop_ ? notice_loop_() : std::make_unique<ui::PlainEventLoop>();
  ui::View& view = ui::CurrentView();
  const ui::DialogRequest request = TreatedNotice(Language(), resource_module_, virus_name, path);
  ui::EventLoop* const events = loop.get();
  const ui::WindowHandle window =
      events->CreateWindow([events](ui::WindowHandle self, uint32_t message, ui::WParam wparam,
                                    ui::LParam) -> ui::LResult {
        // After kNoticeLifetimeMs (6000 ms) the timer is stopped and a close is posted. The close
        // then ends the modal loop like OK or Cancel.
        if (message == ui::kWmTimer && wparam == kNoticeTimerId) {
          events->KillTimer(self, kNoticeTimerId);
          events->PostMessage(self, ui::kWmClose, 0, 0);
        } else if (message == ui::kWmClose ||
                   (message == ui::kWmCommand && (wparam == ui::IDOK || wparam == ui::IDCANCEL))) {
          events->EndModal(self, ui::IDOK);
        }
        return 0;
      });
  view.OpenWindow(window, request);
  events->SetTimer(window, kNoticeTimerId, kNoticeLifetimeMs);
  // Blocks this thread until EndModal, so the window is closed only after the notice ended.
  events->RunModal(window);
  view.CloseWindow(window);
  std::lock_guard lock(notices_mutex_);
  // The last use of shared state. After this the thread only returns, which lets ShowTreatedNotice
  // join it at once.
  closed_notices_.push_back(std::this_thread::get_id());
}

}  // namespace kst::qsscan
