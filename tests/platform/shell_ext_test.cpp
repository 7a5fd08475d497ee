// The selection a shell hands to extensions (file lists), and the menus they
// fill.
#include <gtest/gtest.h>

#include <string>

#include "platform/menu.h"
#include "platform/shell_ext.h"

namespace kst::platform {
namespace {

// Checks both query modes. With a null buffer the call returns either the entry count or one
// path's full byte length. With a buffer it returns the number of bytes copied, which the loop
// uses as the string length.
TEST(DropFilesTest, CountsLengthsAndCutsAtTheBuffer) {
  // At 3 + 300 = 303 bytes, this path is longer than the 260-byte buffer below, so the copy of it
  // must be cut.
  const std::string long_path = "C:\\" + std::string(300, 'a');
  // "é" is two bytes; a cut between them would leave broken text.
  const std::string accented = "C:\\caf\xC3\xA9";
  void* drop = MakeDropFiles({"C:\\a.txt", "C:\\Folder\\", long_path, accented});
  ASSERT_NE(drop, nullptr);
  // Passing kDragQueryCount as the index asks for the number of entries rather than a path.
  EXPECT_EQ(DragQueryFile(drop, kDragQueryCount, nullptr, 0), 4u);
  EXPECT_EQ(DragQueryFile(drop, 2, nullptr, 0), long_path.size());
  char buffer[260];
  struct Case {
    uint32_t index;
    uint32_t size;
    std::string expected;
  };
  // A size of 260 gives at most 259 path bytes, as the long path's expected value shows. For entry
  // 3 with size 8, seven bytes would fit, but that would split "é" after its first byte, so only
  // the 6 bytes "C:\caf" come back. Index 4 is past the last entry and yields no bytes.
  const Case cases[] = {
      {0, 260, "C:\\a.txt"},
      {1, 260, "C:\\Folder\\"},
      {2, 260, long_path.substr(0, 259)},
      {3, 260, accented},
      {3, 8, "C:\\caf"},
      {4, 260, ""},
  };
  for (const Case& c : cases) {
    const uint32_t copied = DragQueryFile(drop, c.index, buffer, c.size);
    EXPECT_EQ(std::string(buffer, copied), c.expected) << c.index << " into " << c.size;
  }
  // Releases the block made by MakeDropFiles; drop must not be used after this.
  FreeDropFiles(drop);
}

// The file-list data object answers only the kCfHdrop format and refuses other formats with
// kDvEFormatEtc. An empty list still gives a valid block whose count is 0.
TEST(DropFilesTest, DataObjectGivesOnlyFileLists) {
  ComPtr<IDataObject> data = MakeFileListDataObject({"C:\\x", "C:\\y"});
  StgMedium medium;
  FormatEtc text_format;
  text_format.format = 1;  // CF_TEXT
  EXPECT_EQ(data->GetData(text_format, &medium), kDvEFormatEtc);
  FormatEtc drop_format;
  drop_format.format = kCfHdrop;
  ASSERT_EQ(data->GetData(drop_format, &medium), kSOk);
  EXPECT_EQ(DragQueryFile(medium.global, kDragQueryCount, nullptr, 0), 2u);
  // Releasing frees the block and nulls medium.global, so the same medium can be reused for the
  // empty-list request below.
  ReleaseStgMedium(&medium);
  EXPECT_EQ(medium.global, nullptr);

  ComPtr<IDataObject> empty = MakeFileListDataObject({});
  ASSERT_EQ(empty->GetData(drop_format, &medium), kSOk);
  EXPECT_EQ(DragQueryFile(medium.global, kDragQueryCount, nullptr, 0), 0u);
  ReleaseStgMedium(&medium);
}

// Flattens a menu so one string can compare its whole tree. Separators become "-;", popups recurse
// inside braces, and plain items print text=id, with "*" when a bitmap is set.
std::string Describe(MenuHandle menu) {
  std::string out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    MenuItemInfo item;
    GetMenuItem(menu, static_cast<uint32_t>(i), &item);
    if (item.flags & kMfSeparator) {
      out += "-;";
    } else if (item.flags & kMfPopup) {
      out += item.text + "{" + Describe(item.popup) + "};";
    } else {
      out += item.text + "=" + std::to_string(item.id) + (item.bitmap ? "*" : "") + ";";
    }
  }
  return out;
}

// Position 99 is past the end and appends, while kMfByCommand inserts before the item with that id
// and fails when no item has it. The expected string follows the steps: the separator goes to
// position 0, which pushes Open to 1. Sub then takes position 1, so Open moves to 2 and gets the
// bitmap set by position. The separator's text is not shown, and a popup cannot be inserted into
// itself.
TEST(MenuTest, InsertsByPositionAndByCommand) {
  MenuHandle menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(menu, kMfString, 10, "Open"));
  ASSERT_TRUE(InsertMenu(menu, 99, kMfByPosition | kMfString, 11, "Last"));
  ASSERT_TRUE(InsertMenu(menu, 0, kMfByPosition | kMfSeparator, 0, "ignored"));
  ASSERT_TRUE(InsertMenu(menu, 11, kMfByCommand | kMfString, 12, "Before last"));
  EXPECT_FALSE(InsertMenu(menu, 77, kMfByCommand | kMfString, 13, "No such command"));

  MenuHandle popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(popup, kMfString, 20, "Inner"));
  ASSERT_TRUE(InsertMenu(menu, 1, kMfByPosition | kMfPopup, reinterpret_cast<uintptr_t>(popup),
                         "Sub"));
  EXPECT_FALSE(InsertMenu(menu, 0, kMfByPosition | kMfPopup, reinterpret_cast<uintptr_t>(menu),
                          "Itself"));
  const Bitmap picture{1, 1, {0xFF0000}};
  EXPECT_TRUE(SetMenuItemBitmaps(popup, 20, kMfByCommand, &picture, &picture));
  EXPECT_TRUE(SetMenuItemBitmaps(menu, 2, kMfByPosition, &picture, nullptr));
  EXPECT_FALSE(SetMenuItemBitmaps(menu, 9, kMfByPosition, &picture, nullptr));

  EXPECT_EQ(Describe(menu), "-;Sub{Inner=20*;};Open=10*;Before last=12;Last=11;");
  EXPECT_TRUE(DestroyMenu(menu));
  // A null handle gives -1, not a count.
  EXPECT_EQ(GetMenuItemCount(nullptr), -1);
}

// Single ampersands are dropped, "&&" becomes one "&", and outer spaces are trimmed; a lone or
// trailing "&" leaves nothing.
TEST(MenuTest, ShownTextDropsAccessMarksAndOuterBlanks) {
  const std::pair<const char*, const char*> cases[] = {
      {" &Scan with Kestrel", "Scan with Kestrel"}, {" Securely &Delete", "Securely Delete"},
      {"Fish && &Chips ", "Fish & Chips"},          {"&", ""},
      {"   ", ""},                                   {"Trailing&", "Trailing"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(ShownMenuText(text), shown) << text;
}

}  // namespace
}  // namespace kst::platform
