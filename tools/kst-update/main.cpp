// kst-update: the Auto-Update of the suite installed in a machine prefix,
// from the command line, through the program's own update code. It prints
// one line per file fetched, installed or refused.
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tools/common/guarded_main.h"
#include "tools/common/installed_program.h"
#include "tools/common/tool_command_line.h"
#include "ui/dialog.h"
#include "ui/plain_event_loop.h"
#include "ui/view.h"
#include "update/auto_update.h"
#include "update/report.h"
#include "update/update_host.h"
#include "update/update_window.h"

namespace {

using namespace kst;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // no connection, or a file failed to arrive or was refused
constexpr int kExitUsage = 2;

constexpr tools::ToolHelp kHelp = {
    .name = "kst-update",
    .synopsis = "[run]\ncheck\n",
    .purpose = "Fetches and installs new databases and virus definitions of the installed suite.",
    .body =
        "Works on the suite installed in the machine prefix, with the program's\n"
        "own update code. The update locations are the installation's values\n"
        "updateurl and defsurl under HKLM\\Software\\Quillon\\kstguard (kst-reg\n"
        "changes them); docs/update.md says how to publish an update.\n"
        "\n"
        "Commands:\n"
        "  run     the manual update (also without a command): head files,\n"
        "          databases and virus definitions are fetched, checked and put\n"
        "          in place of the installed files; one line per file fetched,\n"
        "          installed or refused. While Kestrel runs in the prefix the\n"
        "          update is handed to it instead, so the running program reloads\n"
        "          what arrives.\n"
        "  check   what the automatic check looks at: the head files and the\n"
        "          definitions version against the installed versions.\n",
    .exit_status =
        "  0  done, or nothing new\n"
        "  1  no connection, or a download failed or was refused (the installed\n"
        "     file stays)\n"
        "  2  a wrong command line, or no installation in the prefix\n",
};

// Takes the exit code first, the reverse order of tools::Fail.
int Fail(int code, const std::string& message) { return tools::Fail(message, code); }

// Shows nothing: the report lines say what happens. The window's stop
// button is never pressed.
class SilentView final : public ui::View {
 public:
  // Every dialog is answered with its own cancel button and marked unanswered, without anything
  // shown.
  ui::DialogResult ShowDialog(ui::WindowHandle, const ui::DialogRequest& request) override {
    ui::DialogResult result;
    result.button = request.cancel_button;
    result.unanswered = true;
    return result;
  }
  // Window calls do nothing; progress reaches the user only through the report sink that ToolMain
  // sets.
  void OpenWindow(ui::WindowHandle, const ui::DialogRequest&) override {}
  void SetItemText(ui::WindowHandle, int, std::string_view) override {}
  void ShowWindow(ui::WindowHandle, bool) override {}
  void CloseWindow(ui::WindowHandle) override {}
};

bool ProgramRunning() {
  // Only already_exists is used: it tells whether the program's instance mutex existed before this
  // call.
  return platform::NamedMutex::Create(app::kInstanceMutexName)->already_exists();
}

int Check(update::UpdateHost& host) {
  const update::News news = update::CheckForNews(host, true);
  // Without the server, no version line is printed and the exit code is 1.
  if (!news.reached_server) return Fail(kExitFailed, "no connection to the update locations");
  std::printf("threat database: %s\n", news.threat ? "new version available" : "up to date");
  std::printf("website database: %s\n", news.website ? "new version available" : "up to date");
  std::printf("virus definitions: %s\n", news.definitions ? "new version available" : "up to date");
  // The three databases always get a line; the program gets one only when a newer build exists.
  if (news.program) std::printf("program: a newer build is available\n");
  return kExitOk;
}

int Run(update::UpdateHost& host, const bool* failed) {
  // While the program runs, "update" is written as its command-line setting for the current user,
  // and the work is left to the program. This exits 0 without waiting, so that update's failures
  // never reach this exit code.
  if (ProgramRunning()) {
    core::WriteRegString(platform::RegRoot::kCurrentUser, core::kSettingsKey,
                         core::setting::kCmdLine, "update");
    std::printf(
        "Kestrel is running in this prefix: it runs the update now and reloads what "
        "arrives (its Auto-Update window and log say what it fetched)\n");
    return kExitOk;
  }
  // The update window needs an event loop; this stack-local one is removed afterwards, so no
  // pointer to it outlives Run.
  ui::PlainEventLoop loop;
  ui::SetEventLoop(&loop);
  const update::WindowOutcome outcome = update::RunUpdateWindow(loop, host);
  ui::SetEventLoop(nullptr);
  if (outcome.no_connection) return Fail(kExitFailed, "no connection to the update locations");
  // Set by the report sink when any reported line was a failure; it is read only after the window
  // has finished.
  if (*failed) return kExitFailed;
  return kExitOk;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = tools::StartToolOperands(kHelp, argc, argv, &args)) return *done;
  // With no operand, the command is run.
  const std::string command = args.empty() ? "run" : args[0];
  if (command != "run" && command != "check") return tools::UsageError("unknown command " + command);
  if (args.size() > 1) return tools::UsageError(command + " takes no arguments");
  std::string error;
  // A prefix that cannot be loaded exits 2, as the help lists a missing installation under 2.
  if (!platform::LoadMachine(&error)) return Fail(kExitUsage, error);
  // Acts as the installation's program, whose folder holds kgdownload.
  if (tools::ActAsInstalledProgram().empty())
    return Fail(kExitUsage, "Kestrel is not installed in this prefix");

  // Set before any update code runs, so no dialog appears; it is cleared again before view goes
  // out of scope.
  SilentView view;
  ui::SetView(&view);
  bool failed = false;
  // Each line is printed and flushed at once, so output keeps pace with the downloads; once a
  // failure is seen, failed stays true.
  update::SetReportSink([&failed](const std::string& line, bool failure) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    failed = failed || failure;
  });
  update::StoredVersionsHost host;
  // check never consults failed; only a missing connection fails it.
  const int code = command == "check" ? Check(host) : Run(host, &failed);
  // The sink captures failed by reference, so it is cleared before ToolMain returns.
  update::SetReportSink({});
  ui::SetView(nullptr);
  return code;
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-update", ToolMain, argc, argv);
}
