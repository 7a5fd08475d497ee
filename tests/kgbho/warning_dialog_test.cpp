// The warning before a listed website: its texts per web type, translated
// texts, the address beside the picture, and which answers let the visit go.
#include <gtest/gtest.h>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "kgbho/warning_dialog.h"
#include "platform/bitmap.h"
#include "tests/support/temp_prefix.h"
#include "ui/message_box.h"

namespace kst::kgbho {
namespace {

using platform::RegRoot;
namespace setting = core::setting;

// Before each test, SetUp stores an install folder and a language id of "0" among the machine
// settings. The tests then vary only per-user translations, the type, or a file in that folder.
class WarningDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TheAddressShowsOnlyWithThePicture writes its picture into this same folder through
    // prefix_.Host.
    core::WriteRegString(RegRoot::kLocalMachine, core::kSettingsKey, setting::kDir, "C:\\Kestrel");
    // With the id at "0", translations written for the current user are ignored;
    // ALoadedLanguageReplacesTheTextsItHas depends on this before it stores 1031.
    core::WriteRegString(RegRoot::kLocalMachine, core::kSettingsKey, setting::kLangId, "0");
  }
  static std::string Item(const ui::DialogRequest& r, int id) {
    for (const ui::DialogItem& item : r.items)
      if (item.id == id) return item.text;
    return "<none>";
  }
  ::kst::testing::TempPrefix prefix_;
};

TEST_F(WarningDialogTest, TheWarningLineFollowsTheWebType) {
  struct Case {
    int32_t type;
    const char* line;
    bool topmost;
  };
  // Types 1 to 4 each have their own line and a topmost box. For -1 and 9 the line is empty and
  // MB_TOPMOST is not set, yet every other item is still expected.
  const Case cases[] = {
      {1, "Warning! This is a Fraudulent Website!", true},
      {2, "Warning!  This is an Insecure Website!", true},
      {3, "Warning! This is a Dangerous Website!", true},
      {4, "Warning! This may be an Insecure Website!", true},
      {-1, "", false},
      {9, "", false},
  };
  for (const Case& c : cases) {
    const ui::DialogRequest r = WarningDialogRequest("http://x.example/", c.type);
    EXPECT_EQ(r.dialog, "102");
    EXPECT_EQ(r.caption, "Kestrel  -  Warning!");
    EXPECT_EQ(Item(r, kWarningLineId), c.line) << c.type;
    // Only the one bit is tested, so other flag bits may be set freely.
    EXPECT_EQ((r.flags & ui::MB_TOPMOST) != 0, c.topmost) << c.type;
    EXPECT_EQ(Item(r, kProblemsTextId), "Visiting this Website may cause security problems.");
    EXPECT_EQ(Item(r, kYouWantToId), "You want to:");
    const auto radios = r.ItemsOf(ui::ItemKind::kRadio);
    // ASSERT rather than EXPECT, since radios[1] below would be read past the end if fewer came
    // back.
    ASSERT_EQ(radios.size(), 2u);
    EXPECT_EQ(radios[0]->id, kProtectRadioId);
    // The protecting choice is preselected, so pressing OK without touching the radios keeps the
    // visit blocked (see OnlyOkWithTheRiskChosenContinues).
    EXPECT_TRUE(radios[0]->checked);
    EXPECT_EQ(radios[0]->text, "Protect computer by canceling the visit.");
    EXPECT_EQ(radios[1]->text, "Take the risk to continue the visit.");
    EXPECT_EQ(r.ButtonLabels(), (std::vector<std::string>{"OK", "Cancel"}));
  }
}

// Translations sit among the current user's settings and take effect only after a language id
// other than "0" is stored.
TEST_F(WarningDialogTest, ALoadedLanguageReplacesTheTextsItHas) {
  core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, setting::kBhoTitle, "Warnung");
  core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, setting::kBhoWarning3, "Gefahr!");
  core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, setting::kBhoRadio2, "Weiter");
  // The OK button's translation is empty; the language check below expects the built-in label to
  // survive it.
  core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, setting::kBhoOk, "");
  // No language: the built-in texts.
  EXPECT_EQ(WarningDialogRequest("http://x/", 3).caption, "Kestrel  -  Warning!");

  core::WriteRegString(RegRoot::kLocalMachine, core::kSettingsKey, setting::kLangId, "1031");
  const ui::DialogRequest r = WarningDialogRequest("http://x/", 3);
  EXPECT_EQ(r.caption, "Warnung");
  EXPECT_EQ(Item(r, kWarningLineId), "Gefahr!");
  EXPECT_EQ(r.ItemsOf(ui::ItemKind::kRadio)[1]->text, "Weiter");
  // No translation was written for the first radio, so its built-in text stays.
  EXPECT_EQ(r.ItemsOf(ui::ItemKind::kRadio)[0]->text, "Protect computer by canceling the visit.");
  EXPECT_EQ(r.ButtonLabels()[0], "OK") << "an empty translation keeps the built-in text";
  // An unknown type keeps every built-in text.
  EXPECT_EQ(WarningDialogRequest("http://x/", 7).caption, "Kestrel  -  Warning!");
}

TEST_F(WarningDialogTest, TheAddressShowsOnlyWithThePicture) {
  // Before the picture file exists, the request has no address frame item at all.
  EXPECT_EQ(Item(WarningDialogRequest("http://x.example/a", 1), kAddressFrameId), "<none>");
  // A 2x2 bitmap named tlb_23.bmp in the install folder from SetUp is enough for the full address
  // to appear.
  prefix_.WriteHostFile(prefix_.Host("C:\\Kestrel") + "/tlb_23.bmp",
                        platform::EncodeBmp(platform::Bitmap{2, 2, {0, 0, 0, 0}}));
  EXPECT_EQ(Item(WarningDialogRequest("http://x.example/a", 1), kAddressFrameId),
            "http://x.example/a");
}

TEST_F(WarningDialogTest, OnlyOkWithTheRiskChosenContinues) {
  // One request serves every case; only the dialog result changes.
  const ui::DialogRequest r = WarningDialogRequest("http://x/", 1);
  struct Case {
    int button;
    int radio;
    bool goes_on;
  };
  // Only IDOK together with radio 1, the risk choice, lets the visit go. Radio 0, no radio (-1)
  // and Cancel all block it.
  const Case cases[] = {
      {ui::IDOK, 1, true},       {ui::IDOK, 0, false},  {ui::IDOK, -1, false},
      {ui::IDCANCEL, 1, false},  {ui::IDCANCEL, -1, false},
  };
  for (const Case& c : cases) {
    ui::DialogResult result;
    result.button = c.button;
    result.radio = c.radio;
    EXPECT_EQ(ChoseToContinue(r, result), c.goes_on) << c.button << " " << c.radio;
  }
}

}  // namespace
}  // namespace kst::kgbho
