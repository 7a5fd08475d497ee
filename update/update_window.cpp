/*
 * The Auto-Update status window, run on the loop thread. Workers reach it only by messages:
 * SetStatus and StartProgress send one, PostOk posts an IDOK command, and Procedure updates the
 * status text and bar state, then mirrors them to the view. Timers drive the animations: the text
 * animation leads into a closing bar that ends the modal run with IDOK, the progress start leads
 * into an endlessly cycling bar, and the hide timer hides the window. All the animation timers
 * share counter_. Once the user confirms stopping, cancelled is set and the next IDOK ends the
 * modal run with IDCANCEL.
 */
#include "update/update_window.h"

#include "core/string_table.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::update {
namespace {

constexpr uint32_t kIdsStopQuestion = 57878;
constexpr int kStep = 250;
constexpr int kBarRange = ui::kProgressRange;

}  // namespace

UpdateWindow::UpdateWindow(ui::EventLoop& loop, bool text_animation)
    : loop_(loop), text_animation_(text_animation) {}

UpdateWindow::~UpdateWindow() {
  // The window may already have been destroyed by the loop, so it is destroyed here only if it
  // still exists.
  if (loop_.IsWindow(window_)) loop_.DestroyWindow(window_);
}

ui::DialogRequest UpdateWindow::Describe() const {
  ui::DialogRequest request;
  request.dialog = kUpdateDialog;
  request.caption = "Auto-Update...";
  request.background = "bkimage\\tlb_19.bmp";
  request.placement = ui::Placement::kBottomRight;
  request.Text("Auto-Update......")
      .Text("Auto-Update Status")
      .Text(text_visible_ ? status_ : std::string(), kStatusTextId)
      .Progress(kProgressBarId, bar_visible_ ? bar_position_ : -1)
      .Button(kStopButtonId, "&Stop Auto-Update");
  request.default_button = kStopButtonId;
  request.cancel_button = kStopButtonId;
  return request;
}

ui::WindowHandle UpdateWindow::Open() {
  // Open runs only once; a second call returns the window that already exists.
  if (window_ != 0) return window_;
  window_ = loop_.CreateWindow([this](ui::WindowHandle, uint32_t message, ui::WParam wparam,
                                      ui::LParam) { return Procedure(message, wparam); });
  if (text_animation_) loop_.SetTimer(window_, kTimerTextAnimation, kAnimationPeriodMs);
  loop_.SetTimer(window_, kTimerHide, kHideAfterMs);
  ui::CurrentView().OpenWindow(window_, Describe());
  return window_;
}

intptr_t UpdateWindow::RunModal() {
  const intptr_t result = loop_.RunModal(Open());
  // Any modal result other than IDOK is reported as IDCANCEL.
  return result == ui::IDOK ? ui::IDOK : ui::IDCANCEL;
}

bool UpdateWindow::Exists() const { return loop_.IsWindow(window_); }

void UpdateWindow::SetStatus(uint32_t string_id) {
  loop_.SendMessage(window_, kMsgSetStatus, string_id, 0);
}

void UpdateWindow::StartProgress() { loop_.SendMessage(window_, kMsgStartProgress, 0, 0); }

// Posted rather than sent, so the worker does not wait for the loop thread.
void UpdateWindow::PostOk() { loop_.PostMessage(window_, ui::kWmCommand, ui::IDOK, 0); }

ui::LResult UpdateWindow::Procedure(uint32_t message, ui::WParam wparam) {
  switch (message) {
    case kMsgSetStatus:
      status_ = core::LoadString(static_cast<uint32_t>(wparam));
      MirrorStatus();
      return 0;
    case kMsgStartProgress:
      SetBar(0);
      loop_.SetTimer(window_, kTimerProgressStart, kAnimationPeriodMs);
      return 0;
    case ui::kWmTimer:
      OnTimer(static_cast<uintptr_t>(wparam));
      return 0;
    case ui::kWmCommand:
      // The control id is in the low 16 bits of wParam.
      switch (static_cast<int>(wparam & 0xFFFF)) {
        case ui::IDOK:
          loop_.EndModal(window_, cancelled ? ui::IDCANCEL : ui::IDOK);
          break;
        case kStopButtonId:
        case ui::IDCANCEL:
          // Once the user has confirmed a stop, further stop requests are ignored.
          if (!cancelled) AskToStop();
          break;
        default:
          break;
      }
      return 0;
    case ui::kWmDestroy:
      ui::CurrentView().CloseWindow(window_);
      return 0;
    default:
      return 0;
  }
}

void UpdateWindow::OnTimer(uintptr_t id) {
  switch (id) {
    case kTimerTextAnimation:
      // With a step of 250, the first tick (250) shows "Send Request ...", the second (500) shows
      // "Receiving Data ...", and the third (750) resets the counter and switches to the closing
      // bar.
      counter_ += kStep;
      if (counter_ == kStep) {
        status_ = "Send Request ...";
        MirrorStatus();
      } else if (counter_ == 2 * kStep) {
        status_ = "Receiving Data ...";
        MirrorStatus();
      } else if (counter_ > 2 * kStep) {
        counter_ = 0;
        loop_.KillTimer(window_, kTimerTextAnimation);
        loop_.SetTimer(window_, kTimerClosingBar, kAnimationPeriodMs);
        ShowBar(true);
        ShowText(false);
      }
      break;
    case kTimerClosingBar:
      counter_ += kStep;
      SetBar(counter_);
      // The closing bar climbs 250 per tick and, on reaching kBarRange, posts IDOK to end the
      // modal run.
      if (counter_ >= kBarRange) {
        loop_.KillTimer(window_, kTimerClosingBar);
        loop_.PostMessage(window_, ui::kWmCommand, ui::IDOK, 0);
      }
      break;
    case kTimerProgressStart:
      counter_ += kStep;
      // After three ticks (750) the counter resets and the cycling bar takes over.
      if (counter_ > 2 * kStep) {
        counter_ = 0;
        loop_.KillTimer(window_, kTimerProgressStart);
        loop_.SetTimer(window_, kTimerProgress, kAnimationPeriodMs);
        ShowText(false);
        ShowBar(true);
      }
      break;
    case kTimerProgress:
      counter_ += kStep;
      // Past the range the bar starts again at 0, so it cycles until the window closes.
      if (counter_ > kBarRange) counter_ = 0;
      SetBar(counter_);
      break;
    case kTimerHide:
      // The work goes on out of sight; the window still closes as usual.
      loop_.KillTimer(window_, kTimerHide);
      hidden_ = true;
      // Only the view is hidden; the window keeps handling messages and timers.
      ui::CurrentView().ShowWindow(window_, false);
      break;
    default:
      break;
  }
}

void UpdateWindow::AskToStop() {
  const int answer = ui::MessageBox(window_, core::LoadString(kIdsStopQuestion),
                                    core::LoadString(core::kIdsWarning),
                                    ui::MB_YESNO | ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
  // The window can be destroyed while the question is open; in that case the answer is ignored.
  if (answer != ui::IDYES || !Exists()) return;
  cancelled = true;
  hidden_ = true;
  ui::CurrentView().ShowWindow(window_, false);
}

void UpdateWindow::ShowText(bool visible) {
  text_visible_ = visible;
  MirrorStatus();
}

void UpdateWindow::ShowBar(bool visible) {
  bar_visible_ = visible;
  MirrorBar();
}

void UpdateWindow::SetBar(int position) {
  bar_position_ = position;
  // The position is kept while the bar is hidden, so showing it later displays the current value.
  if (bar_visible_) MirrorBar();
}

void UpdateWindow::MirrorStatus() {
  ui::CurrentView().SetItemText(window_, kStatusTextId, text_visible_ ? status_ : std::string());
}

void UpdateWindow::MirrorBar() {
  ui::CurrentView().SetItemText(window_, kProgressBarId,
                                ui::ProgressText(bar_visible_ ? bar_position_ : -1));
}

}  // namespace kst::update
