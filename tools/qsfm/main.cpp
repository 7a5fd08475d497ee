// qsfm.sys: the file-system driver's substitute. Started as the service
// "qsfm", it serves \\.\DozazOza:
//   0x0022200C  answers the next path to check (UTF-16, native form, NUL
//               ended) or nothing when none waits;
//   0x00222010  takes a path the monitor treated, and logs it.
// It ends on a stop, or by itself once its prefix or its device socket is gone.
// Its log is the service's output (one line per event worth a look).
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/devices.h"
#include "platform/file_activity.h"
#include "platform/machine.h"
#include "platform/services.h"
#include "platform/win_error.h"
#include "tools/common/tool_command_line.h"
#include "tools/qsfm/native_path.h"
#include "tools/qsfm/report_queue.h"
#include "tools/common/guarded_main.h"

namespace {

using kst::platform::FileActivityWatcher;

constexpr char kDeviceName[] = "DozazOza";
constexpr uint32_t kCodeNextPath = 0x0022200C;
constexpr uint32_t kCodeTreated = 0x00222010;
// Enough for a burst of many thousand files while the monitor takes one
// every 10 ms; beyond it the oldest pending paths stay and new ones go.
constexpr size_t kQueueCapacity = 8192;
// A fetch finding nothing is held this long for a path to come, as a driver
// pends a request: a file closed meanwhile is answered at once instead of
// after the caller's idle pause. A caller that cancels is let go at once.
constexpr std::chrono::seconds kFetchHold{30};

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

void Log(const char* format, const std::string& text) {
  std::printf(format, text.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

constexpr kst::tools::ToolHelp kHelp = {
    .name = "qsfm.sys",
    .synopsis = "[--backend inotify|fanotify]",
    .purpose = "Reports the files written or started on the prefix's fixed drives.",
    .body =
        "Runs as the service \"qsfm\" (the service manager of the prefix starts\n"
        "it) and serves the device \\\\.\\DozazOza with the paths of files written\n"
        "or started on the fixed drives, until the service is stopped or the\n"
        "prefix is gone. --backend (or KESTREL_QSFM_BACKEND) picks how the drives\n"
        "are watched; by default fanotify where allowed, else inotify.\n",
    .exit_status =
        "  0  stopped\n"
        "  1  the drives could not be watched or the device made\n"
        "  2  a bad command line or no usable prefix\n",
};

FileActivityWatcher::Backend ChosenBackend(const std::string& option) {
  std::string name = option;
  if (const char* env = std::getenv("KESTREL_QSFM_BACKEND"); env && name.empty()) name = env;
  if (name == "inotify") return FileActivityWatcher::Backend::kInotify;
  if (name == "fanotify") return FileActivityWatcher::Backend::kFanotify;
  return FileActivityWatcher::Backend::kAuto;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  namespace platform = kst::platform;
  std::vector<std::string> args;
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  std::string backend;
  std::string error;
  if (!kst::tools::TakeOption(&args, "--backend", &backend, &error))
    return kst::tools::UsageError(error);
  if (!kst::tools::EndOptions(&args, &error))
    return kst::tools::UsageError("unknown option " + error);
  if (!args.empty()) return kst::tools::UsageError("unexpected argument " + args[0]);
  if (!platform::LoadMachine(&error)) return kst::tools::Fail(error);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  std::vector<char> drives;
  for (const platform::DriveInfo& drive : platform::Machine().drives) {
    if (drive.type == platform::DriveType::kFixed) drives.push_back(drive.letter);
  }
  auto watcher = FileActivityWatcher::Create(drives, ChosenBackend(backend));
  if (!watcher) {
    std::fprintf(stderr, "qsfm: cannot watch the fixed drives (error %u)\n",
                 platform::GetLastError());
    return 1;
  }

  kst::qsfm::ReportQueue queue(kQueueCapacity);
  std::atomic<uint64_t> treated{0};
  // Closed before the server goes, so no request stays held at the end.
  struct CloseQueue {
    kst::qsfm::ReportQueue& queue;
    ~CloseQueue() { queue.Close(); }
  };
  auto server = platform::DeviceServer::Create(
      kDeviceName,
      [&](uint32_t code, std::string_view in, uint32_t out_size, std::string* out) -> uint32_t {
        if (code == kCodeNextPath) {
          std::u16string path;
          if (!queue.PopWait(&path, kFetchHold)) return 0;
          const size_t bytes = (path.size() + 1) * sizeof(char16_t);
          if (bytes > out_size) {
            Log("qsfm: path too long for the caller's buffer, not reported: %s",
                kst::qsfm::ToUtf8(path));
            return platform::kErrorInsufficientBuffer;
          }
          out->assign(reinterpret_cast<const char*>(path.c_str()), bytes);
          return 0;
        }
        if (code == kCodeTreated) {
          std::u16string path(in.size() / 2, u'\0');
          std::memcpy(path.data(), in.data(), path.size() * 2);
          if (size_t nul = path.find(u'\0'); nul != std::u16string::npos) path.resize(nul);
          ++treated;
          Log("qsfm: treated %s", kst::qsfm::ToUtf8(path));
          return 0;
        }
        return platform::kErrorInvalidFunction;
      });
  CloseQueue close_queue{queue};
  if (!server) {
    std::fprintf(stderr, "qsfm: cannot make the device %s (error %u)\n", kDeviceName,
                 platform::GetLastError());
    return 1;
  }
  Log("qsfm: serving with %s", watcher->backend_name());
  platform::ReportServiceReady();

  const std::string machine_ini = platform::PrefixDir() + "/machine.ini";
  std::vector<platform::FileActivity> activity;
  uint64_t lost_reported = 0;
  uint64_t unwatched_reported = 0;
  auto last_check = std::chrono::steady_clock::now();
  while (!g_stop) {
    activity.clear();
    if (!watcher->Wait(250, &activity)) {
      std::fprintf(stderr, "qsfm: the watch failed (error %u)\n", platform::GetLastError());
      return 1;
    }
    for (const platform::FileActivity& a : activity) {
      std::u16string native = kst::qsfm::NativePath(a);
      if (!native.empty()) queue.Push(std::move(native));
    }
    auto now = std::chrono::steady_clock::now();
    if (now - last_check < std::chrono::seconds(1)) continue;
    last_check = now;
    if (uint64_t dropped = queue.TakeDropped())
      Log("qsfm: queue full, %s events dropped", std::to_string(dropped));
    if (watcher->lost_events() != lost_reported) {
      Log("qsfm: the kernel dropped events (%s so far)", std::to_string(watcher->lost_events()));
      lost_reported = watcher->lost_events();
    }
    if (watcher->unwatched_folders() != unwatched_reported) {
      Log("qsfm: %s folders could not be watched", std::to_string(watcher->unwatched_folders()));
      unwatched_reported = watcher->unwatched_folders();
    }
    // A prefix deleted under a running substitute must not leave it behind.
    std::error_code ec;
    if (!server->Reachable() || !std::filesystem::exists(machine_ini, ec)) {
      Log("qsfm: %s", "the prefix or the device is gone; ending");
      return 0;
    }
  }
  Log("qsfm: stopped after %s treated files", std::to_string(treated.load()));
  return 0;
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("qsfm.sys", ToolMain, argc, argv);
}
