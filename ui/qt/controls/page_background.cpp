/*
 * Paints the page colour over each dirty rectangle, then any skin bitmap at the top-left;
 * SetBitmap repaints.
 */
#include "ui/qt/controls/page_background.h"

#include <QPaintEvent>
#include <QPainter>

#include "ui/qt/art/palette.h"

namespace kst::ui::qt {

PageBackground::PageBackground(QWidget* parent) : QWidget(parent) {
  // Every paint fills its whole rectangle, so Qt need not clear it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageBackground::SetBitmap(const QPixmap& bitmap) {
  bitmap_ = bitmap;
  update();
}

void PageBackground::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.fillRect(event->rect(), art::kPage);
  if (!bitmap_.isNull()) p.drawPixmap(0, 0, bitmap_);
}

}  // namespace kst::ui::qt
