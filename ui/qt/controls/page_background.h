// A panel's background: a bitmap from the skin drawn at its natural size;
// without one the panel is filled with the page colour.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kst::ui::qt {

class PageBackground : public QWidget {
  Q_OBJECT

 public:
  explicit PageBackground(QWidget* parent = nullptr);
  void SetBitmap(const QPixmap& bitmap);
  bool has_bitmap() const { return !bitmap_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QPixmap bitmap_;
};

}  // namespace kst::ui::qt
