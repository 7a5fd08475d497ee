/*
 * Runs the update flows on the loop thread: the Auto-Update window with an update worker beside
 * it, the background check of head files and definitions against what is installed, and the
 * Program Update dialog. StartCheck creates a private window and a worker. The worker fills
 * outcome_ and posts kMsgCheckDone, and OnCheckDone then joins it and picks the update request,
 * the Program Update dialog or the reminder. program_update_ stays set once a check sees a newer
 * build, so later update runs still offer it.
 */
#include "update/auto_update.h"

#include "ui/private_messages.h"
#include "core/product.h"
#include "core/string_table.h"
#include "platform/clock.h"
#include "platform/shell.h"
#include "ui/message_box.h"
#include "ui/view.h"
#include "update/download.h"
#include "update/head_file.h"
#include "update/locations.h"
#include "update/report.h"
#include "update/schedule.h"
#include "update/update_window.h"
#include "update/update_worker.h"

namespace kst::update {
namespace {

constexpr uint32_t kIdsLatestDefinitions = 57859;

void SayLatestDefinitions() {
  ui::MessageBox(0, core::LoadString(kIdsLatestDefinitions), core::LoadString(core::kIdsInformation),
                 ui::MB_OK | ui::MB_ICONINFORMATION);
}

}  // namespace

WindowOutcome RunUpdateWindow(ui::EventLoop& loop, UpdateHost& host) {
  UpdateWindow window(loop, false);
  window.Open();
  // The worker holds references to the window and the host, so it is joined before the window goes
  // out of scope.
  std::thread worker([&window, &host] { UpdateWorker(window, host); });
  WindowOutcome outcome;
  outcome.result = window.RunModal();
  // The window only closes early when the loop is ending: the worker's
  // downloads are cancelled so the wait is short.
  if (outcome.result != ui::IDOK) window.cancelled = true;
  worker.join();
  outcome.no_connection = window.no_connection;
  outcome.up_to_date = window.up_to_date;
  return outcome;
}

void ShowProgramUpdate(ui::WindowHandle owner) {
  ui::DialogRequest request;
  request.dialog = kProgramUpdateDialog;
  request.caption = "Kestrel - Program Update";
  request.Text("You are recommended to update Kestrel.")
      .Text("It is free of charge!")
      .Button(ui::IDOK, "&Update Now!")
      .Button(ui::IDCANCEL, "&Cancel");
  if (ui::ShowDialog(owner, request).button != ui::IDOK) return;
  const std::string page = ReadUpdateLocations().page;
  // An empty page skips the shell and is reported as file not found. ShellExecute results of 32 or
  // less are failures, as in Win32.
  const uint32_t code = page.empty()
                            ? platform::kSeErrFileNotFound
                            : platform::ShellExecute("open", page, "", "", platform::kSwShowNormal);
  if (code <= 32) ReportFailure("cannot open the update page [%s], code=%u", page.c_str(), code);
}

AutoUpdate::AutoUpdate(ui::EventLoop& loop, UpdateHost& host) : loop_(loop), host_(host) {}

AutoUpdate::~AutoUpdate() {
  // stopping_ is the flag the check worker hands to its CancelScope, and it is set before the
  // join.
  stopping_ = true;
  if (worker_.joinable()) worker_.join();
  // The check window is still there when the worker's message was never handled.
  if (loop_.IsWindow(check_window_)) loop_.DestroyWindow(check_window_);
}

void AutoUpdate::StartCheck(ui::WindowHandle panel) {
  // A check that is running, or finished but not yet joined, blocks a new one. OnCheckDone joins
  // the worker, which lets the next call through.
  if (worker_.joinable()) return;
  panel_ = panel;
  // The window exists before the worker starts, because the worker posts its result to it.
  check_window_ = loop_.CreateWindow(
      [this](ui::WindowHandle, uint32_t message, ui::WParam, ui::LParam) -> ui::LResult {
        if (message == kMsgCheckDone) OnCheckDone();
        return 0;
      });
  worker_ = std::thread([this] { CheckWorker(); });
}

News CheckForNews(UpdateHost& host, bool all) {
  News news;
  HeadInfo head;
  if (ReadHeadFile("kghead.dat", &head)) {
    news.reached_server = true;
    news.threat = head.version != host.InstalledVersion(Database::kThreat);
    // A head announcing a higher build than ours: a program update exists.
    news.program = head.build > core::kProgramBuild;
  }
  // The website head is skipped when threat news was already found, unless all is set, but the
  // definitions check below still runs. The head struct is reused for the second file.
  if ((all || !news.threat) && !DownloadCancelled() && ReadHeadFile("kgwhead.dat", &head)) {
    news.reached_server = true;
    news.website = head.version != host.InstalledVersion(Database::kWebsite);
  }
  if (!DownloadCancelled()) {
    const DefinitionsCheck definitions = CheckDefinitions();
    if (definitions.announced >= 0) news.reached_server = true;
    news.definitions = definitions.newer;
  }
  return news;
}

void AutoUpdate::CheckWorker() {
  CancelScope cancel(&stopping_);
  outcome_ = CheckForNews(host_, false);
  if (outcome_.program) program_update_ = true;
  loop_.PostMessage(check_window_, kMsgCheckDone, 0, 0);
}

void AutoUpdate::OnCheckDone() {
  if (worker_.joinable()) worker_.join();
  loop_.DestroyWindow(check_window_);
  check_window_ = 0;
  // With news, neither the Program Update dialog nor the reminder appears here. RunRequested shows
  // that dialog later, once the panel acts on the request.
  if (outcome_.any()) {
    loop_.PostMessage(panel_, ui::kMsgUpdateRequest, 0, 0);
    return;
  }
  if (program_update_) ShowProgramUpdate(panel_);
  // Without an answer from the server the reminder would claim the latest
  // definitions for nothing; it waits for a check that got through.
  if (!outcome_.reached_server) {
    ReportFailure("the automatic check found no connection; no reminder");
    return;
  }
  if (ReminderDue(ReadUpdateDate(), platform::CurrentClock().Now())) RunReminder(panel_);
}

void AutoUpdate::RunRequested(ui::WindowHandle panel) {
  if (RunUpdateWindow(loop_, host_).result == ui::IDOK) host_.ReloadDatabases();
  if (program_update_) ShowProgramUpdate(panel);
}

void AutoUpdate::RunManual(ui::WindowHandle panel) {
  const WindowOutcome outcome = RunUpdateWindow(loop_, host_);
  // A cancelled window or a window without a connection ends the run silently.
  if (outcome.result != ui::IDOK || outcome.no_connection) return;
  if (outcome.up_to_date) {
    SayLatestDefinitions();
  } else {
    host_.ReloadDatabases();
  }
}

void AutoUpdate::RunReminder(ui::WindowHandle panel) {
  UpdateWindow window(loop_, true);
  if (window.RunModal() == ui::IDOK) {
    host_.ReloadDatabases();
    SayLatestDefinitions();
  }
  // The date and the reminder flag are stored whatever the window returned.
  StoreUpdateDate();
  StoreReminderShown();
}

}  // namespace kst::update
