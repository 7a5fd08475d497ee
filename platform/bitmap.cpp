/*
 * Reads and writes Windows .bmp images as Bitmap values whose pixels are 0x00RRGGBB, listed from
 * the top row down. DecodeBmp checks the file and info headers before it touches pixel data,
 * accepts only uncompressed 24- or 32-bit images (or 32-bit bitfields), and turns bottom-up rows
 * into top-down order. EncodeBmp always writes a 24-bit bottom-up file with a 40-byte info header.
 * LoadBitmapFile reads a whole file into memory and hands it to DecodeBmp, refusing files too
 * large to hold a kMaxPixels image.
 */
#include "platform/bitmap.h"

#include <cstring>
#include <memory>

#include "platform/files.h"

namespace kst::platform {
namespace {

// Sizes of the file header and of the smallest accepted info header; every header field read below
// lies within these 54 bytes.
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
// Larger images are not icons or dialog art; refusing them keeps a damaged
// header from asking for gigabytes.
constexpr int64_t kMaxPixels = 16 * 1024 * 1024;

// Little-endian reads; the caller must keep at+3 inside b, which the 54-byte minimum in DecodeBmp
// covers for every header offset used.
uint32_t U32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t U16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}
void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

}  // namespace

std::optional<Bitmap> DecodeBmp(std::string_view b) {
  if (b.size() < kFileHeader + kInfoHeader || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const uint32_t data_at = U32(b, 10);
  const uint32_t info_size = U32(b, 14);
  // The info header may be longer than 40 bytes, but it must fit in the file; only its first 40
  // bytes are read.
  if (info_size < kInfoHeader || kFileHeader + info_size > b.size()) return std::nullopt;
  const int32_t width = static_cast<int32_t>(U32(b, 18));
  const int32_t raw_height = static_cast<int32_t>(U32(b, 22));
  const uint16_t bits = U16(b, 28);
  const uint32_t compression = U32(b, 30);
  // A negative height means the rows are stored top-down; zero and INT32_MIN are rejected
  // outright.
  if (width <= 0 || raw_height == 0 || raw_height == INT32_MIN) return std::nullopt;
  // BI_RGB, or BI_BITFIELDS with 32 bits (the usual masks are assumed).
  if (!(compression == 0 || (compression == 3 && bits == 32))) return std::nullopt;
  if (bits != 24 && bits != 32) return std::nullopt;
  const bool top_down = raw_height < 0;
  const int64_t height = top_down ? -static_cast<int64_t>(raw_height) : raw_height;
  // The product is taken in 64 bits so it cannot overflow; for example 5000 x 4000 = 20,000,000
  // exceeds 16,777,216 and is refused.
  if (static_cast<int64_t>(width) * height > kMaxPixels) return std::nullopt;
  const size_t bytes_per_pixel = bits / 8;
  // Each stored row is padded to a multiple of 4 bytes: a 3-pixel 24-bit row holds 9 bytes, and (9
  // + 3) & ~3 gives a stride of 12.
  const size_t stride = (static_cast<size_t>(width) * bytes_per_pixel + 3) & ~size_t{3};
  // Dividing the bytes after data_at by stride, rather than multiplying height by stride, proves
  // every row is present without overflow; extra bytes after the last row are allowed.
  if (data_at > b.size() || (b.size() - data_at) / stride < static_cast<size_t>(height))
    return std::nullopt;
  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = static_cast<int>(height);
  bitmap.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int64_t row = 0; row < height; ++row) {
    // In a bottom-up file the first stored row is the bottom one: with height 4, output row 0
    // comes from stored row 3.
    const int64_t stored = top_down ? row : height - 1 - row;
    const size_t line = data_at + static_cast<size_t>(stored) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const size_t p = line + static_cast<size_t>(x) * bytes_per_pixel;
      // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is skipped.
      const uint32_t blue = static_cast<uint8_t>(b[p]);
      const uint32_t green = static_cast<uint8_t>(b[p + 1]);
      const uint32_t red = static_cast<uint8_t>(b[p + 2]);
      bitmap.pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          red << 16 | green << 8 | blue;
    }
  }
  return bitmap;
}

std::string EncodeBmp(const Bitmap& bitmap) {
  // Output is always 24-bit, so width 5 gives 15 bytes, rounded up to a stride of 16 with one
  // padding byte per row.
  const size_t stride = (static_cast<size_t>(bitmap.width) * 3 + 3) & ~size_t{3};
  const size_t data_size = stride * static_cast<size_t>(bitmap.height);
  std::string out;
  out.reserve(kFileHeader + kInfoHeader + data_size);
  out += "BM";
  Put32(out, static_cast<uint32_t>(kFileHeader + kInfoHeader + data_size));
  Put32(out, 0);
  // Pixel data starts straight after the two headers, with no color table.
  Put32(out, static_cast<uint32_t>(kFileHeader + kInfoHeader));
  Put32(out, kInfoHeader);
  Put32(out, static_cast<uint32_t>(bitmap.width));
  Put32(out, static_cast<uint32_t>(bitmap.height));
  // One plane and 24 bits per pixel, followed by compression 0, a form that DecodeBmp accepts.
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(data_size));
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // The height is written as positive, so rows go bottom-up and the last bitmap row is written
  // first; DecodeBmp restores top-down order.
  for (int row = bitmap.height - 1; row >= 0; --row) {
    const size_t start = out.size();
    for (int x = 0; x < bitmap.width; ++x) {
      const uint32_t c = bitmap.pixels[static_cast<size_t>(row) * static_cast<size_t>(bitmap.width) +
                                       static_cast<size_t>(x)];
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8 & 0xFF);
      out += static_cast<char>(c >> 16 & 0xFF);
    }
    // Pads the row just written with zero bytes up to stride.
    out.append(stride - (out.size() - start), '\0');
  }
  return out;
}

std::optional<Bitmap> LoadBitmapFile(std::string_view path) {
  auto file = File::Open(path, kGenericRead, kShareRead, Disposition::kOpenExisting);
  if (!file) return std::nullopt;
  uint64_t size = 0;
  // The cap is four bytes per pixel of the largest accepted image plus 4096 bytes; larger files
  // are refused before any allocation, and a short read also fails.
  if (!file->Size(&size) || size > static_cast<uint64_t>(kMaxPixels) * 4 + 4096) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  if (!file->Read(bytes.data(), bytes.size(), &done) || done != bytes.size()) return std::nullopt;
  return DecodeBmp(bytes);
}

}  // namespace kst::platform
