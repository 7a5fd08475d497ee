/*
 * Sets the application-wide appearance and draws the program's icons with QPainter. Apply installs
 * the Fusion style, a palette built from the art palette's colours, a 13-pixel font, the style
 * sheet below and the application icon. AppIcon stacks ShieldPicture renderings at several sizes.
 * MessageIcon paints a coloured circle or triangle with a white glyph for a message-box icon flag.
 */
#include "ui/qt/look.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleFactory>

#include "ui/message_box.h"

namespace kst::ui::qt::look {
namespace {

// Rules with [role=...] apply only to widgets whose dynamic "role" property matches. The :default
// rules paint a dialog's default button in the accent colour, and disabled buttons get their own
// muted colours.
const char kStyleSheet[] = R"(
QDialog { background: #F3F6F9; }
QLabel { color: #1E2A36; }
QLabel[role="status"] { color: #5B6B7C; padding: 2px 4px; }
QLabel[role="heading"] { color: #1B3354; font-weight: 600; }
QLabel[role="name"] { color: #5B6B7C; }
QLabel[role="value"] { font-weight: 600; }
QLabel[role="note"] { color: #3C4B5B; }
QWidget#statusBar { background: #E8EEF4; border-top: 1px solid #D5DEE8; }
QPushButton {
  background: #FFFFFF; color: #1E2A36; border: 1px solid #C3CEDA; border-radius: 5px;
  padding: 5px 16px; min-width: 64px; min-height: 18px;
}
QPushButton[role="choice"] { min-width: 96px; }
QPushButton:hover { border-color: #179C93; background: #F0FAF9; }
QPushButton:pressed { background: #DDF1EF; }
QPushButton:default { background: #179C93; color: white; border-color: #138880; }
QPushButton:default:hover { background: #1DAEA4; }
QPushButton:default:pressed { background: #128178; }
QPushButton:disabled { color: #9AA7B4; background: #F1F4F7; border-color: #DCE3EA; }
QPushButton:focus { outline: none; }
QLineEdit {
  background: white; border: 1px solid #C3CEDA; border-radius: 4px; padding: 4px 6px;
  selection-background-color: #179C93;
}
QLineEdit:focus { border-color: #179C93; }
QTreeWidget, QListWidget {
  background: white; border: 1px solid #D5DEE8; border-radius: 4px;
  alternate-background-color: #F7F9FB; selection-background-color: #CFEDEA;
  selection-color: #1E2A36;
}
QTreeWidget::item { padding: 3px 2px; }
QHeaderView::section {
  background: #EEF2F6; color: #3C4B5B; border: none; border-right: 1px solid #D5DEE8;
  border-bottom: 1px solid #D5DEE8; padding: 4px 6px; font-weight: 600;
}
QRadioButton, QCheckBox { color: #1E2A36; spacing: 7px; }
QGroupBox { border: 1px solid #D5DEE8; border-radius: 6px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; color: #3C4B5B; }
QProgressBar {
  border: 1px solid #C3CEDA; border-radius: 4px; background: white; text-align: center;
  height: 14px;
}
QProgressBar::chunk { background: #179C93; border-radius: 3px; }
QMenu { background: white; border: 1px solid #C3CEDA; padding: 4px 0; }
QMenu::item { padding: 6px 26px 6px 22px; color: #1E2A36; }
QMenu::item:selected { background: #DDF1EF; }
QMenu::item:disabled { color: #9AA7B4; }
QMenu::separator { height: 1px; background: #E1E7EE; margin: 4px 8px; }
QToolTip { background: #1B3354; color: white; border: none; padding: 4px 6px; }
)";

}  // namespace

void Apply(QApplication& app) {
  // Fusion draws its controls from the palette set next, so these colours reach every control the
  // style sheet leaves unstyled.
  app.setStyle(QStyleFactory::create("Fusion"));
  QPalette palette;
  palette.setColor(QPalette::Window, kPage);
  palette.setColor(QPalette::WindowText, kText);
  palette.setColor(QPalette::Base, kCard);
  palette.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF9, 0xFB));
  palette.setColor(QPalette::Text, kText);
  palette.setColor(QPalette::Button, kCard);
  palette.setColor(QPalette::ButtonText, kText);
  palette.setColor(QPalette::Highlight, kAccent);
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, kNavy);
  palette.setColor(QPalette::ToolTipText, Qt::white);
  palette.setColor(QPalette::Link, kAccent);
  app.setPalette(palette);
  QFont font = app.font();
  // A pixel size rather than a point size keeps text at 13 pixels whatever the screen's DPI
  // setting.
  font.setPixelSize(13);
  app.setFont(font);
  // Set after the palette and font, because style sheet rules override both wherever they name the
  // same property.
  app.setStyleSheet(kStyleSheet);
  app.setWindowIcon(AppIcon());
}

QPixmap ShieldPicture(Shield state, int size) {
  QPixmap picture(size, size);
  // The transparent fill keeps the areas PaintShield leaves untouched see-through.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  PaintShield(painter, QRectF(0, 0, size, size), state);
  return picture;
}

QIcon AppIcon() {
  QIcon icon;
  // QIcon picks the closest of these seven sizes for each use instead of scaling one picture.
  for (int size : {16, 22, 24, 32, 48, 64, 128}) icon.addPixmap(ShieldPicture(Shield::kNormal, size));
  return icon;
}

QPixmap MessageIcon(uint32_t flags, int size) {
  QColor colour;
  QString glyph;
  // Only the icon bits count, so button flags in the same value do not matter. Any value under the
  // mask other than these four gives a null pixmap.
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      colour = kDanger;
      glyph = QStringLiteral("\u00D7");
      break;
    case MB_ICONQUESTION:
      colour = QColor(0x2F, 0x6F, 0xB5);
      glyph = QStringLiteral("?");
      break;
    case MB_ICONEXCLAMATION:
      colour = kWarm;
      glyph = QStringLiteral("!");
      break;
    case MB_ICONASTERISK:
      colour = kAccent;
      glyph = QStringLiteral("i");
      break;
    default:
      return {};
  }
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // The exclamation icon is a filled triangle whose stroke, 6% of size with round joins, rounds
  // its corners. At size 32 the apex sits at (16, 1.92), the base at y 28.8, and the pen is 1.92
  // wide.
  if ((flags & MB_ICONMASK) == MB_ICONEXCLAMATION) {
    QPainterPath triangle;
    triangle.moveTo(size * 0.5, size * 0.06);
    triangle.lineTo(size * 0.96, size * 0.9);
    triangle.lineTo(size * 0.04, size * 0.9);
    triangle.closeSubpath();
    p.setPen(QPen(colour, size * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPath(triangle);
  } else {
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The one-pixel inset keeps the antialiased edge of the circle inside the pixmap.
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
  }
  QFont font;
  font.setBold(true);
  // The glyph is 62% of size, truncated, so size 32 gives a 19-pixel glyph.
  font.setPixelSize(static_cast<int>(size * 0.62));
  p.setFont(font);
  p.setPen(Qt::white);
  QRectF text_box(0, 0, size, size);
  // This pushes the glyph down 8% of size (2.56 pixels at size 32) toward the triangle's wider
  // lower part, so it sits inside the shape rather than at its geometric centre.
  if ((flags & MB_ICONMASK) == MB_ICONEXCLAMATION) text_box.translate(0, size * 0.08);
  p.drawText(text_box, Qt::AlignCenter, glyph);
  return picture;
}

}  // namespace kst::ui::qt::look
