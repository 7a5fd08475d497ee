// The Auto-Update window (dialog 1176): a status text, an animated progress
// bar and "&Stop Auto-Update", in the bottom-right corner of the screen.
//
// It lives on the loop thread and is shown modal there; the update worker,
// on its own thread, drives it only through the methods marked "any thread"
// (window messages underneath) and its flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ui/event_loop.h"
#include "ui/dialog.h"

namespace kst::update {

inline constexpr char kUpdateDialog[] = "1176";
inline constexpr int kStatusTextId = 1066;
inline constexpr int kProgressBarId = 1000;
inline constexpr int kStopButtonId = 1013;

// Timers of the window; all tick every second except the hide timer.
inline constexpr uintptr_t kTimerTextAnimation = 1;
inline constexpr uintptr_t kTimerClosingBar = 2;
inline constexpr uintptr_t kTimerProgressStart = 3;
inline constexpr uintptr_t kTimerProgress = 4;
inline constexpr uintptr_t kTimerHide = 5;
inline constexpr uint32_t kAnimationPeriodMs = 1'000;
inline constexpr uint32_t kHideAfterMs = 30'000;

// Worker requests (private messages of the window).
inline constexpr uint32_t kMsgSetStatus = ui::kWmUser + 0x100;  // wParam: string id
inline constexpr uint32_t kMsgStartProgress = ui::kWmUser + 0x101;

class UpdateWindow {
 public:
  // `text_animation`: the reminder run, which plays the texts and the bar
  // and then closes with OK by itself.
  UpdateWindow(ui::EventLoop& loop, bool text_animation);
  ~UpdateWindow();
  UpdateWindow(const UpdateWindow&) = delete;
  UpdateWindow& operator=(const UpdateWindow&) = delete;

  // Loop thread: creates the window, starts its timers and shows it.
  ui::WindowHandle Open();
  // Loop thread: pumps until the window closes; ui::IDOK, or ui::IDCANCEL
  // after a stop (and when the loop ended it).
  intptr_t RunModal();

  // Any thread.
  ui::WindowHandle window() const { return window_; }
  bool Exists() const;
  void SetStatus(uint32_t string_id);
  void StartProgress();
  // The OK command: closes with OK, or with Cancel after a stop.
  void PostOk();

  // Flags; any thread. `cancelled` is also what ends the worker's downloads.
  std::atomic<bool> cancelled{false};
  std::atomic<bool> no_connection{false};
  std::atomic<bool> up_to_date{false};

  // What the window shows now (tests and the view).
  ui::DialogRequest Describe() const;
  int bar_position() const { return bar_position_; }
  bool hidden() const { return hidden_; }

 private:
  ui::LResult Procedure(uint32_t message, ui::WParam wparam);
  void OnTimer(uintptr_t id);
  void AskToStop();
  void ShowText(bool visible);
  void ShowBar(bool visible);
  void SetBar(int position);
  void MirrorStatus();
  void MirrorBar();

  ui::EventLoop& loop_;
  const bool text_animation_;
  std::atomic<ui::WindowHandle> window_{0};
  // Loop-thread state.
  int counter_ = 0;
  std::string status_;
  bool text_visible_ = true;
  bool bar_visible_ = false;
  int bar_position_ = 0;
  bool hidden_ = false;
};

}  // namespace kst::update
