/*
 * Tests ReadSkinButtons, which reads a panel's image buttons from an ini file. A count section
 * gives btnnums, and numbered sections give id, on and off bitmap names, x, y and an optional tip.
 * Read writes the ini to C:\kst_para.ini under the prefix and reads it back for one panel. Broken
 * sections are skipped one by one rather than failing the whole file.
 */
#include "ui/skin_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_prefix.h"

namespace kst::ui {
namespace {

class SkinLayoutTest : public ::testing::Test {
 protected:
  std::vector<SkinButtonSpec> Read(const std::string& ini, SkinPanel panel = SkinPanel::kTools) {
    prefix_.WriteHostFile(prefix_.Host("C:\\kst_para.ini"), ini);
    return ReadSkinButtons("C:\\kst_para.ini", panel);
  }
  static std::string Button(int index, const std::string& body) {
    return "[btntools" + std::to_string(index) + "]\n" + body + "\n";
  }
  testing::TempPrefix prefix_;
};

// The only good section with x=22, so a test can tell it from a broken one.
constexpr char kGood[] = "id=32777\non=a_on\noff=a_off\nxx=22\nyy=62\ntip=Delete for good";

TEST_F(SkinLayoutTest, ReadsEachButtonOfThePanel) {
  const auto buttons = Read("[btntool]\nbtnnums=1\n" + Button(0, kGood) +
                            Button(1, "id=32776\non=b_on\noff=b_off\nxx=212\nyy=62"));
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0], (SkinButtonSpec{32777, "a_on", "a_off", 22, 62, "Delete for good"}));
  EXPECT_EQ(buttons[1].tip, "");
  // Each panel has sections of its own.
  EXPECT_TRUE(Read("[btntool]\nbtnnums=1\n" + Button(0, kGood), SkinPanel::kScan).empty());
}

// btnnums is the highest section index, so n reads sections 0 to n: 19 reads 20 sections, while 20
// would need 21 and gives none. Negative or overflowing counts also give none.
TEST_F(SkinLayoutTest, CountSectionDecidesWhichSectionsAreRead) {
  const std::string two = Button(0, kGood) + Button(1, kGood);
  const struct {
    const char* count;
    size_t buttons;
  } cases[] = {
      {"", 1},                       // no count: btnnums 0 reads section 0
      {"[btntool]\nbtnnums=0\n", 1},
      {"[btntool]\nbtnnums=1\n", 2},
      {"[btntool]\nbtnnums=5\n", 2},  // missing sections are no buttons
      {"[btntool]\nbtnnums=19\n", 2},
      {"[btntool]\nbtnnums=20\n", 0},  // no room for them all: none
      {"[btntool]\nbtnnums=-1\n", 0},
      {"[btntool]\nbtnnums=99999999999\n", 0},
  };
  // const char* + std::string builds the file: the count section first, then two good buttons.
  for (const auto& c : cases) EXPECT_EQ(Read(c.count + two).size(), c.buttons) << c.count;
}

TEST_F(SkinLayoutTest, BrokenButtonsAreLeftOut) {
  const char* broken[] = {
      "on=a_on\noff=a_off\nxx=1\nyy=1",                    // no id
      "id=0\non=a_on\noff=a_off\nxx=1\nyy=1",              // id 0
      "id=-7\non=a_on\noff=a_off\nxx=1\nyy=1",
      "id=32777\noff=a_off\nxx=1\nyy=1",                   // no "on"
      "id=32777\non=a_on\noff=\nxx=1\nyy=1",               // empty "off"
      "id=32777\non=a_on\noff=a_off\nxx=-5\nyy=1",         // off the panel
      "id=32777\non=a_on\noff=a_off\nxx=1\nyy=99999999999",
      "id=32777\non=a_on\noff=a_off\nxx=5000\nyy=1",
      "id=32777\non=..\\..\\evil\noff=a_off\nxx=1\nyy=1",  // a name that leaves the folder
      "id=32777\non=a_on\noff=c:\\evil\nxx=1\nyy=1",
  };
  // id must be positive, on and off must be non-empty names that stay inside the image folder, and
  // x and y must lie on the panel.
  for (const char* body : broken) {
    const auto buttons = Read("[btntool]\nbtnnums=1\n" + Button(0, body) + Button(1, kGood));
    ASSERT_EQ(buttons.size(), 1u) << body;
    EXPECT_EQ(buttons[0].x, 22) << body;
  }
}

TEST_F(SkinLayoutTest, MissingFileMeansNoButtons) {
  EXPECT_TRUE(ReadSkinButtons("C:\\no\\kst_para.ini", SkinPanel::kMain).empty());
}

}  // namespace
}  // namespace kst::ui
