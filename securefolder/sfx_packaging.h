// "Encrypt As *.exe" in the panel: the request on the main window's thread
// (EncryptAsExe), and the packaging job (sfx_pack.h) it hands to the
// background worker as job 2, behind a progress window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "securefolder/background_worker.h"
#include "securefolder/sfx_dialogs.h"
#include "ui/event_loop.h"

namespace kst::securefolder {

class SfxPackaging {
 public:
  // `secure_folder` tells the Secure Folder's path at the moment ("" when
  // there is none). Job 2 of `worker` must run Run().
  SfxPackaging(BackgroundWorker& worker, std::function<std::string()> secure_folder);

  // The request (loop thread). An empty destination is asked for; with a
  // login password that password and `description` are taken instead of
  // asking. Ends at once, with a message, when the request cannot be
  // started; otherwise the progress window opens and job 2 is posted to
  // `main_window` as message 1130.
  void EncryptAsExe(ui::WindowHandle main_window, std::vector<std::string> sources,
                    std::string destination, std::optional<std::string> login_password,
                    std::string description);

  // Message 1130 with job 2 (loop thread): sets the job code. A packaging
  // job that finds another job running is refused with the busy message
  // and its files are wiped.
  void HandOver(ui::WindowHandle main_window);

  // Job 2 (worker thread), with the parameters the request put into the
  // block: packs, reports, and always wipes its temporaries.
  void Run(JobParameters& block);

  // The main window is going (loop thread): closes the progress window so
  // that a running job waits for nothing.
  void CloseWindows();

 private:
  // What the request hands the job besides the block's fields; written on
  // the loop thread before the job code is set, read by the worker after.
  struct Request {
    std::string secure_folder;
    ui::EventLoop* loop = nullptr;
  };
  bool Start(ui::WindowHandle main_window, std::vector<std::string> sources,
             std::string destination, std::string header_file, std::string password);
  void Abandon();

  BackgroundWorker& worker_;
  std::function<std::string()> secure_folder_;
  Request request_;
  SfxProgressWindow progress_;
  // A request has posted job 2 and waits for its hand-over (loop thread).
  bool handing_over_ = false;
};

}  // namespace kst::securefolder
