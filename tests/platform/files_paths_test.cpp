// Windows paths on the host: drive mapping, lookup without case, "..",
// aliases, the current folder and the reverse mapping.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

class FilesPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // c_ is the host folder that drive C maps to, and every expected host path below is built from
    // it.
    c_ = prefix_.dir() + "/drive_c";
    // The mixed-case tree "Program Files/Kestrel/KstApp.exe" is what the lowercase, uppercase and
    // alias lookups below must resolve to.
    prefix_.WriteHostFile(c_ + "/Program Files/Kestrel/KstApp.exe", "MZ");
  }
  // Puts the current folder back to C:\\, the value CurrentFolderAnchorsRelativePaths expects to
  // find when it starts.
  void TearDown() override { SetCurrentDirectory("C:\\"); }

  testing::TempPrefix prefix_;
  std::string c_;
};

TEST_F(FilesPaths, TranslatesDrivesCaseAndDots) {
  struct Case {
    const char* windows;
    std::string host;
  } cases[] = {
      {"C:\\", c_},
      {"c:/program files/KESTREL/kstapp.EXE", c_ + "/Program Files/Kestrel/KstApp.exe"},
      {"C:\\Program Files\\Kestrel\\New Dir\\New.TXT",
       c_ + "/Program Files/Kestrel/New Dir/New.TXT"},
      {"C:\\PROGRAM FILES\\Missing\\Deeper\\x.Log", c_ + "/Program Files/Missing/Deeper/x.Log"},
      {"C:\\..\\..\\..\\etc\\passwd", c_ + "/etc/passwd"},  // stays inside drive C
      {"C:\\Program Files\\..\\..\\Program Files", c_ + "/Program Files"},
      {"C:\\PROGRA~1\\kestrel", c_ + "/Program Files/Kestrel"},  // 8.3 alias
      {"Z:\\", "/"},
      {"z:\\..\\proc", "/proc"},
  };
  for (const auto& c : cases) {
    auto host = ToHostPath(c.windows);
    // ASSERT leaves the test at the first failed translation, so the next line never dereferences
    // an empty optional.
    ASSERT_TRUE(host.has_value()) << c.windows;
    EXPECT_EQ(*host, c.host) << c.windows;
  }
}

// With two files that differ only in case, an exact spelling picks its own file, and a spelling
// matching neither exactly may resolve to either, so both answers are accepted.
TEST_F(FilesPaths, ExactNameWinsOverOtherCases) {
  prefix_.WriteHostFile(c_ + "/data/Report.txt", "1");
  prefix_.WriteHostFile(c_ + "/data/REPORT.TXT", "2");
  EXPECT_EQ(*ToHostPath("C:\\data\\REPORT.TXT"), c_ + "/data/REPORT.TXT");
  EXPECT_EQ(*ToHostPath("C:\\data\\Report.txt"), c_ + "/data/Report.txt");
  std::string any = *ToHostPath("C:\\data\\report.TXT");
  EXPECT_TRUE(any == c_ + "/data/Report.txt" || any == c_ + "/data/REPORT.TXT") << any;
}

// A refused translation returns no value and sets the last error: an unmapped drive letter or an
// empty string gives path-not-found, and characters such as '<' or '?' give invalid-name.
TEST_F(FilesPaths, RefusesUnmappedDrivesAndBadNames) {
  struct Case {
    const char* windows;
    uint32_t error;
  } cases[] = {
      {"Q:\\x", kErrorPathNotFound},
      {"", kErrorPathNotFound},
      {"C:\\a<b", kErrorInvalidName},
      {"C:\\dir\\what?", kErrorInvalidName},
  };
  for (const auto& c : cases) {
    // Clearing the error first proves that the value checked afterwards was set by this call.
    SetLastError(0);
    EXPECT_FALSE(ToHostPath(c.windows).has_value()) << c.windows;
    EXPECT_EQ(GetLastError(), c.error) << c.windows;
  }
  std::string long_name = "C:\\" + std::string(300, 'x');
  EXPECT_FALSE(ToHostPath(long_name).has_value());
  EXPECT_EQ(GetLastError(), kErrorFilenameExcedRange);
}

// Host paths under c_ become C: paths with "." and ".." folded ("a/../b/./c" gives "C:\\b\\c"), c_
// itself becomes "C:\\", and any other host path falls through to Z: with slashes turned into
// backslashes.
TEST_F(FilesPaths, HostPathsBackToWindows) {
  EXPECT_EQ(ToWindowsPath(c_ + "/Program Files/Kestrel"), "C:\\Program Files\\Kestrel");
  EXPECT_EQ(ToWindowsPath(c_), "C:\\");
  EXPECT_EQ(ToWindowsPath(c_ + "/a/../b/./c"), "C:\\b\\c");
  EXPECT_EQ(ToWindowsPath("/etc/hosts"), "Z:\\etc\\hosts");
  // A folder whose name merely starts like the drive folder is not on it.
  std::string outside = c_ + "x/file";
  // Built by hand because outside contains the whole temporary prefix; a prefix of /tmp/p, for
  // example, would give "Z:\\tmp\\p\\drive_cx\\file".
  std::string expected = "Z:";
  for (char ch : outside) expected.push_back(ch == '/' ? '\\' : ch);
  EXPECT_EQ(ToWindowsPath(outside), expected);
  // With nested drive folders the deepest drive names the path.
  ASSERT_EQ(symlink("../drive_c/Program Files", (prefix_.dir() + "/dosdevices/d:").c_str()), 0);
  EXPECT_EQ(ToWindowsPath(c_ + "/Program Files/Kestrel"), "D:\\Kestrel");
  // The forward mapping follows the new drive link too, without regard to case.
  EXPECT_EQ(*ToHostPath("d:\\kestrel"), c_ + "/Program Files/Kestrel");
}

TEST_F(FilesPaths, CurrentFolderAnchorsRelativePaths) {
  EXPECT_EQ(GetCurrentDirectory(), "C:\\");
  // The lookup ignores case, but the stored current folder keeps the caller's spelling, as the
  // next check shows.
  ASSERT_TRUE(SetCurrentDirectory("c:\\program files\\kestrel"));
  EXPECT_EQ(GetCurrentDirectory(), "C:\\program files\\kestrel");
  EXPECT_EQ(FullPathName("KstApp.exe"), "C:\\program files\\kestrel\\KstApp.exe");
  EXPECT_EQ(FullPathName("..\\..\\..\\x\\"), "C:\\x\\");
  // ToHostPath also anchors relative names at the current folder and then corrects their case
  // against the disk.
  EXPECT_EQ(*ToHostPath("kstapp.exe"), c_ + "/Program Files/Kestrel/KstApp.exe");

  // The three failures tell apart a missing last part (file-not-found), a missing parent
  // (path-not-found) and an existing file that is not a folder (kErrorDirectory).
  EXPECT_FALSE(SetCurrentDirectory("C:\\nowhere"));
  EXPECT_EQ(GetLastError(), kErrorFileNotFound);
  EXPECT_FALSE(SetCurrentDirectory("C:\\nowhere\\deeper"));
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  EXPECT_FALSE(SetCurrentDirectory("C:\\Program Files\\Kestrel\\KstApp.exe"));
  EXPECT_EQ(GetLastError(), kErrorDirectory);
  EXPECT_EQ(GetCurrentDirectory(), "C:\\program files\\kestrel");  // unchanged by failures
}

// The test expects "Program Files" to carry PROGRA~1 and the added "Program Files Extra" to carry
// PROGRA~2.
TEST_F(FilesPaths, ShortAndLongForms) {
  prefix_.WriteHostFile(c_ + "/Program Files Extra/x", "");
  std::string out;
  // Only parts whose long name needs an alias come back as one; "Kestrel" and "KstApp.exe" return
  // in their stored spelling.
  ASSERT_TRUE(GetShortPathName("c:\\program files\\kestrel\\KSTAPP.EXE", &out));
  EXPECT_EQ(out, "C:\\PROGRA~1\\Kestrel\\KstApp.exe");
  ASSERT_TRUE(GetShortPathName("C:\\Program Files Extra", &out));
  EXPECT_EQ(out, "C:\\PROGRA~2");
  // Aliases are expanded and every part takes its stored case ("X" becomes "x"), and the trailing
  // backslash is kept.
  ASSERT_TRUE(GetLongPathName("c:\\progra~1\\KESTREL\\", &out));
  EXPECT_EQ(out, "C:\\Program Files\\Kestrel\\");
  ASSERT_TRUE(GetLongPathName("C:\\PROGRA~2\\X", &out));
  EXPECT_EQ(out, "C:\\Program Files Extra\\x");

  // A missing final file and a missing folder both give file-not-found from both calls, unlike
  // SetCurrentDirectory, which tells the two apart.
  for (const char* missing : {"C:\\Program Files\\nothing.txt", "C:\\none\\x"}) {
    SetLastError(0);
    EXPECT_FALSE(GetShortPathName(missing, &out)) << missing;
    EXPECT_EQ(GetLastError(), kErrorFileNotFound) << missing;
    EXPECT_FALSE(GetLongPathName(missing, &out)) << missing;
    EXPECT_EQ(GetLastError(), kErrorFileNotFound) << missing;
  }
}

}  // namespace
}  // namespace kst::platform
