// kst-sfx as a user meets it: an executable made from host folders without a
// prefix, extracted again by the real kgcab.exe; and its refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "tests/support/temp_prefix.h"

namespace kst::securefolder {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolResult;

// Each test gets a temporary prefix whose host folder holds a small tree: a non-ASCII name, binary
// bytes including NUL, an empty folder, a lone file and a password file.
class KstSfxToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = prefix_.dir() + "/host";
    prefix_.WriteHostFile(root_ + "/src/Ünïcode name.txt", "letters");
    prefix_.WriteHostFile(root_ + "/src/sub dir/data.bin", std::string("\0\1\2\3", 4));
    fs::create_directories(root_ + "/src/empty");
    prefix_.WriteHostFile(root_ + "/single.txt", "alone");
    password_ = root_ + "/password.txt";
    // This password is long enough to pass the length rule that short.txt fails in the refusal
    // test.
    prefix_.WriteHostFile(password_, "long enough\n");
  }

  // Without a prefix: host paths only.
  ToolResult Sfx(std::vector<std::string> args, const std::string& prefix = "") {
    // The tool path goes first, so callers pass only the tool's own arguments.
    args.insert(args.begin(), testing::ToolPath("kst-sfx"));
    return RunTool(args, prefix);
  }

  testing::TempPrefix prefix_;
  std::string root_, password_;
};

TEST_F(KstSfxToolTest, WhatItPacksTheExtractorGivesBack) {
  const std::string exe = root_ + "/out/packed.exe";
  // The description carries a newline, and info must show it back unchanged.
  const ToolResult made = Sfx({"make", "--password-file", password_, "--description", "for Ann\n",
                               exe, root_ + "/src", root_ + "/single.txt"});
  ASSERT_EQ(made.exit_code, 0) << made.output;

  const ToolResult info = Sfx({"info", "--password-file", password_, exe});
  EXPECT_EQ(info.exit_code, 0) << info.output;
  EXPECT_NE(info.output.find("description: for Ann\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("src/sub dir/data.bin"), std::string::npos) << info.output;

  // The packed executable runs on its own as the extractor, given the same password file and a
  // --to folder.
  const ToolResult run = RunTool({exe, "--password-file", password_, "--to", root_ + "/back"}, "");
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::map<std::string, std::string> expected;
  for (const auto& [name, content] : testing::HostTree(root_ + "/src"))
    expected["src/" + name] = content;
  // The src folder itself appears as an entry with empty content. single.txt, given as a file,
  // lands at the top level.
  expected["src/"] = "";
  expected["single.txt"] = "alone";
  EXPECT_EQ(testing::HostTree(root_ + "/back"), expected);
}

TEST_F(KstSfxToolTest, TheInstallationsExtractorIsTheOneCopied) {
  const std::string install = "C:\\Program Files\\Kestrel";
  // The installed kgcab.exe gets recognisable content, and the registry setting points the tool at
  // its folder.
  prefix_.Put(install + "\\kgcab.exe", "#!the installed one#");
  ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                                   core::setting::kDir, install));
  const ToolResult made =
      Sfx({"make", "--password-file", password_, "C:\\Out\\packed.exe", root_ + "/single.txt"},
          prefix_.dir());
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // The packed executable must begin with exactly those bytes, so its extractor was taken from the
  // installation.
  EXPECT_TRUE(prefix_.Get("C:\\Out\\packed.exe").starts_with("#!the installed one#"));
}

TEST_F(KstSfxToolTest, RefusalsSayWhyAndWriteNothing) {
  prefix_.WriteHostFile(root_ + "/short.txt", "five5\n");
  prefix_.WriteHostFile(root_ + "/wrong.txt", "not the one\n");
  prefix_.WriteHostFile(root_ + "/existing.exe", "keep me");
  const std::string exe = root_ + "/packed.exe";
  // A valid executable made first lets the loop check that refused commands leave it byte for byte
  // as it was.
  ASSERT_EQ(Sfx({"make", "--password-file", password_, exe, root_ + "/single.txt"}).exit_code, 0);
  const std::string made = ReadHostFile(exe);
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  // Argument and usage errors end with exit code 2. A wrong password on a real packed file ends
  // with 1.
  const Case cases[] = {
      {{"make", "--password-file", root_ + "/short.txt", root_ + "/new.exe", root_ + "/src"},
       2,
       "longer than 6 characters"},
      {{"make", "--password-file", password_, root_ + "/new.exe", root_ + "/missing"},
       2,
       "does not exist"},
      {{"make", root_ + "/new.exe", root_ + "/src"}, 2, "--password-file"},
      {{"make", "--password-file", password_, root_ + "/existing.exe", root_ + "/src"},
       2,
       "--overwrite"},
      {{"info", "--password-file", root_ + "/wrong.txt", exe}, 1, "wrong password"},
      {{"info", root_ + "/existing.exe"}, 2, "holds no packed files"},
      {{"pack", exe}, 2, "unknown command"},
  };
  for (const Case& c : cases) {
    const ToolResult run = Sfx(c.args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.args[0] << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    // No case, including those that fail on a source or on the password, may leave a new.exe
    // behind.
    EXPECT_FALSE(fs::exists(root_ + "/new.exe")) << run.output;
  }
  EXPECT_EQ(ReadHostFile(root_ + "/existing.exe"), "keep me");
  EXPECT_EQ(ReadHostFile(exe), made);
}

}  // namespace
}  // namespace kst::securefolder
