/*
 * Paints every picture of the skin with QPainter into opaque RGB32 images: the main window's cover
 * and header, each panel's page background, every button state, the dialog banners and two
 * animations. Bitmaps builds the page backgrounds first. It then draws each button picture onto a
 * copy of the patch of background where that button's first table entry sits, so rounded corners
 * blend into the page. Button names carry kind, variant and state separated by underscores, and
 * ButtonPicture reads them to choose a painter and a size. PulseFrames and ScanLineFrames return
 * frames with delays in hundredths of a second for the GIF encoder.
 */
#include "ui/qt/skin_art/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <map>

#include "ui/qt/art/glyphs.h"
#include "ui/qt/art/palette.h"
#include "ui/qt/art/shield.h"
#include "ui/qt/art/skin_buttons.h"
#include "ui/qt/art/skin_geometry.h"

namespace kst::ui::qt::skin_art {
namespace {

using namespace art;
namespace g = art::geometry;

// RGB32 has no alpha channel, so every picture is opaque and fully covered by `fill`.
QImage Blank(int w, int h, const QColor& fill) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// --- The main window -------------------------------------------------------------------

void PaintHeaderBand(QPainter& p, const QRect& r) {
  QLinearGradient band(r.topLeft(), r.topRight());
  band.setColorAt(0, kNavyDark);
  band.setColorAt(1, kNavyLight);
  p.fillRect(r, band);
  p.save();
  // The ellipses are centred below the band and reach far past it, so clipping keeps only their
  // top arcs inside the header.
  p.setClipRect(r);
  // Two wide, faint arcs: the sweep of a wing across the header.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 255, 255, 14), 18));
  p.setBrush(Qt::NoBrush);
  // The centre lies 120 px below the bottom and the vertical radius is 170, so the arc peaks 50 px
  // above the band's bottom edge; the second one peaks 40 px above it.
  p.drawEllipse(QPointF(r.right() - 40, r.bottom() + 120), 260, 170);
  p.setPen(QPen(QColor(63, 193, 182, 26), 10));
  p.drawEllipse(QPointF(r.right() - 10, r.bottom() + 150), 300, 190);
  p.restore();
  QLinearGradient rule(r.bottomLeft(), r.bottomRight());
  rule.setColorAt(0, kAccent);
  rule.setColorAt(0.6, kAccentLight);
  rule.setColorAt(1, QColor(63, 193, 182, 0));
  // QRect::bottom() is the last row, so this 2 px rule covers the band's last two rows; it fades
  // from accent to transparent on the right.
  p.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), rule);
}

// The full panel: header band at the top, a navy column on the left below it, and the page colour
// elsewhere.
QImage Cover() {
  QImage image = Blank(g::kPanelWidth, g::kPanelHeight, kPage);
  QPainter p(&image);
  PaintHeaderBand(p, QRect(0, 0, g::kPanelWidth, g::kHeaderHeight));
  p.fillRect(QRect(0, g::kHeaderHeight, g::kNavWidth, g::kPanelHeight - g::kHeaderHeight), kNavy);
  // A soft shadow under the header over the column and the pages.
  QLinearGradient shade(QPointF(0, g::kHeaderHeight), QPointF(0, g::kHeaderHeight + 8));
  shade.setColorAt(0, QColor(0, 0, 0, 40));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  // The shadow is only kNavWidth wide, so it falls on the navy column alone.
  p.fillRect(QRect(0, g::kHeaderHeight, g::kNavWidth, 8), shade);
  p.setPen(QColor(0x0B, 0x16, 0x25));
  p.setBrush(Qt::NoBrush);
  p.setRenderHint(QPainter::Antialiasing, false);
  // Without antialiasing, a 1 px outline covers one pixel past the rectangle's size, so the -1
  // keeps the border inside the image.
  p.drawRect(QRect(0, 0, g::kPanelWidth - 1, g::kPanelHeight - 1));
  return image;
}

// The header on its own, with the shield emblem; it has borders on the top, left and right but not
// the bottom, matching the cover's frame.
QImage Head() {
  QImage image = Blank(g::kPanelWidth, g::kHeaderHeight, kNavy);
  QPainter p(&image);
  PaintHeaderBand(p, image.rect());
  PaintShield(p, QRectF(g::kEmblem), Shield::kNormal);
  p.setPen(QColor(0x0B, 0x16, 0x25));
  p.setRenderHint(QPainter::Antialiasing, false);
  p.drawLine(0, 0, image.width() - 1, 0);
  p.drawLine(0, 0, 0, image.height() - 1);
  p.drawLine(image.width() - 1, 0, image.width() - 1, image.height() - 1);
  return image;
}

// --- Pages ------------------------------------------------------------------------------

void Badge(QPainter& p, const QRectF& r, Glyph glyph, const QColor& top, const QColor& bottom) {
  // Draws a faint copy shifted 2 px down as a drop shadow, then the gradient disc, then the glyph
  // inset 24% on each side (a 44 px badge leaves about 23 px for the glyph).
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(r.topLeft(), r.bottomRight());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 18));
  p.drawEllipse(r.translated(0, 2));
  p.setBrush(fill);
  p.drawEllipse(r);
  const double inset = r.width() * 0.24;
  PaintGlyph(p, glyph, r.adjusted(inset, inset, -inset, -inset), Qt::white);
  p.restore();
}

QImage Page(Glyph watermark) {
  QImage image = Blank(g::kPage.width(), g::kPage.height(), kPage);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px border on pixel centres so it stays sharp.
  const QRectF card = QRectF(g::kCard).adjusted(0.5, 0.5, -0.5, -0.5);
  // Three widening shadow rings from i = 3 down to 1 with alpha 6, 12 and 18; each reaches further
  // below the card than above it (i = 3 grows 1 px up and 3 px down), which suggests light from
  // above.
  for (int i = 3; i >= 1; --i) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1B, 0x33, 0x54, 6 * (4 - i)));
    p.drawRoundedRect(card.adjusted(-i + 1, -i + 2, i - 1, i), 12 + i, 12 + i);
  }
  p.setBrush(kCard);
  p.setPen(QPen(kBorder, 1));
  p.drawRoundedRect(card, 12, 12);
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(card, 12, 12);
  // The watermark is clipped to the card's rounded shape, so its fixed 160 px square never spills
  // past the corners.
  p.setClipPath(clip);
  PaintGlyph(p, watermark, QRectF(268, 150, 160, 160), QColor(0xF0, 0xF4, 0xF7));
  p.restore();
  p.setPen(QPen(kBorder, 1));
  // The +0.5 lands the 1 px rule on a pixel row.
  p.drawLine(QPointF(24, g::kRuleY + 0.5), QPointF(386, g::kRuleY + 0.5));
  return image;
}

// The status page adds the pale summary card and, per row, an accent glyph and a separator; the
// last row gets no separator.
QImage StatusPage() {
  QImage image = Page(Glyph::kPulse);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xBF, 0xE6, 0xE1), 1));
  p.setBrush(kAccentPale);
  p.drawRoundedRect(QRectF(g::kSummaryCard).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const Glyph rows[g::kRows] = {Glyph::kPulse, Glyph::kKeyboard, Glyph::kMagnifier, Glyph::kSparkle,
                                Glyph::kGlobe};
  for (int i = 0; i < g::kRows; ++i) {
    // Row i starts at kRowTop + i * kRowHeight; its glyph sits 7 px below that and its separator
    // on the next row's top line.
    const int top = g::kRowTop + i * g::kRowHeight;
    PaintGlyph(p, rows[i], QRectF(26, top + 7, 20, 20), kAccent);
    if (i + 1 < g::kRows) {
      p.setPen(QPen(QColor(0xE8, 0xED, 0xF2), 1));
      p.drawLine(QPointF(24, top + g::kRowHeight + 0.5), QPointF(386, top + g::kRowHeight + 0.5));
    }
  }
  return image;
}

QImage BadgePage(Glyph watermark, const QRect& badge, Glyph glyph, const QColor& top,
                 const QColor& bottom) {
  QImage image = Page(watermark);
  QPainter p(&image);
  Badge(p, QRectF(badge), glyph, top, bottom);
  return image;
}

// --- Buttons ------------------------------------------------------------------------------

// The piece of the background a button sits on, so its corners blend in.
QImage Under(const QImage& background, int x, int y, int w, int h) {
  // Converts to RGB32 so the button can be painted straight onto the copied patch.
  return background.copy(x, y, w, h).convertToFormat(QImage::Format_RGB32);
}

// A fully transparent line colour means no outline. The rectangle shrinks by half the pen width so
// the stroke stays inside `r`: a width of 2 insets it by 1.
void RoundBox(QPainter& p, const QRectF& r, double radius, const QBrush& fill, const QColor& line,
              double width = 1) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(line.alpha() == 0 ? QPen(Qt::NoPen) : QPen(line, width));
  p.setBrush(fill);
  p.drawRoundedRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);
}

// Off, only the muted glyph is drawn over the background; on, a teal pill inset 2 px top and
// bottom sits behind a white glyph. The 20 px glyph is centred vertically, e.g. at y 10 in a 40 px
// button.
QImage NavButton(QImage under, Glyph glyph, bool on) {
  QPainter p(&under);
  const QRectF r(0, 0, under.width(), under.height());
  if (on) {
    QLinearGradient fill(r.topLeft(), r.topRight());
    fill.setColorAt(0, kAccent);
    fill.setColorAt(1, QColor(0x21, 0xB0, 0xA5));
    RoundBox(p, r.adjusted(0, 2, 0, -2), 8, fill, QColor(0, 0, 0, 0));
  }
  PaintGlyph(p, glyph, QRectF(14, (under.height() - 20) / 2.0, 20, 20),
             on ? QColor(Qt::white) : QColor(0x9F, 0xB3, 0xCC));
  return under;
}

// The update button always has a box: warm and borderless when on, dark navy with a lighter border
// when off.
QImage UpdateButton(QImage under, bool on) {
  QPainter p(&under);
  const QRectF r(0, 0, under.width(), under.height());
  RoundBox(p, r, 7, on ? QBrush(kWarm) : QBrush(QColor(0x24, 0x43, 0x6B)),
           on ? QColor(0, 0, 0, 0) : QColor(0x35, 0x58, 0x85));
  PaintGlyph(p, Glyph::kCloud, QRectF(14, (under.height() - 18) / 2.0, 18, 18),
             on ? QColor(Qt::white) : QColor(0xF5, 0xB0, 0x6E));
  return under;
}

// A translucent white disc (alpha 60 on, 22 off) with the glyph inset 6 px on every side.
QImage HeadButton(QImage under, Glyph glyph, bool on) {
  QPainter p(&under);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, on ? 60 : 22));
  p.drawEllipse(QRectF(0.5, 0.5, under.width() - 1, under.height() - 1));
  PaintGlyph(p, glyph, QRectF(6, 6, under.width() - 12, under.height() - 12), Qt::white);
  return under;
}

// A tile gets a 2 px accent border when on and a 1 px border colour when off, plus a 44 px badge
// circle at (16,14).
QImage Tile(QImage under, Glyph glyph, bool on) {
  QPainter p(&under);
  const QRectF r(0, 0, under.width(), under.height());
  QLinearGradient fill(r.topLeft(), r.bottomLeft());
  fill.setColorAt(0, on ? QColor(0xEC, 0xF9, 0xF7) : QColor(Qt::white));
  fill.setColorAt(1, on ? QColor(0xDD, 0xF3, 0xF0) : QColor(0xF6, 0xF9, 0xFB));
  RoundBox(p, r, 10, fill, on ? kAccent : kBorder, on ? 2 : 1);
  const QRectF badge(16, 14, 44, 44);
  p.setPen(Qt::NoPen);
  p.setBrush(on ? kAccent : kAccentPale);
  p.drawEllipse(badge);
  PaintGlyph(p, glyph, badge.adjusted(10, 10, -10, -10), on ? QColor(Qt::white) : kAccent);
  return under;
}

// Only the button's face is drawn, with no text; primary buttons are teal, the others light, and
// `on` shifts the shades.
QImage PlainButton(QImage under, bool primary, bool on) {
  QPainter p(&under);
  const QRectF r(0, 0, under.width(), under.height());
  if (primary) {
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, on ? QColor(0x26, 0xBD, 0xB1) : QColor(0x1D, 0xAC, 0xA2));
    fill.setColorAt(1, on ? QColor(0x1A, 0xA5, 0x9B) : kAccent);
    RoundBox(p, r, 7, fill, on ? QColor(0x14, 0x8B, 0x83) : QColor(0x13, 0x88, 0x80));
  } else {
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, on ? QColor(0xF2, 0xFB, 0xFA) : QColor(Qt::white));
    fill.setColorAt(1, on ? QColor(0xE2, 0xF4, 0xF2) : QColor(0xF3, 0xF6, 0xF9));
    RoundBox(p, r, 7, fill, on ? kAccent : QColor(0xC3, 0xCE, 0xDA));
  }
  return under;
}

// `state_on` moves the knob right and adds a check, while `highlighted` only darkens the track.
// For a 22 px picture, r is 20 high, so the knob is 16 wide and sits at x 3 when off or at x 29
// when on.
QImage Toggle(QImage under, bool state_on, bool highlighted) {
  QPainter p(&under);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(1, 1, under.width() - 2, under.height() - 2);
  QColor track = state_on ? kAccent : QColor(0xC5, 0xCF, 0xD9);
  if (highlighted) track = state_on ? QColor(0x1F, 0xB3, 0xA8) : QColor(0xA9, 0xB6, 0xC3);
  p.setPen(Qt::NoPen);
  p.setBrush(track);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  const double d = r.height() - 4;
  const QRectF knob(state_on ? r.right() - 2 - d : r.left() + 2, r.top() + 2, d, d);
  p.setBrush(QColor(0, 0, 0, 30));
  p.drawEllipse(knob.translated(0, 1));
  p.setBrush(Qt::white);
  p.drawEllipse(knob);
  if (state_on) PaintGlyph(p, Glyph::kCheck, knob.adjusted(3, 3, -3, -3), kAccent);
  return under;
}

// `on` adds a pale disc behind the gear and turns the gear from muted to accent.
QImage Gear(QImage under, bool on) {
  QPainter p(&under);
  p.setRenderHint(QPainter::Antialiasing);
  if (on) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentPale);
    p.drawEllipse(QRectF(0, 0, under.width(), under.height()));
  }
  PaintGlyph(p, Glyph::kGear, QRectF(3, 3, under.width() - 6, under.height() - 6),
             on ? kAccent : kMuted);
  return under;
}

// A set box is filled and checked; an unset box is a white square with a 1.5 px outline.
// Highlighting changes the fill or the outline colour.
QImage CheckBox(QImage under, bool set, bool highlighted) {
  QPainter p(&under);
  const QRectF r(0, 0, under.width(), under.height());
  if (set) {
    RoundBox(p, r, 4, highlighted ? QColor(0x1F, 0xB3, 0xA8) : kAccent, QColor(0, 0, 0, 0));
    PaintGlyph(p, Glyph::kCheck, r.adjusted(2, 2, -2, -2), Qt::white);
  } else {
    RoundBox(p, r, 4, Qt::white, highlighted ? kAccent : QColor(0x9A, 0xA7, 0xB4), 1.5);
  }
  return under;
}

// Tabs are plain rounded shapes: navy when on, light grey when off.
QImage Tab(QImage under, bool on) {
  QPainter p(&under);
  RoundBox(p, QRectF(0, 0, under.width(), under.height()), 7,
           on ? QBrush(kNavy) : QBrush(QColor(0xEE, 0xF2, 0xF6)), QColor(0, 0, 0, 0));
  return under;
}

// --- Banners ------------------------------------------------------------------------------

constexpr int kBannerWidth = 480;
constexpr int kBannerHeight = 64;

// A 480 by 64 strip with a red-to-orange gradient for warnings or navy-to-teal otherwise, a faint
// arc, a translucent badge on the left and a 2 px bottom rule.
QImage Banner(Glyph glyph, bool warning) {
  QImage image = Blank(kBannerWidth, kBannerHeight, kNavy);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, kBannerWidth, 0);
  band.setColorAt(0, warning ? QColor(0x8E, 0x23, 0x1C) : kNavyDark);
  band.setColorAt(1, warning ? QColor(0xD9, 0x5B, 0x2F) : QColor(0x1F, 0x6F, 0x7E));
  p.fillRect(image.rect(), band);
  p.setPen(QPen(QColor(255, 255, 255, 16), 14));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(kBannerWidth - 30, kBannerHeight + 90), 220, 130);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 38));
  const QRectF badge(12, 10, 44, 44);
  p.drawEllipse(badge);
  PaintGlyph(p, glyph, badge.adjusted(10, 10, -10, -10), Qt::white);
  p.fillRect(QRect(0, kBannerHeight - 2, kBannerWidth, 2),
             warning ? QColor(0xF5, 0xB0, 0x6E) : kAccentLight);
  return image;
}

// --- The button pictures, drawn on the background they sit on ------------------------------

struct PageBackground {
  // Tells Bitmaps which page image a button of this panel is drawn on.
  SkinPanel panel;
  QImage image;
};

// Used for nav, head and tile buttons; any name missing from the table falls back to the info
// glyph.
Glyph NavGlyph(const QString& name) {
  static const std::map<QString, Glyph> glyphs = {
      {"status", Glyph::kPulse},      {"scan", Glyph::kMagnifier}, {"clean", Glyph::kSparkle},
      {"tools", Glyph::kWrench},      {"sfolder", Glyph::kLockClosed}, {"info", Glyph::kInfo},
      {"qscan", Glyph::kMagnifier},   {"fscan", Glyph::kFolder},   {"cleanie", Glyph::kGlobe},
      {"cleanwin", Glyph::kSparkle},  {"sdelete", Glyph::kShredder}, {"encexe", Glyph::kPackage},
      {"options", Glyph::kGear},      {"help", Glyph::kQuestion},  {"hide", Glyph::kMinus},
      {"exit", Glyph::kPower},
  };
  const auto it = glyphs.find(name);
  return it == glyphs.end() ? Glyph::kInfo : it->second;
}

// The picture `name` as the button at (x, y) of a panel whose background is
// `background` shows it.
QImage ButtonPicture(const QString& name, const QImage& background, int x, int y) {
  // The name splits on '_' into kind, variant and state, e.g. "btn_mid_on" gives kind "btn", size
  // "mid" and an on picture.
  const QStringList parts = name.split('_');
  const QString kind = parts.value(0);
  // Both "_on" and "_hi" count as on here; toggles and check boxes instead read their state from
  // the second part and treat "_hi" as highlight only.
  const bool on = name.endsWith("_on") || name.endsWith("_hi");
  auto under = [&](int w, int h) { return Under(background, x, y, w, h); };
  // The update entry must be tested before the general nav case because it has its own look and a
  // height of 30.
  if (kind == "nav" && parts.value(1) == "update") return UpdateButton(under(178, 30), on);
  if (kind == "nav") return NavButton(under(178, 40), NavGlyph(parts.value(1)), on);
  if (kind == "head") return HeadButton(under(26, 26), NavGlyph(parts.value(1)), on);
  if (kind == "tile") return Tile(under(176, 124), NavGlyph(parts.value(1)), on);
  const bool primary = kind == "btnp";
  if (kind == "btn" || primary) {
    const QString size = parts.value(1);
    if (size == "wide") return PlainButton(under(176, 32), primary, on);
    if (size == "mid") return PlainButton(under(116, 32), primary, on);
    if (size == "long") return PlainButton(under(300, 32), primary, on);
    // Any other or missing size gets the small 96 by 26 button.
    return PlainButton(under(96, 26), primary, on);
  }
  if (kind == "tgl") return Toggle(under(48, 22), parts.value(1) == "on", name.endsWith("_hi"));
  if (kind == "gear") return Gear(under(24, 24), on);
  if (kind == "check") return CheckBox(under(18, 18), parts.value(1) == "set", name.endsWith("_hi"));
  if (kind == "tab") return Tab(under(88, 28), on);
  // A kind with no painter yields a null image.
  return {};
}

}  // namespace

std::vector<Picture> Bitmaps() {
  std::vector<Picture> pictures;
  const QImage cover = Cover();
  pictures.push_back({"bg_coverpg", cover});
  pictures.push_back({"bg_head", Head()});
  const QColor navy_top = kNavyLight, navy_bottom = kNavyDark;
  // The order matters: the pictures below take pages[0] to pages[6] by position. The kSettings
  // entry only serves as a background for its buttons; the settings pages themselves come from the
  // msg_ list.
  const std::vector<PageBackground> pages = {
      {SkinPanel::kStatus, StatusPage()},
      {SkinPanel::kScan, Page(Glyph::kMagnifier)},
      {SkinPanel::kClean, Page(Glyph::kSparkle)},
      {SkinPanel::kTools, Page(Glyph::kWrench)},
      {SkinPanel::kSecureFolder,
       BadgePage(Glyph::kLockClosed, g::kLockBadge, Glyph::kLockClosed, navy_top, navy_bottom)},
      {SkinPanel::kInfo, BadgePage(Glyph::kInfo, g::kInfoBadge, Glyph::kPulse, kAccentLight, kNavy)},
      {SkinPanel::kOptions, Page(Glyph::kGear)},
      {SkinPanel::kSettings, Page(Glyph::kGear)},
  };
  pictures.push_back({"bg_status", pages[0].image});
  pictures.push_back({"bg_scan", pages[1].image});
  pictures.push_back({"bg_clean", pages[2].image});
  pictures.push_back({"bg_doctools", pages[3].image});
  pictures.push_back({"bg_sfolder_off", pages[4].image});
  // The unlocked secure-folder page is drawn apart from `pages`, so buttons of that panel are
  // drawn over the locked page.
  pictures.push_back(
      {"bg_sfolder_in", BadgePage(Glyph::kLockOpen, g::kLockBadge, Glyph::kLockOpen, kAccentLight, kAccent)});
  pictures.push_back({"bg_info", pages[5].image});
  pictures.push_back({"bg_options", pages[6].image});
  const struct {
    const char* name;
    Glyph glyph;
  } settings[] = {{"msg_01", Glyph::kPulse},  {"msg_02", Glyph::kKeyboard}, {"msg_03", Glyph::kMagnifier},
                  {"msg_04", Glyph::kSparkle}, {"msg_06", Glyph::kCloud},   {"msg_16", Glyph::kGlobe}};
  // Each settings page shows the same glyph as both watermark and badge.
  for (const auto& s : settings)
    pictures.push_back({s.name, BadgePage(s.glyph, g::kSettingsBadge, s.glyph, kAccentLight, kNavy)});

  // Each button picture once, drawn where its first button sits.
  std::map<QString, bool> done;
  for (const art::SkinButtonArt& button : art::SkinButtonTable()) {
    // A button whose panel has no page entry is drawn over the cover.
    const QImage* background = &cover;
    for (const PageBackground& page : pages)
      if (page.panel == button.panel) background = &page.image;
    for (const char* name : {button.off, button.on}) {
      // On a name's first lookup, operator[] inserts false, so the picture is drawn once and then
      // marked done.
      if (done[name]) continue;
      done[name] = true;
      pictures.push_back({name, ButtonPicture(name, *background, button.x, button.y)});
    }
  }

  const struct {
    const char* name;
    Glyph glyph;
    bool warning;
  } banners[] = {
      {"tlb_02", Glyph::kMagnifier, false}, {"tlb_03", Glyph::kCalendar, false},
      {"tlb_09", Glyph::kShredder, false},  {"tlb_11", Glyph::kSparkle, false},
      {"tlb_12", Glyph::kList, false},      {"tlb_16", Glyph::kMagnifier, false},
      {"tlb_17", Glyph::kList, false},      {"tlb_19", Glyph::kCloud, false},
      {"tlb_20", Glyph::kWarning, true},    {"tlb_21", Glyph::kFolder, false},
      {"tlb_22", Glyph::kFolder, false},    {"bg_start", Glyph::kPulse, false},
  };
  for (const auto& b : banners) pictures.push_back({b.name, Banner(b.glyph, b.warning)});
  return pictures;
}

QImage WarningBanner() { return Banner(Glyph::kWarning, true); }

// Fourteen 40 px frames in which the ring's radius grows from 11 to about 18.4 as t goes from 0 to
// 13/14 while its alpha fades from 0.55 to about 0.04. The first frame is held 40 cs and the
// others 7 cs, so one cycle lasts 131 cs.
std::vector<Frame> PulseFrames() {
  std::vector<Frame> frames;
  constexpr int kSize = 40;
  constexpr int kSteps = 14;
  for (int i = 0; i < kSteps; ++i) {
    QImage image = Blank(kSize, kSize, kAccentPale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = static_cast<double>(i) / kSteps;
    QColor ring = kAccent;
    ring.setAlphaF(0.55 * (1 - t));
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(kSize / 2.0, kSize / 2.0), 11 + 8 * t, 11 + 8 * t);
    PaintShield(p, QRectF(9, 9, 22, 22), Shield::kNormal);
    frames.push_back({image, i == 0 ? 40 : 7});
  }
  return frames;
}

std::vector<Frame> ScanLineFrames() {
  std::vector<Frame> frames;
  const QRect size = g::kScanLine;
  constexpr int kSteps = 24;
  for (int i = 0; i < kSteps; ++i) {
    QImage image = Blank(size.width(), size.height(), QColor(0xCF, 0xEC, 0xE8));
    QPainter p(&image);
    // The centre moves in equal steps from -40 to width + 40. Because the light is 80 px wide, the
    // first and last frames show only the plain base colour; pad spread fills everything beyond
    // the gradient with its end colour.
    const double centre = -40 + (size.width() + 80) * static_cast<double>(i) / (kSteps - 1);
    QLinearGradient light(centre - 40, 0, centre + 40, 0);
    light.setColorAt(0, QColor(0xCF, 0xEC, 0xE8));
    light.setColorAt(0.5, kAccent);
    light.setColorAt(1, QColor(0xCF, 0xEC, 0xE8));
    p.fillRect(image.rect(), light);
    // The plain last frame is held 60 cs as a pause before the sweep starts again; every other
    // frame lasts 5 cs.
    frames.push_back({image, i == kSteps - 1 ? 60 : 5});
  }
  return frames;
}

}  // namespace kst::ui::qt::skin_art
