/*
 * Encodes equally sized frames as an endlessly looping animated GIF held in memory, using giflib.
 * Palette collects every colour of every frame and keeps them exactly when there are at most 256;
 * otherwise it takes Qt's indexed reduction of all frames stacked into one image. EncodeGif rounds
 * that palette up to a power-of-two global colour map and writes the screen descriptor and the
 * NETSCAPE2.0 loop block. It then writes each frame as a graphics control block carrying its
 * delay, followed by rows of nearest-palette indices. Append is the output callback that gathers
 * the bytes, and any failed giflib call turns the result into nullopt.
 */
#include "ui/qt/skin_art/gif_writer.h"

#include <gif_lib.h>

#include <QPainter>
#include <cstring>
#include <map>

namespace kst::ui::qt::skin_art {
namespace {

// giflib calls this for every chunk it writes; UserData is the std::string given to EGifOpen, and
// returning `size` reports the whole chunk as written.
int Append(GifFileType* gif, const GifByteType* data, int size) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size);
  return size;
}

// One palette for every frame: the exact colours when there are at most 256,
// else the toolkit's reduction of all frames stacked together.
std::vector<QRgb> Palette(const std::vector<Frame>& frames) {
  // The map serves as a sorted set of colours; forcing alpha to 0xFF makes keys compare on colour
  // alone.
  std::map<QRgb, bool> seen;
  for (const Frame& frame : frames) {
    const QImage image = frame.image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) seen[line[x] | 0xFF000000u] = true;
    }
  }
  std::vector<QRgb> colours;
  // With 256 colours or fewer, every pixel later maps to an exact palette entry at distance 0, in
  // ascending QRgb order.
  if (seen.size() <= 256) {
    for (const auto& [rgb, unused] : seen) colours.push_back(rgb);
    return colours;
  }
  // The frames are drawn one under another at x 0 so a single reduction sees them all, e.g. 14
  // frames of height 40 give a 40 by 560 stack; anything outside the first frame's size is
  // clipped.
  const QImage& first = frames.front().image;
  QImage stack(first.width(), first.height() * static_cast<int>(frames.size()), QImage::Format_RGB32);
  QPainter p(&stack);
  for (size_t i = 0; i < frames.size(); ++i) p.drawImage(0, static_cast<int>(i) * first.height(), frames[i].image);
  p.end();
  // An Indexed8 colour table has at most 256 entries, so the result always fits one GIF colour
  // map.
  const QImage reduced = stack.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
  for (QRgb rgb : reduced.colorTable()) colours.push_back(rgb | 0xFF000000u);
  return colours;
}

// Picks the entry with the smallest squared RGB distance; the strict < keeps the earlier index on
// ties, e.g. (10,0,0) against (0,0,0) and (20,0,0) scores 100 for both and gives 0.
GifByteType Nearest(QRgb rgb, const std::vector<QRgb>& palette) {
  int best = 0;
  int best_distance = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = qRed(rgb) - qRed(palette[i]);
    const int dg = qGreen(rgb) - qGreen(palette[i]);
    const int db = qBlue(rgb) - qBlue(palette[i]);
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
    }
  }
  return static_cast<GifByteType>(best);
}

}  // namespace

std::optional<std::string> EncodeGif(const std::vector<Frame>& frames) {
  if (frames.empty()) return std::nullopt;
  const int width = frames.front().image.width();
  const int height = frames.front().image.height();
  const std::vector<QRgb> palette = Palette(frames);
  // giflib colour maps need a power-of-two size of at least 2: 5 colours give 8, 256 stay 256.
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  ColorMapObject* map = GifMakeMapObject(size, nullptr);
  if (map == nullptr) return std::nullopt;
  // Zeroes the padding entries beyond the palette so they are black and never random.
  std::memset(map->Colors, 0, sizeof(GifColorType) * static_cast<size_t>(size));
  for (size_t i = 0; i < palette.size(); ++i)
    map->Colors[i] = {static_cast<GifByteType>(qRed(palette[i])),
                      static_cast<GifByteType>(qGreen(palette[i])),
                      static_cast<GifByteType>(qBlue(palette[i]))};

  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Append, &error);
  bool ok = gif != nullptr;
  if (ok) {
    // Requests GIF89, which the loop and per-frame delay extensions require.
    EGifSetGifVersion(gif, true);
    // Colour resolution 8 bits, background index 0, with the shared map as the global colour
    // table.
    ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  }
  if (ok) {
    // NETSCAPE2.0: loop for ever.
    const GifByteType loop[] = {1, 0, 0};
    ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
  }
  std::vector<GifByteType> line(static_cast<size_t>(width));
  for (size_t f = 0; ok && f < frames.size(); ++f) {
    // Each frame covers the whole screen at (0,0), and DISPOSE_DO_NOT leaves it in place until the
    // next frame paints over it; the delay is in hundredths of a second.
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = frames[f].delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    const QImage image = frames[f].image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; ok && y < height; ++y) {
      const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < width; ++x) line[static_cast<size_t>(x)] = Nearest(pixels[x], palette);
      ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
    }
  }
  // The file is closed even after an earlier failure so giflib releases its state, and a failed
  // close also fails the result.
  if (gif != nullptr && EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace kst::ui::qt::skin_art
