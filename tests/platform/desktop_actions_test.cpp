// File-manager actions in the host desktop: the files each file manager
// reads, the command lines they run, and their removal. The desktop's data
// folder is one of the test's own (XDG_DATA_HOME).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/desktop_actions.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;

class DesktopActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = prefix_.dir() + "/xdg-data";
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    record_ = prefix_.dir() + "/args.txt";
    // The program writes the arguments it gets, one a line.
    prefix_.WriteHostFile(prefix_.Host("C:\\Tools\\record.exe"),
                          "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > '" + record_ + "'\n");
    chmod(prefix_.Host("C:\\Tools\\record.exe").c_str(), 0755);
    set_.menu = "Kestrel";
    set_.program = "C:\\Tools\\record.exe";
    set_.actions = {{"Securely Delete", {"/invoke", "Securely Delete"}, true, {}},
                    {"Encrypt As *.exe", {"/invoke", "Encrypt As *.exe"}, true, {}},
                    {"Decrypt with Secure Folder", {"/invoke", "Decrypt"}, true, {".vxf"}}};
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }

  std::string File(const std::string& relative_to_data) {
    return ReadHostFile(data_ + "/" + relative_to_data);
  }
  std::string OnlyFileIn(const std::string& folder) {
    std::string text;
    for (const auto& entry : fs::directory_iterator(data_ + "/" + folder))
      text += ReadHostFile(entry.path());
    return text;
  }
  // Runs a shell command line and gives back what the program recorded.
  std::string RunAndRecord(const std::string& command, const std::string& env = "") {
    fs::remove(record_);
    const std::string line = "cd '" + prefix_.dir() + "' && " + env + " " + command;
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return ReadHostFile(record_);
  }

  testing::TempPrefix prefix_;
  std::string data_;
  std::string record_;
  FileManagerActions set_;
};

TEST_F(DesktopActionsTest, EachFileManagerGetsItsOwnFormat) {
  std::vector<std::string> written;
  ASSERT_TRUE(InstallFileManagerActions(set_, &written));
  std::vector<std::string> relative;
  for (const std::string& path : written) relative.push_back(path.substr(data_.size() + 1));
  std::sort(relative.begin(), relative.end());
  std::vector<std::string> names;
  for (const std::string& r : relative) names.push_back(fs::path(r).parent_path().string());
  EXPECT_EQ(relative.size(), 3u * 3 + 3) << "per action: three files; the menu, two service menus";
  EXPECT_EQ(std::count(names.begin(), names.end(), "file-manager/actions"), 4);
  EXPECT_EQ(std::count(names.begin(), names.end(), "nemo/actions"), 3);
  EXPECT_EQ(std::count(names.begin(), names.end(), "nautilus/scripts/Kestrel"), 3);
  EXPECT_EQ(std::count(names.begin(), names.end(), "kio/servicemenus"), 1);

  const std::string service_menu = OnlyFileIn("kio/servicemenus");
  EXPECT_NE(service_menu.find("X-KDE-Submenu=Kestrel\n"), std::string::npos) << service_menu;
  EXPECT_NE(service_menu.find("Name=Encrypt As *.exe\nExec="), std::string::npos);
  EXPECT_NE(service_menu.find("\"Encrypt As *.exe\" %F\n"), std::string::npos) << service_menu;
  for (const std::string& r : relative) {
    // Where a format can say which files an action is for.
    const bool has_conditions = r.find("nemo/") == 0 || r.find("file-manager/") == 0;
    if (!has_conditions || File(r).find("Name=Decrypt") == std::string::npos) continue;
    const char* condition = r.find("nemo/") == 0 ? "Extensions=dir;vxf;\n" : "Basenames=*.vxf;\n";
    EXPECT_NE(File(r).find(condition), std::string::npos) << File(r);
  }
  struct stat st{};
  ASSERT_EQ(stat((data_ + "/nautilus/scripts/Kestrel/Securely Delete").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(DesktopActionsTest, TheCommandsHandOnEverySelectedPathAsItIs) {
  ASSERT_TRUE(InstallFileManagerActions(set_, nullptr));
  const std::string expected = "--prefix\n" + prefix_.dir() +
                               "\n/invoke\nEncrypt As *.exe\n/tmp/a b/c $x.txt\n/tmp/it's\n";
  // Nautilus names the selection in a variable; other scripts get paths
  // relative to the folder shown.
  const std::string script = "'" + data_ + "/nautilus/scripts/Kestrel/Encrypt As *.exe'";
  EXPECT_EQ(RunAndRecord(script, "NAUTILUS_SCRIPT_SELECTED_FILE_PATHS='/tmp/a b/c $x.txt\n/tmp/it'\"'\"'s\n'"),
            expected);
  EXPECT_EQ(RunAndRecord(script + " c.txt"),
            "--prefix\n" + prefix_.dir() + "\n/invoke\nEncrypt As *.exe\n" + prefix_.dir() + "/c.txt\n");
  // The service menu's Exec line, with its %F filled in, read by a shell
  // (its quoting is the shell's double quoting).
  const std::string service_menu = OnlyFileIn("kio/servicemenus");
  const size_t at = service_menu.find("Exec=", service_menu.find("Name=Encrypt"));
  std::string exec = service_menu.substr(at + 5, service_menu.find('\n', at) - at - 5);
  exec.replace(exec.find("%F"), 2, "'/tmp/a b/c $x.txt' \"/tmp/it's\"");
  EXPECT_EQ(RunAndRecord(exec), expected);
}

TEST_F(DesktopActionsTest, RemovalTakesOnlyWhatThisMachineStillOwns) {
  std::vector<std::string> written;
  ASSERT_TRUE(InstallFileManagerActions(set_, &written));
  // A user's own action beside ours, and one of ours the user rewrote.
  prefix_.WriteHostFile(data_ + "/file-manager/actions/mine.desktop", "[Desktop Entry]\n");
  std::string changed;
  for (const std::string& path : written)
    if (path.find("nemo/actions") != std::string::npos) changed = path;
  prefix_.WriteHostFile(changed, "[Nemo Action]\nExec=something else\n");

  EXPECT_EQ(RemoveFileManagerActions(), static_cast<int>(written.size()) - 1);
  EXPECT_TRUE(fs::exists(changed));
  EXPECT_TRUE(fs::exists(data_ + "/file-manager/actions/mine.desktop"));
  EXPECT_FALSE(fs::exists(data_ + "/nautilus/scripts/Kestrel"));
  EXPECT_EQ(RemoveFileManagerActions(), 0) << "nothing is listed any more";
}

}  // namespace
}  // namespace kst::platform
