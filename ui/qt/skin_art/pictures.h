// Every picture of our skin, drawn with QPainter: the panel's backgrounds,
// its buttons, the dialogs' banners and the status page's animations.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace kst::ui::qt::skin_art {

struct Picture {
  QString name;  // "bg_status": stored as "bkimage/bg_status.bmp"
  QImage image;
};

// The backgrounds, buttons and banners, each at the size the layout uses.
std::vector<Picture> Bitmaps();

struct Frame {
  QImage image;
  int delay_cs;  // hundredths of a second
};

// time.gif: the status page's pulse; timebak.gif: the light that runs along
// the bottom of its summary.
std::vector<Frame> PulseFrames();
std::vector<Frame> ScanLineFrames();

// The website warning's banner, installed beside the program as tlb_23.bmp.
QImage WarningBanner();

}  // namespace kst::ui::qt::skin_art
