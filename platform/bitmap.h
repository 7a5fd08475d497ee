// Bitmaps: images that menus and dialogs show, and the .bmp files they are
// loaded from (LoadImage with LR_LOADFROMFILE).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows from the top

  bool operator==(const Bitmap&) const = default;
};

// An uncompressed 24- or 32-bit .bmp image (rows stored either way up);
// nullopt for anything else or a damaged file.
std::optional<Bitmap> DecodeBmp(std::string_view bytes);
// The 24-bit .bmp file of a bitmap.
std::string EncodeBmp(const Bitmap& bitmap);

// Loads a .bmp file by Windows path; nullopt when it is missing or not one.
std::optional<Bitmap> LoadBitmapFile(std::string_view path);

}  // namespace kst::platform
