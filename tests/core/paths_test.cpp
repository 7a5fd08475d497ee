/*
 * Tests path helpers that work from the executable path the fixture overrides: the install folder
 * and paths in it, PathKind, MakePath, the kst_info and kst_tmp folders, DeleteFolderTree and the
 * remembered browse folder. Paths are Windows-style names inside the prefix. Some steps write or
 * link host files directly through prefix_->Host and then inspect them with the Windows-style
 * calls.
 */
#include "core/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/log.h"
#include "platform/files.h"
#include "tests/core/installed_app_fixture.h"

namespace kst::core {
namespace {

using PathsTest = testing::InstalledAppTest;

TEST_F(PathsTest, InstallFolderIsTheExecutablesFolderWithABackslash) {
  std::string folder;
  // The folder is the executable path up to and including its last backslash.
  ASSERT_TRUE(InstallFolder(&folder));
  EXPECT_EQ(folder, "C:\\Program Files\\Kestrel\\");
  EXPECT_EQ(InstallPath(kUserInfoIniName), "C:\\Program Files\\Kestrel\\userinfo.ini");

  // With no backslash there is no folder: the call fails and empties its output, and InstallPath
  // returns an empty string rather than a bare file name.
  OverrideExecutablePath("KstApp.exe");  // no folder to take
  EXPECT_FALSE(InstallFolder(&folder));
  EXPECT_EQ(folder, "");
  EXPECT_EQ(InstallPath(kUserInfoIniName), "");
}

TEST_F(PathsTest, PathKind) {
  ASSERT_TRUE(platform::CreateDirectory("C:\\k"));
  prefix_->WriteHostFile(prefix_->Host("C:\\k\\f.txt"), "x");
  // PathKind gives 1 for a folder, 0 for a file and -1 for nothing, and it matches names without
  // regard to case.
  EXPECT_EQ(PathKind("C:\\k"), 1);
  EXPECT_EQ(PathKind("C:\\K\\F.TXT"), 0);
  EXPECT_EQ(PathKind("C:\\k\\missing"), -1);
}

TEST_F(PathsTest, MakePathCreatesFoldersUpToTheLastSeparator) {
  // Only folders up to the last separator are made, so a trailing name such as b.log is left
  // alone. Forward slashes count as separators. A bare drive root makes nothing yet still
  // succeeds.
  const struct {
    const char* path;
    std::vector<const char*> made;
    std::vector<const char*> not_made;
  } cases[] = {
      {"C:\\a\\b\\", {"C:\\a", "C:\\a\\b"}, {}},
      {"C:\\m\\b.log", {"C:\\m"}, {"C:\\m\\b.log"}},
      {"C:/s/t/u/", {"C:\\s", "C:\\s\\t", "C:\\s\\t\\u"}, {}},
      {"C:\\", {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(MakePath(c.path)) << c.path;
    for (const char* made : c.made) EXPECT_EQ(PathKind(made), 1) << c.path << " " << made;
    for (const char* absent : c.not_made) EXPECT_EQ(PathKind(absent), -1) << c.path;
  }
  // A file in the way stops it.
  prefix_->WriteHostFile(prefix_->Host("C:\\blocked"), "x");
  // A file named blocked, standing where a folder is needed, makes MakePath fail.
  EXPECT_FALSE(MakePath("C:\\blocked\\below\\"));
}

TEST_F(PathsTest, EnsureInfoFolderMakesAHiddenSystemFolderInPlaceOfAFile) {
  // A plain file already holding the kst_info name is replaced by the folder.
  prefix_->WriteHostFile(prefix_->Host("C:\\Program Files\\Kestrel\\kst_info"), "a file");
  std::string folder;
  ASSERT_TRUE(EnsureInfoFolder(&folder));
  // The returned path ends in a backslash, as with InstallFolder.
  EXPECT_EQ(folder, "C:\\Program Files\\Kestrel\\kst_info\\");
  const uint32_t attributes = platform::GetFileAttributes(folder);
  EXPECT_TRUE(attributes & platform::kAttrDirectory);
  EXPECT_TRUE(attributes & platform::kAttrHidden);
  EXPECT_TRUE(attributes & platform::kAttrSystem);
  // A second call finds it.
  EXPECT_TRUE(EnsureInfoFolder(&folder));
}

TEST_F(PathsTest, EnsureScratchFolderLeavesAttributesAlone) {
  std::string folder;
  ASSERT_TRUE(EnsureScratchFolder(&folder));
  EXPECT_EQ(folder, "C:\\Program Files\\Kestrel\\kst_tmp\\");
  // kst_tmp is made beside kst_info with the same trailing backslash, but without the hidden
  // attribute.
  EXPECT_FALSE(platform::GetFileAttributes(folder) & platform::kAttrHidden);
}

TEST_F(PathsTest, FolderThatCannotBeMadeIsLoggedWithItsModule) {
  // This executable's folder does not exist, so neither helper can make its folder.
  OverrideExecutablePath("C:\\gone\\away\\KstApp.exe");
  const struct {
    bool (*ensure)(std::string*);
    const char* expected;
  } cases[] = {
      {EnsureInfoFolder, "KstApp in 1 lines is error[C:\\gone\\away\\kst_info]"},
      {EnsureScratchFolder, "KstAppDlg in 2 lines is error[C:\\gone\\away\\kst_tmp]"},
  };
  // Each failure writes a log line naming a module, a number and the folder it tried; the two
  // helpers use different module names.
  for (const auto& c : cases) {
    std::string folder;
    EXPECT_FALSE(c.ensure(&folder));
    const std::string log = testing::ReadHostFile(prefix_->Host(LogFilePath()));
    EXPECT_NE(log.find(c.expected), std::string::npos) << log;
  }
}

TEST_F(PathsTest, DeleteFolderTreeRemovesEverythingReadOnlyIncluded) {
  ASSERT_TRUE(MakePath("C:\\tree\\sub\\deeper\\"));
  prefix_->WriteHostFile(prefix_->Host("C:\\tree\\a.txt"), "a");
  prefix_->WriteHostFile(prefix_->Host("C:\\tree\\sub\\deeper\\b.txt"), "b");
  ASSERT_TRUE(platform::SetFileAttributes("C:\\tree\\sub\\deeper\\b.txt", platform::kAttrReadOnly));
  ASSERT_TRUE(MakePath("C:\\tree\\locked\\"));
  ASSERT_TRUE(platform::SetFileAttributes("C:\\tree\\locked", platform::kAttrReadOnly));
  // Spaces, CR and LF after the path are ignored, and read-only files and read-only folders are
  // removed too.
  EXPECT_TRUE(DeleteFolderTree("C:\\tree\\ \r\n"));
  EXPECT_EQ(PathKind("C:\\tree"), -1);
}

TEST_F(PathsTest, DeleteFolderTreeRemovesLinksButNotWhatTheyPointAt) {
  prefix_->WriteHostFile(prefix_->Host("C:\\outside\\keep.txt"), "k");
  ASSERT_TRUE(MakePath("C:\\tree\\"));
  const std::string outside = prefix_->Host("C:\\outside");
  // Host symlinks show up in the prefix as reparse points: one sits inside the tree and one
  // directly under C:.
  ASSERT_EQ(symlink(outside.c_str(), (prefix_->Host("C:\\tree") + "/linked").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (prefix_->Host("C:\\") + "/toplink").c_str()), 0);

  EXPECT_NE(platform::GetFileAttributes("C:\\tree\\linked") & platform::kAttrReparsePoint, 0u);
  EXPECT_TRUE(DeleteFolderTree("C:\\tree"));
  EXPECT_TRUE(DeleteFolderTree("C:\\toplink"));
  EXPECT_EQ(PathKind("C:\\tree"), -1);
  EXPECT_EQ(PathKind("C:\\toplink"), -1);
  // Deleting the tree, or the link itself, removes only the link and leaves the file it points to.
  EXPECT_EQ(PathKind("C:\\outside\\keep.txt"), 0);
}

TEST_F(PathsTest, DeleteFolderTreeRefusesADriveRoot) {
  prefix_->WriteHostFile(prefix_->Host("C:\\keep.txt"), "k");
  // Every spelling of the bare drive, with or without backslashes, is refused, and nothing below
  // it is deleted.
  for (const char* root : {"C:\\", "C:", "C:\\\\", "C"}) {
    EXPECT_FALSE(DeleteFolderTree(root)) << root;
  }
  EXPECT_EQ(PathKind("C:\\keep.txt"), 0);
}

TEST_F(PathsTest, LastBrowseFolderIsKeptWithATrailingBackslash) {
  // With no stored entry the folder reads as empty.
  EXPECT_EQ(LastBrowseFolder(), "");
  ASSERT_TRUE(SetLastBrowseFolder("D:\\Photos"));
  EXPECT_EQ(LastBrowseFolder(), "D:\\Photos\\");
  const std::string ini =
      testing::ReadHostFile(prefix_->Host("C:\\Program Files\\Kestrel\\userinfo.ini"));
  // The folder is kept in userinfo.ini in the install folder, as DIR under [LAST], with the
  // trailing backslash already added.
  EXPECT_NE(ini.find("[LAST]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("DIR=D:\\Photos\\"), std::string::npos) << ini;
}

}  // namespace
}  // namespace kst::core
