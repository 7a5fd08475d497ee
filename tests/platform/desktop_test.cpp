// Small pieces of the emulated desktop: bitmaps, the keys a host holds, and
// the recorded beeps.
#include <gtest/gtest.h>

#include "platform/bitmap.h"
#include "platform/key_state.h"
#include "platform/sound.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

// Each pixel packs y from bit 16, x into bits 8 to 15 and 7 in the low byte, so each pixel of a
// small image differs; x=1, y=2 gives 0x020107.
Bitmap Gradient(int width, int height) {
  Bitmap b{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.pixels.push_back(static_cast<uint32_t>(y << 16 | x << 8 | 7));
  return b;
}

// The widths run from 1 to 5 and on to 13, so rows of many different byte lengths pass through the
// encoder and decoder.
TEST(BitmapTest, EncodesAndDecodesEveryRowWidth) {
  for (int width : {1, 2, 3, 4, 5, 13}) {
    const Bitmap b = Gradient(width, 3);
    const auto back = DecodeBmp(EncodeBmp(b));
    ASSERT_TRUE(back) << width;
    EXPECT_EQ(*back, b) << width;
  }
}

TEST(BitmapTest, ReadsTopDownAndRefusesWhatItCannotShow) {
  std::string top_down = EncodeBmp(Gradient(2, 2));
  // Negative height: rows stored from the top, so the image turns over.
  const int32_t minus_two = -2;
  // Offset 22 is the height field of the BMP info header, which follows the 14-byte file header.
  top_down.replace(22, 4, reinterpret_cast<const char*>(&minus_two), 4);
  const auto turned = DecodeBmp(top_down);
  ASSERT_TRUE(turned);
  // With rows read from the top, the first decoded pixel is the first pixel of row y=1, which is
  // index 2 of the 2 by 2 image.
  EXPECT_EQ(turned->pixels[0], Gradient(2, 2).pixels[2]);

  const std::string good = EncodeBmp(Gradient(4, 4));
  // Each bad input is a copy of a valid 4 by 4 file with bytes overwritten at one offset of the
  // header.
  auto with = [&good](size_t at, std::string bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // Offsets follow the BMP header layout: 0 is the signature, 18 the width, 28 the bits per pixel
  // and 30 the compression.
  const std::pair<const char*, std::string> bad[] = {
      {"not a bitmap", with(0, "XX")},
      {"cut short", good.substr(0, good.size() - 1)},
      {"8 bits", with(28, std::string("\x08\x00", 2))},
      {"compressed", with(30, std::string("\x01\x00\x00\x00", 4))},
      {"zero width", with(18, std::string(4, '\0'))},
      {"enormous", with(18, std::string("\xFF\xFF\x00\x00", 4))},
      {"empty", ""},
  };
  for (const auto& [name, bytes] : bad) EXPECT_FALSE(DecodeBmp(bytes)) << name;
}

TEST(KeyStateTest, HeldKeysShowInTheHighBit) {
  // Each SetKeysHeld call replaces the whole set of held keys, so the empty set releases Shift as
  // well.
  SetKeysHeld({kVkShift});
  EXPECT_NE(GetKeyState(kVkShift) & 0x8000, 0);
  // A key that is not held reports 0 in full, not only a clear high bit.
  EXPECT_EQ(GetKeyState(kVkControl), 0);
  SetKeysHeld({kVkControl, kVkShift});
  EXPECT_NE(GetKeyState(kVkControl) & 0x8000, 0);
  SetKeysHeld({});
  EXPECT_EQ(GetKeyState(kVkShift), 0);
}

TEST(SoundTest, BeepsAreRecordedInThePrefix) {
  testing::TempPrefix prefix;
  // Each beep becomes one line holding its type as eight upper-case hex digits, in call order.
  EXPECT_TRUE(MessageBeep(0x20));
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  EXPECT_EQ(testing::ReadHostFile(SoundRecordPath()),
            "MessageBeep 0x00000020\nMessageBeep 0xFFFFFFFF\n");
}

}  // namespace
}  // namespace kst::platform
