/*
 * Loads the panel's texts from the string table by number and turns a text style into a font size,
 * weight and colour. Place makes a label with those settings, and Restyle switches an existing
 * label to another style later.
 */
#include "ui/qt/panel/texts.h"

#include "core/string_table.h"
#include "ui/qt/art/palette.h"

namespace kst::ui::qt::text {

QString Load(uint32_t id) { return QString::fromStdString(core::LoadString(id)); }

QString ButtonLabel(SkinPanel panel, uint32_t id) {
  // These two buttons show a page-specific string; every other button uses its command id as the
  // string number, so id 1 on the settings panel shows the kBack string instead of string 1.
  if (panel == SkinPanel::kSecureFolder && id == 32782) return Load(kLogInAndOpen);
  if (panel == SkinPanel::kSettings && id == 1) return Load(kBack);
  return Load(id);
}

void Restyle(QLabel* label, Style style) {
  QFont font = label->font();
  QColor colour = art::kText;
  // Bold is cleared first, so restyling a bold label as kBody or kMuted makes it regular again;
  // styles that set no colour keep art::kText.
  font.setBold(false);
  switch (style) {
    case Style::kTitle:
      font.setPixelSize(18);
      font.setBold(true);
      break;
    case Style::kHeading:
      font.setPixelSize(15);
      font.setBold(true);
      break;
    case Style::kBody:
      font.setPixelSize(13);
      break;
    case Style::kMuted:
      font.setPixelSize(12);
      colour = art::kMuted;
      break;
    case Style::kOn:
      font.setPixelSize(13);
      font.setBold(true);
      colour = art::kGood;
      break;
    case Style::kOff:
      font.setPixelSize(13);
      font.setBold(true);
      colour = art::kDanger;
      break;
    case Style::kWordmark:
      font.setPixelSize(26);
      font.setBold(true);
      colour = Qt::white;
      break;
    case Style::kTagline:
      font.setPixelSize(12);
      colour = QColor(0x9F, 0xB3, 0xCC);
      break;
  }
  label->setFont(font);
  // The application's style sheet colours labels; this one says otherwise.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
}

QLabel* Place(QWidget* parent, const QRect& box, const QString& text, Style style) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(box);
  // Only body and muted text wraps; wrapped text starts at the top of the box, and single-line
  // text is centred vertically.
  label->setWordWrap(style == Style::kBody || style == Style::kMuted);
  label->setAlignment(Qt::AlignLeft | (label->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter));
  // Plain text, so a table string that contains markup is shown as written.
  label->setTextFormat(Qt::PlainText);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  Restyle(label, style);
  return label;
}

}  // namespace kst::ui::qt::text
