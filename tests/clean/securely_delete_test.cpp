/*
 * Drives SecurelyDelete end to end: its two confirmation dialogs, the system-file warning before
 * them, the overwrite-then-delete of files and folders, and the stop with a sharing-violation
 * warning at the first path that survives. Every consenting run needs answers queued in view_
 * before the call. The first dialog takes OK with radio choice 1, and the second takes OK. When a
 * system-file warning appears, it comes first and takes its own answer, so that answer must be
 * queued ahead of Consent. Dialog names, captions and joined texts are compared exactly, and
 * witnesses prove that files were blanked and not just unlinked.
 */
#include "clean/securely_delete.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "clean/folder_tree.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "tests/clean/clean_fixture.h"
#include "ui/message_box.h"

namespace kst::clean {
namespace {

class SecurelyDeleteTest : public testing::CleanFixture {
 protected:
  // Answers both confirmations with consent.
  void Consent() { view_.Then(ui::IDOK, 1).Then(ui::IDOK); }
  // Holds the file open without letting anyone delete it (or, with
  // `share`, lets others do what it names).
  std::unique_ptr<platform::File> Hold(const std::string& path,
                                       uint32_t share = platform::kShareRead) {
    // The default kShareRead lets others read, but neither write nor delete, while the handle is
    // alive.
    auto file = platform::File::Open(path, platform::kGenericRead, share,
                                     platform::Disposition::kOpenExisting);
    // EXPECT rather than ASSERT, because the helper must return a value. A null handle is reported
    // and passed back to the caller.
    EXPECT_NE(file, nullptr) << path;
    return file;
  }
};

TEST_F(SecurelyDeleteTest, AsksTwiceWithTheDialogsForOneOrSeveralPaths) {
  Write("C:\\d\\one.txt", "1");
  Consent();
  EXPECT_TRUE(SecurelyDelete({"C:\\d\\one.txt"}, 0));
  // A single path uses dialogs 1152 and 1153, and both name the path.
  EXPECT_EQ(view_.DialogNames(), (std::vector<std::string>{"1152", "1153"}));
  EXPECT_EQ(view_.shown[0].caption, "Question");
  EXPECT_EQ(view_.shown[0].JoinedText(),
            "Do you want to Securely Delete the following file/folder?\n\nC:\\d\\one.txt");
  EXPECT_NE(view_.shown[1].JoinedText().find("C:\\d\\one.txt"), std::string::npos);
  EXPECT_FALSE(Exists("C:\\d\\one.txt"));

  view_.shown.clear();
  Write("C:\\d\\a.txt", "a");
  Write("C:\\d\\b.txt", "b");
  Consent();
  EXPECT_TRUE(SecurelyDelete({"C:\\d\\a.txt", "C:\\d\\b.txt"}, 0));
  // Several paths use 1151 and 1150, which show a count instead of names; here the count is 2 in
  // both texts.
  EXPECT_EQ(view_.DialogNames(), (std::vector<std::string>{"1151", "1150"}));
  EXPECT_EQ(view_.shown[0].JoinedText(),
            "Do you want to Securely Delete the selected 2 files/folders?");
  EXPECT_EQ(view_.shown[1].JoinedText(),
            "After using \"Securely Delete\", the selected 2 files/folders will be irrecoverably "
            "deleted.\nDo you really confirm to Securely Delete the selected 2 files/folders?");
  EXPECT_FALSE(Exists("C:\\d\\a.txt"));
  EXPECT_FALSE(Exists("C:\\d\\b.txt"));
}

TEST_F(SecurelyDeleteTest, ATranslationWithOtherPlaceholdersShowsTheEnglishText) {
  // A string where the program passes a number; formatted as a text it
  // would read the number as an address.
  Write("C:\\lang.dll", "STRINGTABLE\nBEGIN\n57861 \"Die %s Dateien sicher l\xC3\xB6schen?\"\nEND\n");
  // Loading must succeed for the check to mean anything.
  ASSERT_TRUE(core::LoadLanguageLibrary("C:\\lang.dll"));
  Write("C:\\d\\a.txt", "a");
  Write("C:\\d\\b.txt", "b");
  Consent();
  EXPECT_TRUE(SecurelyDelete({"C:\\d\\a.txt", "C:\\d\\b.txt"}, 0));
  // Freed before the ASSERT below, so a failed check cannot return with the translation still
  // loaded for later tests.
  core::FreeLanguageLibrary();
  ASSERT_FALSE(view_.shown.empty());
  EXPECT_EQ(view_.shown[0].JoinedText(),
            "Do you want to Securely Delete the selected 2 files/folders?");
}

TEST_F(SecurelyDeleteTest, AnythingButConsentKeepsEverything) {
  struct Case {
    std::vector<testing::AnsweringView::Answer> answers;
  };
  const Case cases[] = {
      {{{ui::IDOK, 0}}},                  // OK with "No, I don't."
      {{{ui::IDOK, -1}}},                 // OK with the initial choice, which is "No"
      {{{ui::IDCANCEL, 1}}},              // Cancel with "Yes, I do."
      {{{ui::IDOK, 1}, {ui::IDCANCEL}}},  // "&No" in the second dialog
      {{}},                               // the dialog closed without an answer
  };
  Write("C:\\d\\a.txt", "a");
  Write("C:\\d\\b.txt", "b");
  // The same two files serve every case, and any answer short of full consent must leave both in
  // place.
  for (const Case& c : cases) {
    for (const auto& answer : c.answers) view_.Then(answer);
    EXPECT_FALSE(SecurelyDelete({"C:\\d\\a.txt", "C:\\d\\b.txt"}, 0));
    EXPECT_TRUE(Exists("C:\\d\\a.txt"));
    EXPECT_TRUE(Exists("C:\\d\\b.txt"));
  }
  // An empty list returns false too.
  EXPECT_FALSE(SecurelyDelete({}, 0));
}

TEST_F(SecurelyDeleteTest, SystemFilesAreWarnedAboutOnceFirst) {
  Write("C:\\d\\sys1.dat", "s");
  Write("C:\\d\\sys2.dat", "s");
  platform::SetFileAttributes("C:\\d\\sys1.dat", platform::kAttrSystem);
  platform::SetFileAttributes("C:\\d\\sys2.dat", platform::kAttrSystem);
  const std::vector<std::string> paths = {"C:\\d\\sys1.dat", "C:\\d\\sys2.dat"};

  // "No" to the warning ends the run at once, before either confirmation dialog appears.
  view_.Then(ui::IDNO);
  EXPECT_FALSE(SecurelyDelete(paths, 0));
  ASSERT_EQ(view_.shown.size(), 1u);
  const ui::DialogRequest& warning = view_.shown[0];
  EXPECT_EQ(warning.caption, "Warning!");
  EXPECT_EQ(warning.JoinedText(),
            "The selected file(s)/folder(s) may contain system file(s).\n\nAre you sure to "
            "Securely Delete them?");
  // The mask keeps only the type, default-button, icon and topmost bits, so the check is
  // Yes/No/Cancel with the second button as default, an exclamation icon and topmost.
  EXPECT_EQ(warning.flags & (ui::MB_TYPEMASK | ui::MB_DEFMASK | ui::MB_ICONMASK | ui::MB_TOPMOST),
            ui::MB_YESNOCANCEL | ui::MB_DEFBUTTON2 | ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
  EXPECT_TRUE(Exists("C:\\d\\sys1.dat"));

  view_.shown.clear();
  // "Yes" to the warning, then the two consents, gives three dialogs in that order.
  view_.Then(ui::IDYES);
  Consent();
  EXPECT_TRUE(SecurelyDelete(paths, 0));
  EXPECT_EQ(view_.DialogNames(), (std::vector<std::string>{"MessageBox", "1151", "1150"}));
  EXPECT_FALSE(Exists("C:\\d\\sys1.dat"));
}

TEST_F(SecurelyDeleteTest, StopsAtAFileHeldOpenAndLeavesTheRest) {
  Write("C:\\d\\first.txt", "1");
  Write("C:\\d\\second.txt", "2");
  Write("C:\\d\\third.txt", "3");
  auto held = Hold("C:\\d\\second.txt");
  Consent();
  // True still comes back though the run stopped early. The file before the held one is gone, and
  // third.txt is never reached.
  EXPECT_TRUE(SecurelyDelete({"C:\\d\\first.txt", "C:\\d\\second.txt", "C:\\d\\third.txt"}, 0));
  EXPECT_FALSE(Exists("C:\\d\\first.txt"));
  EXPECT_TRUE(Exists("C:\\d\\second.txt"));
  EXPECT_EQ(Read("C:\\d\\third.txt"), "3");
  ASSERT_EQ(view_.shown.size(), 3u);
  EXPECT_EQ(view_.shown[2].JoinedText(),
            "File Sharing Violation! \n\nThe following file cannot be deleted.\n\n"
            "C:\\d\\second.txt\n");
  EXPECT_EQ(view_.shown[2].caption, "Warning!");
}

TEST_F(SecurelyDeleteTest, StopsAtAFolderThatSurvives) {
  Write("C:\\f\\in.txt", "x");
  Write("C:\\after.txt", "3");
  auto held = Hold("C:\\f\\in.txt");
  Consent();
  // The held file keeps C:\f alive, so the run stops there and after.txt, listed later, is kept
  // too.
  EXPECT_TRUE(SecurelyDelete({"C:\\f", "C:\\after.txt"}, 0));
  EXPECT_TRUE(Exists("C:\\f"));
  EXPECT_TRUE(Exists("C:\\after.txt"));
  ASSERT_EQ(view_.shown.size(), 3u);
  EXPECT_EQ(view_.shown[2].JoinedText(),
            "File Sharing Violation! \n\nThe following folder cannot be deleted.\n\nC:\\f\n");
}

TEST_F(SecurelyDeleteTest, MissingPathsAreLoggedAndSkipped) {
  Write("C:\\d\\b.txt", "b");
  Consent();
  EXPECT_TRUE(SecurelyDelete({"C:\\d\\gone.txt", "C:\\d\\b.txt"}, 0));
  EXPECT_FALSE(Exists("C:\\d\\b.txt"));
  // The log line is matched exactly. The missing path gets no warning, and the run goes on to
  // b.txt.
  EXPECT_NE(testing::LogText().find("Error in KstAppDlg line:2593, file=C:\\d\\gone.txt"),
            std::string::npos)
      << testing::LogText();
  EXPECT_EQ(view_.shown.size(), 2u);  // no warning for a missing path
}

TEST_F(SecurelyDeleteTest, FolderFilesAreOverwrittenBeforeTheFolderGoes) {
  Write("C:\\f\\a.txt", "secret");
  Write("C:\\f\\sub\\b.txt", "more secret");
  const std::string a = Witness("C:\\f\\a.txt");
  const std::string b = Witness("C:\\f\\sub\\b.txt");
  Consent();
  // The trailing backslash is accepted. Each file, however short and at any depth, is blanked to
  // one full 1024-byte block before the folder goes.
  EXPECT_TRUE(SecurelyDelete({"C:\\f\\"}, 0));
  EXPECT_FALSE(Exists("C:\\f"));
  EXPECT_EQ(testing::ReadHostFile(a), std::string(1024, ' '));
  EXPECT_EQ(testing::ReadHostFile(b), std::string(1024, ' '));
}

TEST_F(SecurelyDeleteTest, ReadOnlyFilesAreOverwrittenToo) {
  // The read-only file is chosen first on its own, then through its folder.
  for (const char* chosen : {"C:\\ro\\alone.txt", "C:\\ro"}) {
    SCOPED_TRACE(chosen);
    Write("C:\\ro\\alone.txt", "secret");
    ASSERT_TRUE(platform::SetFileAttributes("C:\\ro\\alone.txt", platform::kAttrReadOnly));
    const std::string witness = Witness("C:\\ro\\alone.txt");
    Consent();
    EXPECT_TRUE(SecurelyDelete({chosen}, 0));
    EXPECT_FALSE(Exists(chosen));
    EXPECT_EQ(testing::ReadHostFile(witness), std::string(1024, ' '));
  }
}

TEST_F(SecurelyDeleteTest, AFileThatCannotBeOverwrittenIsKeptAndWarnedAbout) {
  // Open for reading by someone who lets others delete but not write: the
  // delete alone would succeed and leave the content on the device.
  const uint32_t share = platform::kShareRead | platform::kShareDelete;
  const struct {
    const char* chosen;
    const char* held;
    const char* warning;
  } cases[] = {
      {"C:\\k\\one.txt", "C:\\k\\one.txt",
       "File Sharing Violation! \n\nThe following file cannot be deleted.\n\nC:\\k\\one.txt\n"},
      {"C:\\k", "C:\\k\\sub\\one.txt",
       "File Sharing Violation! \n\nThe following folder cannot be deleted.\n\nC:\\k\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    view_.shown.clear();
    Write(c.held, "secret");
    // kShareDelete would let a delete through, but with no write share the overwrite fails, and
    // the file must then be kept with its content.
    auto held = Hold(c.held, share);
    Consent();
    EXPECT_TRUE(SecurelyDelete({c.chosen}, 0));
    EXPECT_EQ(Read(c.held), "secret");
    ASSERT_EQ(view_.shown.size(), 3u);
    EXPECT_EQ(view_.shown[2].JoinedText(), c.warning);
    // The handle is released before cleanup so the next case starts with no C:\k left.
    held.reset();
    std::filesystem::remove_all(prefix_.Host("C:\\k"));
  }
}

TEST_F(SecurelyDeleteTest, DriveRootIsNeverEmptied) {
  Write("C:\\precious.txt", "p");
  for (const char* root : {"C:\\", "C:"}) {
    // The warning answer is queued only when a system file would be found, which keeps the answer
    // queue in step with the dialogs shown.
    if (ContainsSystemFile(root)) view_.Then(ui::IDYES);
    Consent();
    // The run reports consent as true, yet nothing under the root is removed.
    EXPECT_TRUE(SecurelyDelete({root}, 0));
    EXPECT_EQ(Read("C:\\precious.txt"), "p") << root;
  }
}

TEST_F(SecurelyDeleteTest, LinksGoWithoutTouchingWhatTheyPointAt) {
  Write("C:\\outside\\keep.txt", "keep");
  Write("C:\\f\\own.txt", "own");
  MakeFolder("C:\\f\\sub");
  const std::string outside = prefix_.Host("C:\\outside");
  const std::string f = prefix_.Host("C:\\f");
  ASSERT_EQ(symlink(outside.c_str(), (f + "/dirlink").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (f + "/filelink.txt").c_str()), 0);
  ASSERT_EQ(symlink(f.c_str(), (f + "/sub/loop").c_str()), 0);  // a walk that follows it never ends
  ASSERT_EQ(symlink(outside.c_str(), prefix_.Host("C:\\").append("/toplink").c_str()), 0);

  // No system file is found, and the call returns, even with the loop link under sub.
  EXPECT_FALSE(ContainsSystemFile("C:\\f"));
  Consent();
  EXPECT_TRUE(SecurelyDelete({"C:\\f", "C:\\toplink"}, 0));
  EXPECT_FALSE(Exists("C:\\f"));
  EXPECT_FALSE(Exists("C:\\toplink"));
  // Removing dirlink, filelink.txt and toplink leaves the files they point at untouched.
  EXPECT_EQ(Read("C:\\outside\\keep.txt"), "keep");
}

}  // namespace
}  // namespace kst::clean
