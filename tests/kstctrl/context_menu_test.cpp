// The "Kestrel" submenu: what it shows for each kind of selection, its
// captions, and the hand-off values its commands write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/log.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "kstctrl/context_menu.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/key_state.h"
#include "tests/support/temp_prefix.h"

namespace kst::kstctrl {
namespace {

using namespace platform;
using core::kSettingsKey;

// Base id passed to QueryContextMenu; submenu item ids are reported as offsets from it.
constexpr uint32_t kFirstId = 100;

class ContextMenuTest : public ::testing::Test {
 protected:
  // The selection material: plain files, a .vxf whose bytes are not vxf, a .bin with a VXF header,
  // a long name that has a distinct short form, and a folder.
  void SetUp() override {
    Make("C:\\Work\\a.txt", "plain");
    Make("C:\\Work\\b.txt", "plain");
    Make("C:\\Work\\c.txt", "plain");
    Make("C:\\Work\\report.vxf", "not a vxf at all");
    // The explicit length of 8 keeps the embedded zero byte, which a plain C string would cut off.
    Make("C:\\Work\\sealed.bin", std::string("VXF\0rest", 8));
    Make("C:\\Work\\Long File Name.txt", "plain");
    std::filesystem::create_directories(prefix_.Host("C:\\Work\\Folder"));
    // A fixed fake clock makes the "atime" stamps predictable; TearDown puts the global clock and
    // held keys back because both are process-wide.
    SetClock(&clock_);
    clock_.SetNowMs(1'700'000'000'000);
  }
  void TearDown() override {
    SetClock(nullptr);
    SetKeysHeld({});
  }
  void Make(const std::string& path, const std::string& bytes) {
    prefix_.WriteHostFile(prefix_.Host(path), bytes);
  }

  // Initialize receives the selection as a file-list data object, and every test requires it to
  // succeed.
  ComPtr<ContextMenu> Selected(const std::vector<std::string>& paths) {
    auto menu = MakeCom<ContextMenu>();
    ComPtr<IDataObject> data = MakeFileListDataObject(paths);
    EXPECT_EQ(menu->Initialize(nullptr, data.get(), nullptr), kSOk);
    return menu;
  }

  // "title: caption=offset, ..." of the submenu, after checking its frame.
  std::string MenuOf(const std::vector<std::string>& paths) {
    auto handler = Selected(paths);
    MenuHandle menu = CreatePopupMenu();
    AppendMenu(menu, kMfString, 1, "&Open");
    // The host menu holds one "Open" item; inserting at position 1 must add a separator, the popup
    // and another separator, giving four items. The result is SuccessCode(6) for every selection,
    // even when fewer commands are shown.
    EXPECT_EQ(handler->QueryContextMenu(menu, 1, kFirstId, kFirstId + 100, kCmfNormal),
              SuccessCode(6));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    MenuItemInfo before, popup, after;
    GetMenuItem(menu, 1, &before);
    GetMenuItem(menu, 2, &popup);
    GetMenuItem(menu, 3, &after);
    EXPECT_TRUE(before.flags & kMfSeparator);
    EXPECT_TRUE(after.flags & kMfSeparator);
    EXPECT_TRUE(popup.flags & kMfPopup);
    std::string out = popup.text + ":";
    for (int i = 0; i < GetMenuItemCount(popup.popup); ++i) {
      MenuItemInfo item;
      GetMenuItem(popup.popup, static_cast<uint32_t>(i), &item);
      // Every submenu item must carry a bitmap.
      EXPECT_NE(item.bitmap, nullptr) << item.text;
      // Offsets are fixed per command rather than by position, so gaps appear: offset 2 is never
      // used and Decrypt, offset 1, is listed last.
      out += (i ? "," : "") + item.text + "=" + std::to_string(item.id - kFirstId);
    }
    DestroyMenu(menu);
    return out;
  }

  void Invoke(ContextMenu& handler, uintptr_t verb, HResult expected = kSOk) {
    InvokeCommandInfo info;
    // A command offset travels in the pointer itself, as the shell passes numeric verbs; a real
    // string pointer is a verb given by name.
    info.verb = reinterpret_cast<const char*>(verb);
    EXPECT_EQ(handler.InvokeCommand(&info), expected);
  }

  // An absent value reads as empty, which the tests use to show nothing was written.
  std::string Value(const char* name) {
    return core::ReadRegString(RegRoot::kCurrentUser, kSettingsKey, name);
  }

  testing::TempPrefix prefix_;
  FakeClock clock_;
};

TEST_F(ContextMenuTest, CommandsFollowTheSelection) {
  const std::string file = "Kestrel: &Scan with Kestrel=3, &Encrypt As *.exe=4, Securely &Delete=5";
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::string menu;
  };
  // Decrypt is added when the first selected item is a folder or a .vxf by name or by content; the
  // first item decides, so a.txt followed by report.vxf gets none. A drive root gets only Scan.
  const Case cases[] = {
      {"a file", {"C:\\Work\\a.txt"}, file},
      {"a folder", {"C:\\Work\\Folder"}, file + ", &Decrypt with Secure Folder=1"},
      {"several items, plain file first", {"C:\\Work\\a.txt", "C:\\Work\\report.vxf"}, file},
      {"several items, folder first", {"C:\\Work\\Folder", "C:\\Work\\a.txt"},
       file + ", &Decrypt with Secure Folder=1"},
      {".vxf by name, whatever its content", {"C:\\Work\\report.vxf"},
       file + ", &Decrypt with Secure Folder=1"},
      {".vxf by content", {"C:\\Work\\sealed.bin"}, file + ", &Decrypt with Secure Folder=1"},
      {"a drive root", {"C:\\"}, "Kestrel: &Scan with Kestrel=3"},
  };
  // Each default caption begins with a space, which stands after ":" and ",".
  for (const Case& c : cases) EXPECT_EQ(MenuOf(c.paths), c.menu) << c.name;
}

TEST_F(ContextMenuTest, TranslatedCaptionsReplaceTheDefaultsUnlessEmpty) {
  // kCtrlMenu1 replaces the submenu title and kCtrlMenu3 and kCtrlMenu5 the captions; the empty
  // kCtrlMenu4 leaves the default. The title needs no leading space since ":" follows it.
  core::WriteRegString(RegRoot::kCurrentUser, kSettingsKey, core::setting::kCtrlMenu1, "Turmfalke");
  core::WriteRegString(RegRoot::kCurrentUser, kSettingsKey, core::setting::kCtrlMenu3, " &Prüfen");
  core::WriteRegString(RegRoot::kCurrentUser, kSettingsKey, core::setting::kCtrlMenu4, "");
  core::WriteRegString(RegRoot::kCurrentUser, kSettingsKey, core::setting::kCtrlMenu5, " &Löschen");
  EXPECT_EQ(MenuOf({"C:\\Work\\a.txt"}),
            "Turmfalke: &Prüfen=3, &Encrypt As *.exe=4, &Löschen=5");
}

TEST_F(ContextMenuTest, EachCommandWritesItsValueAndStampsTheTime) {
  struct Case {
    unsigned offset;
    const char* value;
  };
  // Each command offset writes its own value name; offset 2 has none.
  const Case cases[] = {{1, "denline"}, {3, "scanline"}, {4, "exeline"}, {5, "delline"}};
  for (const Case& c : cases) {
    // A fresh handler per case; the three paths are joined with "|" in selection order.
    auto handler = Selected({"C:\\Work\\a.txt", "C:\\Work\\b.txt", "C:\\Work\\c.txt"});
    // Advancing the clock makes each case's stamp differ from the one before.
    clock_.AdvanceMs(1000);
    Invoke(*handler, c.offset);
    EXPECT_EQ(core::TakeRegString(c.value), "C:\\Work\\a.txt|C:\\Work\\b.txt|C:\\Work\\c.txt")
        << c.value;
    uint32_t atime = 0;
    ASSERT_TRUE(core::ReadRegDword(RegRoot::kCurrentUser, kSettingsKey, "atime", &atime));
    // The stamp equals the clock's Now() cut to 32 bits.
    EXPECT_EQ(atime, static_cast<uint32_t>(clock_.Now())) << c.value;
  }
  // Offsets without a command, and verbs given by name, do nothing.
  auto handler = Selected({"C:\\Work\\a.txt"});
  // Deleting "atime" first lets the checks below detect any new stamp.
  RegDeleteValue(RegKey(RegRoot::kCurrentUser, kSettingsKey, kKeyAllAccess), "atime");
  // 0, 2 and 6 have no command; 0x10005 has bits above the low word and must not be taken for
  // offset 5.
  for (uintptr_t verb : {uintptr_t{0}, uintptr_t{2}, uintptr_t{6}, uintptr_t{0x10005}}) {
    Invoke(*handler, verb);
  }
  // A named verb, even one that sounds like a command, is ignored.
  Invoke(*handler, reinterpret_cast<uintptr_t>("delete"));
  for (const char* value : {"denline", "scanline", "exeline", "delline", "atime"})
    EXPECT_EQ(Value(value), "") << value;
}

TEST_F(ContextMenuTest, ModifierKeysChangeThePathForm) {
  std::string short_name;
  // The premise: the long name has a short form that differs from it.
  ASSERT_TRUE(GetShortPathName("C:\\Work\\Long File Name.txt", &short_name));
  ASSERT_NE(short_name, "C:\\Work\\Long File Name.txt");
  std::string doubled_short;
  // Builds the short form with every backslash doubled, as Ctrl produces.
  for (char c : short_name) doubled_short += c == '\\' ? std::string("\\\\") : std::string(1, c);
  struct Case {
    const char* name;
    std::initializer_list<int> keys;
    std::string expected;
  };
  // Ctrl doubles each backslash, Shift turns names into short forms, and the folder always gets a
  // trailing backslash.
  const Case cases[] = {
      {"none", {}, "C:\\Work\\Long File Name.txt|C:\\Work\\Folder\\"},
      {"ctrl", {kVkControl}, "C:\\\\Work\\\\Long File Name.txt|C:\\\\Work\\\\Folder\\\\"},
      // A name that is already 8.3 is its own short form.
      {"shift", {kVkShift}, short_name + "|C:\\Work\\Folder\\"},
      {"both", {kVkShift, kVkControl}, doubled_short + "|C:\\\\Work\\\\Folder\\\\"},
  };
  for (const Case& c : cases) {
    SetKeysHeld(c.keys);
    auto handler = Selected({"C:\\Work\\Long File Name.txt", "C:\\Work\\Folder"});
    // Offset 3 is Scan, which writes "scanline".
    Invoke(*handler, 3);
    EXPECT_EQ(core::TakeRegString("scanline"), c.expected) << c.name;
  }
}

// The first request is never taken, so the second replaces it instead of being appended.
TEST_F(ContextMenuTest, ASecondChoiceOverwritesARequestNotYetTaken) {
  Invoke(*Selected({"C:\\Work\\a.txt"}), 5);
  Invoke(*Selected({"C:\\Work\\b.txt"}), 5);
  EXPECT_EQ(Value("delline"), "C:\\Work\\b.txt");
}

TEST_F(ContextMenuTest, RefusesWhatCannotBeHandedOff) {
  // Windows refuses "|" in names; a host file may still have one.
  prefix_.WriteHostFile(prefix_.Host("C:\\Work") + "/x|y.txt", "pipe");
  std::filesystem::create_directories(prefix_.Host("C:\\Work\\" + std::string(200, 'd')));
  // 8 + 200 + 1 + 100 gives 309 characters, past the 259 the handler accepts; only the folder
  // exists, not the file.
  const std::string too_long = "C:\\Work\\" + std::string(200, 'd') + "\\" + std::string(100, 'f');
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    const char* log;
  };
  const Case cases[] = {
      {"a name with |", {"C:\\Work\\a.txt", "C:\\Work\\x|y.txt"}, "Can't hand off[C:\\Work\\x|y.txt]"},
      {"a path cut by the shell's buffer", {"C:\\Work\\a.txt", too_long}, "longer than 259"},
  };
  for (const Case& c : cases) {
    // Removing the log first makes the search see only this case's message.
    std::filesystem::remove(prefix_.Host(core::LogFilePath()));
    auto handler = Selected(c.paths);
    // One bad path fails the whole command: not even a.txt is written, and no stamp is set.
    Invoke(*handler, 5, kEFail);
    EXPECT_EQ(Value("delline"), "") << c.name;
    EXPECT_EQ(Value("atime"), "") << c.name;
    EXPECT_NE(testing::ReadHostFile(prefix_.Host(core::LogFilePath())).find(c.log), std::string::npos)
        << c.name;
  }
}

TEST_F(ContextMenuTest, InitializeNeedsAFileList) {
  auto handler = MakeCom<ContextMenu>();
  EXPECT_EQ(handler->Initialize(nullptr, nullptr, nullptr), kEFail);
  ComPtr<IDataObject> empty = MakeFileListDataObject({});
  // A null data object and an empty file list are both refused.
  EXPECT_EQ(handler->Initialize(nullptr, empty.get(), nullptr), kEFail);
  // Nothing selected: the command has nothing to hand over.
  Invoke(*handler, 5);
  EXPECT_EQ(Value("delline"), "");
}

}  // namespace
}  // namespace kst::kstctrl
