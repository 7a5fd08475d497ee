// Small pictures of our own, drawn in code: a magnifier (scan), a packed box
// (encrypt as executable), a shredded page (securely delete), an open lock
// (decrypt) and the bird's wing (the suite's mark).
#include "kstctrl/menu_bitmaps.h"

#include <cmath>
#include <map>

namespace kst::kstctrl {
namespace {

// Each picture is 16 by 16 pixels and starts as background.
constexpr int kSize = 16;
constexpr uint32_t kBackground = 0xFFFFFF;
constexpr uint32_t kInk = 0x1F2A44;
constexpr uint32_t kBlue = 0x2F6FD0;
constexpr uint32_t kGold = 0xE0A020;
constexpr uint32_t kRed = 0xC8302C;
constexpr uint32_t kGrey = 0xB8BCC4;

// Draws into one bitmap, dropping any pixel outside the square. Take moves the bitmap out, so each
// canvas yields one picture.
class Canvas {
 public:
  Canvas() : bitmap_{kSize, kSize, std::vector<uint32_t>(kSize * kSize, kBackground)} {}
  void Dot(int x, int y, uint32_t color) {
    // Clipping lets shapes run off the edge: OpenLock's ring at cy 4.5 with radius 3.5 would reach
    // row 0.5.
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) bitmap_.pixels[y * kSize + x] = color;
  }
  void Box(int x0, int y0, int x1, int y1, uint32_t color) {
    // Both corners are included: Box(2, 6, 13, 14) fills 12 columns and 9 rows.
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Dot(x, y, color);
  }
  void Ring(double cx, double cy, double radius, double width, uint32_t color) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Pixels are measured at their integer coordinates. With radius 5 and width 1.6,
        // Magnifier's ring takes the pixels whose distance lies between 3.4 and 5.
        const double d = std::hypot(x - cx, y - cy);
        if (d <= radius && d >= radius - width) Dot(x, y, color);
      }
  }
  void Line(int x0, int y0, int x1, int y1, uint32_t color) {
    // The longer extent sets the step count, giving one dot per step. The max with 1 keeps a
    // zero-length line from dividing by zero and draws a single dot.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      Dot(x0 + (x1 - x0) * i / std::max(steps, 1), y0 + (y1 - y0) * i / std::max(steps, 1), color);
    }
  }
  platform::Bitmap Take() { return std::move(bitmap_); }

 private:
  platform::Bitmap bitmap_;
};

platform::Bitmap Magnifier() {
  Canvas c;
  c.Ring(6, 6, 5, 1.6, kBlue);
  // Two lines one column apart, from (9,10) to (14,15) and from (10,10) to (15,15), make a handle
  // two pixels thick.
  for (int i = 0; i < 2; ++i) c.Line(9 + i, 10, 14 + i, 15, kInk);
  return c.Take();
}

platform::Bitmap PackedBox() {
  Canvas c;
  c.Box(2, 6, 13, 14, kGold);
  c.Line(2, 6, 13, 6, kInk);
  c.Line(2, 14, 13, 14, kInk);
  c.Line(2, 6, 2, 14, kInk);
  c.Line(13, 6, 13, 14, kInk);
  c.Ring(7.5, 5, 3, 1.2, kInk);  // the lock's shackle over the lid
  c.Box(6, 9, 9, 12, kInk);
  return c.Take();
}

platform::Bitmap ShreddedPage() {
  Canvas c;
  c.Box(3, 1, 12, 8, kGrey);
  c.Box(2, 8, 13, 9, kInk);
  // The strips stand at x = 3, 5, 7, 9 and 11. x % 4 == 1 holds for 5 and 9, and those strips
  // reach row 15 while the others stop at 14.
  for (int x = 3; x <= 12; x += 2) c.Line(x, 10, x, 14 + (x % 4 == 1 ? 1 : 0), kRed);
  return c.Take();
}

platform::Bitmap OpenLock() {
  Canvas c;
  c.Ring(9.5, 4.5, 3.5, 1.4, kInk);
  c.Box(5, 5, 13, 7, kBackground);  // the shackle's left leg is out: open
  // After the white box cuts away part of the ring, this box draws the shackle's right leg down to
  // the body.
  c.Box(12, 5, 13, 8, kInk);
  c.Box(3, 8, 14, 14, kBlue);
  c.Box(8, 10, 9, 12, kBackground);
  return c.Take();
}

platform::Bitmap Wing() {
  Canvas c;
  // Six lines fan from (2,13) to (7,8) on the left and end at (13,3) to (13,8) on the right,
  // alternating ink and blue.
  for (int i = 0; i < 6; ++i) c.Line(2 + i, 13 - i, 13, 3 + i, i % 2 ? kBlue : kInk);
  return c.Take();
}

// Loaded with the library, freed with it.
struct Bitmaps {
  // The keys are the bitmap_id values of the menu commands.
  std::map<int, platform::Bitmap> by_id = {
      {206, ShreddedPage()}, {207, OpenLock()}, {208, PackedBox()},
      {211, Wing()},         {212, Magnifier()},
  };
};
// Built during static initialization. MenuBitmap hands out pointers into this map, which stay
// valid as long as it exists.
const Bitmaps g_bitmaps;

}  // namespace

const platform::Bitmap* MenuBitmap(int id) {
  const auto it = g_bitmaps.by_id.find(id);
  return it == g_bitmaps.by_id.end() ? nullptr : &it->second;
}

}  // namespace kst::kstctrl
