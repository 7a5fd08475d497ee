// The three ways an update runs, as the panel reaches them: the automatic
// check (timer 109) with its reminder, the update request it posts (0x469),
// and the manual update. Every method is called on the loop thread; the
// network work runs on workers, the windows on the loop thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "ui/event_loop.h"
#include "update/update_host.h"

namespace kst::update {

inline constexpr char kProgramUpdateDialog[] = "149";
// Sent to the automatic check's own window when its worker is done.
inline constexpr uint32_t kMsgCheckDone = ui::kWmUser + 0x110;

// How the Auto-Update window closed, with the flags its worker set.
struct WindowOutcome {
  intptr_t result = 0;  // ui::IDOK or ui::IDCANCEL
  bool no_connection = false;
  bool up_to_date = false;
};

// Shows the Auto-Update window modal with the update worker running for it,
// and waits for the worker.
WindowOutcome RunUpdateWindow(ui::EventLoop& loop, UpdateHost& host);

// "Kestrel - Program Update": "&Update Now!" opens the update page.
void ShowProgramUpdate(ui::WindowHandle owner);

// What the head files and the definitions version announce against what is
// installed. Nothing but those small files is fetched.
struct News {
  bool reached_server = false;  // some head or the version file was read
  bool threat = false;          // the threat head's version differs from hackver
  bool website = false;         // the website head's version differs from webver
  bool definitions = false;     // the definitions version is above KGDBUpdaterVer
  bool program = false;         // a head announces a build above this program's
  bool any() const { return threat || website || definitions; }
};
// With `all` false it stops looking at the databases at the first news, as
// the automatic check does.
News CheckForNews(UpdateHost& host, bool all);

class AutoUpdate {
 public:
  AutoUpdate(ui::EventLoop& loop, UpdateHost& host);
  // Ends a check still running (its downloads are cancelled) and waits.
  ~AutoUpdate();
  AutoUpdate(const AutoUpdate&) = delete;
  AutoUpdate& operator=(const AutoUpdate&) = delete;

  // Starts the automatic check and returns. When it finds news it posts the
  // update request (0x469) to `panel`; otherwise it shows the Program Update
  // window when a newer program is announced, and then the reminder when it
  // is due. A check already running is not started twice.
  void StartCheck(ui::WindowHandle panel);
  bool check_running() const { return worker_.joinable(); }

  // The update request (0x469): the window with its worker, the databases
  // reloaded when it closed with OK, then the Program Update window when a
  // check announced a newer program.
  void RunRequested(ui::WindowHandle panel);

  // The manual update: the window with its worker; when it closed with OK
  // and reached the server, "You already have the latest definitions." or
  // the databases reloaded.
  void RunManual(ui::WindowHandle panel);

  // The reminder run: the window plays its animation without a worker; OK
  // reloads the databases and says the definitions are the latest. The date
  // is stored either way.
  void RunReminder(ui::WindowHandle panel);

  bool program_update_available() const { return program_update_; }

 private:
  void CheckWorker();
  void OnCheckDone();

  ui::EventLoop& loop_;
  UpdateHost& host_;
  std::thread worker_;
  ui::WindowHandle check_window_ = 0;
  ui::WindowHandle panel_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> program_update_{false};
  // Written by the check worker before it posts kMsgCheckDone, read after.
  News outcome_;
};

}  // namespace kst::update
