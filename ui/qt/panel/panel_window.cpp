/*
 * Runs the panel's frameless main window. It holds a lazily built skin surface, pages made on
 * first use, and an options page and settings panel laid over the page area. Every button press
 * comes back through Command and is posted to the switchboard window as kWmCommand. The
 * switchboard drives the window back through ShowPage, ShowSwitch, ShowSessionState and
 * RunSettingsPanel. state_ holds what is shown, and RefreshAll pushes it into every page already
 * made. Commands reach the switchboard, and the hot key is grabbed, only after Open.
 */
#include "ui/qt/panel/panel_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "ui/qt/art/skin_geometry.h"
#include "ui/qt/hot_key.h"
#include "ui/qt/look.h"
#include "ui/qt/modal_wait.h"
#include "ui/qt/panel/pages.h"
#include "ui/qt/panel/skin_surface.h"
#include "ui/qt/panel/texts.h"
#include "ui/qt/qt_view.h"
#include "ui/qt/skin_pictures.h"

namespace kst::ui::qt {
namespace {

namespace g = art::geometry;

// The navigation button of each page.
constexpr uint32_t kPageCommands[kPageCount] = {1100, 1101, 1102, 1103, 32782, 32795};
constexpr uint32_t kHotKeyId = 1001;
// At least this much of the panel stays on the screen on every side.
constexpr int kKeepVisible = 50;
// The switches' commands (each switch's "on" and "off" button).
constexpr uint32_t kLogoutHideOn = 1030;
constexpr uint32_t kLogoutHideOff = 1031;

}  // namespace

PanelWindow::PanelWindow(SkinPictures& pictures, QtView& view,
                         std::function<void(WindowHandle)> on_open)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window),
      pictures_(pictures),
      view_(view),
      on_open_(std::move(on_open)),
      state_(PanelState::FromSettings()) {
  setWindowTitle("KG Kestrel Panel");
  setWindowIcon(look::AppIcon());
  // Turning off quit-on-close means that hiding or closing the panel never ends the application.
  setAttribute(Qt::WA_QuitOnClose, false);
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::EnsureSurface() {
  if (surface_ != nullptr) return;
  // The surface is built once, and later calls return at the first line. The background, the
  // optional header and the texts all hang off it.
  surface_ = new SkinSurface(SkinPanel::kMain, pictures_, [this](uint32_t id) { Command(id); }, this);
  surface_->LoadBackground("bg_coverpg");
  const QPixmap head = pictures_.Bitmap("bg_head");
  if (!head.isNull()) {
    auto* header = new PageBackground(surface_);
    header->SetBitmap(head);
    header->setGeometry(0, 0, head.width(), head.height());
    // Lowered so the surface's buttons stay above the header picture.
    header->lower();
  }
  // The window takes the cover bitmap's size when that picture loaded, otherwise the fixed panel
  // size; setFixedSize then stops resizing.
  const QSize size = surface_->has_bitmap() ? pictures_.Bitmap("bg_coverpg").size()
                                            : QSize(g::kPanelWidth, g::kPanelHeight);
  surface_->setGeometry(QRect(QPoint(0, 0), size));
  setFixedSize(size);
  text::Place(surface_, g::kWordmark, text::Load(57813), text::Style::kWordmark);
  text::Place(surface_, g::kTagline, text::Load(text::kTagline), text::Style::kTagline);
  surface_->show();
}

void PanelWindow::Open(WindowHandle panel) {
  switchboard_ = panel;
  EnsureSurface();
  view_.SetOwnerWidget(panel, this);
  if (on_open_) on_open_(panel);
  // The hot key posts kWmHotKey with id 1001 to the switchboard. If the grab fails, the panel
  // works without it.
  hot_key_ = std::make_unique<HotKey>(panel, kHotKeyId);
}

void PanelWindow::Command(uint32_t command) {
  // While the settings panel is visible, its back button only ends the modal wait and is not
  // forwarded.
  if (settings_ && settings_->isVisible() && command == SettingsPanel::kBackCommand) {
    CloseSettingsPanel();
    return;
  }
  // These two have no answer from the switchboard; the page follows at once.
  if (command == kLogoutHideOn || command == kLogoutHideOff) {
    state_.hide_launcher = command == kLogoutHideOn;
    RefreshAll();
  }
  // Before Open, switchboard_ is 0 and commands are dropped, after any local state change above.
  if (switchboard_ != 0) CurrentEventLoop().PostMessage(switchboard_, kWmCommand, command, 0);
}

QPoint PanelWindow::KeptOnScreen(QPoint top_left) const {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return top_left;
  const QRect area = screen->availableVirtualGeometry();
  // The clamp keeps at least kKeepVisible pixels on screen. For example, with an area 1920 pixels
  // wide starting at 0 and a 400-pixel window, x is kept between -350 and 1869.
  top_left.setX(std::clamp(top_left.x(), area.left() - width() + kKeepVisible,
                           area.right() - kKeepVisible));
  top_left.setY(std::clamp(top_left.y(), area.top() - height() + kKeepVisible,
                           area.bottom() - kKeepVisible));
  return top_left;
}

void PanelWindow::ShowPanel(bool visible) {
  if (!visible) {
    // Closing the settings panel first ends its modal wait, so a command blocked in
    // RunSettingsPanel returns.
    CloseSettingsPanel();
    hide();
    if (current_ >= 0) EnsurePage(current_)->Shown(false);
    return;
  }
  EnsureSurface();
  // The window is centred on the primary screen only at its first show; later shows keep wherever
  // the user dragged it.
  if (!placed_) {
    placed_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame(QPoint(0, 0), size());
      frame.moveCenter(screen->availableGeometry().center());
      move(KeptOnScreen(frame.topLeft()));
    }
  }
  show();
  raise();
  activateWindow();
  if (current_ >= 0) EnsurePage(current_)->Shown(true);
}

Page* PanelWindow::EnsurePage(int index) {
  auto& page = pages_[static_cast<size_t>(index)];
  // A new page takes the current state at once and stays hidden until ShowPage shows it.
  if (!page) {
    EnsureSurface();
    page = MakePage(index, pictures_, [this](uint32_t id) { Command(id); }, surface_);
    page->move(g::kPage.topLeft());
    page->Refresh(state_);
    page->hide();
  }
  return page.get();
}

void PanelWindow::HideAllPanels() {
  for (auto& page : pages_) {
    if (page && page->isVisible()) {
      page->Shown(false);
      page->hide();
    }
  }
  if (options_) options_->hide();
}

void PanelWindow::ShowPage(int index) {
  if (index < 0 || index >= kPageCount) return;
  CloseSettingsPanel();
  HideAllPanels();
  Page* page = EnsurePage(index);
  page->show();
  page->raise();
  // Animations start here only if the window is already visible; otherwise ShowPanel starts them.
  if (isVisible()) page->Shown(true);
  current_ = index;
  surface_->SetSelected(kPageCommands[index]);
}

void PanelWindow::ShowOptionsPage(int layer) {
  CloseSettingsPanel();
  HideAllPanels();
  EnsureSurface();
  if (!options_) {
    options_ = std::make_unique<OptionsPage>(pictures_, [this](uint32_t id) { Command(id); }, surface_);
    options_->move(g::kPage.topLeft());
  }
  options_->ShowLayer(layer);
  options_->show();
  options_->raise();
  // 0 is none of the navigation commands, so no page button is marked as selected.
  surface_->SetSelected(0);
}

void PanelWindow::ShowSwitch(OptionSwitch which, bool on) {
  state_.Switch(which) = on;
  RefreshAll();
}

void PanelWindow::ShowSessionState(bool logged_in, bool disabled) {
  // An unchanged session state skips refreshing every page.
  if (state_.logged_in == logged_in && state_.disabled == disabled) return;
  state_.logged_in = logged_in;
  state_.disabled = disabled;
  RefreshAll();
}

void PanelWindow::RefreshAll() {
  for (auto& page : pages_)
    if (page) page->Refresh(state_);
  if (settings_) settings_->Refresh(state_);
}

void PanelWindow::RunSettingsPanel(int mode) {
  EnsureSurface();
  // Finishes any wait still open from an earlier call before this call starts its own.
  CloseSettingsPanel();
  if (!settings_) {
    settings_ = std::make_unique<SettingsPanel>(pictures_, [this](uint32_t id) { Command(id); }, surface_);
    settings_->move(g::kPage.topLeft());
  }
  settings_->SetMode(mode, state_);
  settings_->show();
  settings_->raise();
  // Modal for the switchboard: the command that opened it waits here, while
  // the panel's timers and messages keep running on the loop.
  ModalWait wait;
  // settings_wait_ points at this stack object only while Run blocks. CloseSettingsPanel uses it
  // to end the wait, and it is cleared before the object goes away. Run's result is not used: the
  // panel is hidden either way.
  settings_wait_ = &wait;
  wait.Run();
  settings_wait_ = nullptr;
  if (settings_) settings_->hide();
}

void PanelWindow::CloseSettingsPanel() {
  if (settings_) settings_->hide();
  if (settings_wait_) settings_wait_->Finish();
}

void PanelWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  // The offset from the frame's top-left to the cursor keeps the grabbed point under the cursor as
  // it moves.
  drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  setCursor(Qt::SizeAllCursor);
}

void PanelWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  // Each drag position passes through the same clamp, so the window cannot be dragged fully off
  // screen.
  move(KeptOnScreen(event->globalPosition().toPoint() - drag_offset_));
}

void PanelWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  unsetCursor();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
  // Closing the window (Alt+F4) hides the panel, as its hide button does.
  event->ignore();
  Command(32796);
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
  // Escape steps back one level: it closes a visible settings panel, and otherwise sends the same
  // command as closing the window.
  if (event->key() == Qt::Key_Escape) {
    if (settings_ && settings_->isVisible()) {
      CloseSettingsPanel();
    } else {
      Command(32796);
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kst::ui::qt
