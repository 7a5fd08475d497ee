/*
 * Clickable label that opens its target through the shell on a left click released inside it, or
 * on Return, Enter or Space, and shows a warning box with the error text when the shell call
 * fails.
 */
#include "ui/qt/controls/link_label.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "core/string_table.h"
#include "platform/shell.h"
#include "ui/link_error.h"
#include "ui/message_box.h"

namespace kst::ui::qt {

LinkLabel::LinkLabel(const QString& text, std::string target, QWidget* parent)
    : QLabel(text, parent), target_(std::move(target)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setStyleSheet("color: #179C93; text-decoration: underline;");
}

bool LinkLabel::Open() {
  const uint32_t result = platform::ShellExecute("open", target_, "", "", platform::kSwShowNormal);
  // Results above 32 count as success; any other value picks the message.
  if (result > 32) return true;
  MessageBox(0, HyperlinkErrorText(result), core::LoadString(core::kIdsWarning),
             MB_ICONEXCLAMATION | MB_TOPMOST);
  return false;
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the label, after dragging off it, opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Open();
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space || event->key() == Qt::Key_Enter) {
    Open();
    return;
  }
  // Other keys keep the label's usual handling.
  QLabel::keyPressEvent(event);
}

}  // namespace kst::ui::qt
