// kst-reg against a fresh prefix: round trips, reg.exe's output and exit
// codes, export files, and what a broken prefix or hive gives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {
namespace fs = std::filesystem;

// Fixture for the kst-reg tests; gtest builds it anew for each test, so each test works in its own
// TempPrefix and sees only the keys it writes there.
class RegistryToolTest : public ::testing::Test {
 protected:
  // Puts the kst-reg path in front of the arguments, so callers pass only reg.exe-style arguments,
  // and runs the tool against this fixture's prefix directory; the exit code and output in the
  // returned ToolResult are what every assertion checks.
  testing::ToolResult Reg(std::vector<std::string> args) {
    args.insert(args.begin(), testing::ToolPath("kst-reg"));
    return testing::RunTool(args, prefix_.dir());
  }

  // Shared by Reg and by the direct registry calls in the tests, so both look at the same hives.
  testing::TempPrefix prefix_;
};

// The value is written with the tool, read back with the tool, then read again through the
// in-process registry API.
TEST_F(RegistryToolTest, StringAndDwordRoundTrip) {
  const std::string key = "HKCU\\Software\\Quillon\\kstguard";
  auto add = Reg({"add", key, "/v", "delline", "/t", "REG_SZ", "/d", "C:\\x|C:\\y"});
  ASSERT_EQ(add.exit_code, 0) << add.output;
  // The add reports success with the same sentence reg.exe prints.
  EXPECT_NE(add.output.find("The operation completed successfully."), std::string::npos);
  add = Reg({"add", key, "/v", "langid", "/t", "REG_DWORD", "/d", "0x409", "/f"});
  ASSERT_EQ(add.exit_code, 0) << add.output;

  // The listing opens with a blank line and the root spelled out in full (HKCU becomes
  // HKEY_CURRENT_USER), then the name, type and data separated by four spaces, then a closing
  // blank line; the '|' in a REG_SZ is stored as typed.
  auto query = Reg({"query", key, "/v", "delline"});
  ASSERT_EQ(query.exit_code, 0) << query.output;
  EXPECT_EQ(query.output,
            "\nHKEY_CURRENT_USER\\Software\\Quillon\\kstguard\n"
            "    delline    REG_SZ    C:\\x|C:\\y\n\n");
  // Root, path and value name all match regardless of case, yet the line shows the name as stored
  // ("langid", not "LANGID"), and a DWORD is shown as lowercase hex after 0x.
  query = Reg({"query", "hkey_current_user\\software\\quillon\\KSTGUARD", "/v", "LANGID"});
  ASSERT_EQ(query.exit_code, 0) << query.output;
  EXPECT_NE(query.output.find("    langid    REG_DWORD    0x409\n"), std::string::npos)
      << query.output;

  // What the tool wrote is what the port reads.
  RegKey opened;
  // A return of 0 means success; opening through the library rather than the tool checks that both
  // read the same stored data.
  ASSERT_EQ(
      RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Quillon\\kstguard", kKeyRead, &opened),
      0u);
  RegValue value;
  std::string text;
  uint32_t dword = 0;
  // Both conversions must accept the types the tool wrote, REG_SZ for delline and REG_DWORD for
  // langid.
  ASSERT_EQ(RegQueryValue(opened, "delline", &value), 0u);
  ASSERT_TRUE(RegValueAsString(value, &text));
  EXPECT_EQ(text, "C:\\x|C:\\y");
  ASSERT_EQ(RegQueryValue(opened, "langid", &value), 0u);
  ASSERT_TRUE(RegValueAsDword(value, &dword));
  EXPECT_EQ(dword, 0x409u);
}

// Each case adds one value, then checks both the tool's listing line and the raw bytes the
// registry keeps.
TEST_F(RegistryToolTest, DataOfEachType) {
  const std::string key = "HKLM\\Software\\Kestrel";
  struct Case {
    std::vector<std::string> add;  // after "/v name"
    // Text expected after the value name in the query line.
    std::string shown;
    // Raw bytes as stored: a DWORD as four little-endian bytes ({10,0,0,0} for 10), strings one
    // byte per character with a closing zero, and multi-strings with one extra zero at the end.
    std::vector<uint8_t> stored;
  };
  // 4294967295 is the largest DWORD and lists as 0xffffffff; the type name matches in any case
  // ("reg_dword"); "00ff10" becomes three bytes and lists in upper case; /s "|" changes the
  // separator, so "a|b" stores the same as "a\\0b"; an empty /d with no /t gives a REG_SZ holding
  // only the zero byte.
  const Case cases[] = {
      {{"/t", "REG_DWORD", "/d", "4294967295"},
       "REG_DWORD    0xffffffff",
       {0xFF, 0xFF, 0xFF, 0xFF}},
      {{"/t", "reg_dword", "/d", "10"}, "REG_DWORD    0xa", {10, 0, 0, 0}},
      {{"/t", "REG_BINARY", "/d", "00ff10"}, "REG_BINARY    00FF10", {0, 0xFF, 0x10}},
      {{"/t", "REG_MULTI_SZ", "/d", "a\\0b"}, "REG_MULTI_SZ    a\\0b", {'a', 0, 'b', 0, 0}},
      {{"/t", "REG_MULTI_SZ", "/s", "|", "/d", "a|b"},
       "REG_MULTI_SZ    a\\0b",
       {'a', 0, 'b', 0, 0}},
      {{"/t", "REG_EXPAND_SZ", "/d", "%windir%"},
       "REG_EXPAND_SZ    %windir%",
       {'%', 'w', 'i', 'n', 'd', 'i', 'r', '%', 0}},
      {{"/d", ""}, "REG_SZ    ", {0}},
  };
  // n gives each case its own name (v0, v1, ...), so the line searched for is the one just
  // written.
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "v" + std::to_string(n++);
    std::vector<std::string> args = {"add", key, "/v", name, "/f"};
    args.insert(args.end(), c.add.begin(), c.add.end());
    auto add = Reg(args);
    ASSERT_EQ(add.exit_code, 0) << name << add.output;
    auto query = Reg({"query", key, "/v", name});
    EXPECT_NE(query.output.find("    " + name + "    " + c.shown + "\n"), std::string::npos)
        << query.output;
    RegKey opened;
    ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kLocalMachine), "Software\\Kestrel", kKeyRead, &opened),
              0u);
    RegValue value;
    ASSERT_EQ(RegQueryValue(opened, name, &value), 0u);
    // The stored bytes must match exactly, including the closing zeros.
    EXPECT_EQ(value.data, c.stored) << name;
  }
  // Each must be refused with exit code 2: 4294967296 is one past 32 bits, a negative number and
  // "0xZZ" are not DWORDs, "abc" has an odd count of hex digits, "zz" has no hex digits, and
  // REG_WHATEVER is not a type.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"/t", "REG_DWORD", "/d", "4294967296"},
        {"/t", "REG_DWORD", "/d", "-1"},
        {"/t", "REG_DWORD", "/d", "0xZZ"},
        {"/t", "REG_BINARY", "/d", "abc"},
        {"/t", "REG_BINARY", "/d", "zz"},
        {"/t", "REG_WHATEVER", "/d", "1"}}) {
    std::vector<std::string> args = {"add", key, "/v", "bad", "/f"};
    args.insert(args.end(), bad.begin(), bad.end());
    auto add = Reg(args);
    EXPECT_EQ(add.exit_code, 2) << bad[1] << " " << bad.back();
    // Refusals of bad data print a message prefixed with the tool's name.
    EXPECT_NE(add.output.find("kst-reg: "), std::string::npos) << add.output;
  }
}

// B is created before A, and the key itself gets a default value through /ve.
TEST_F(RegistryToolTest, QueryListsValuesAndSubkeys) {
  const std::string key = "HKCU\\Software\\Q";
  ASSERT_EQ(Reg({"add", key + "\\B", "/v", "x", "/d", "1"}).exit_code, 0);
  ASSERT_EQ(Reg({"add", key + "\\A"}).exit_code, 0);
  ASSERT_EQ(Reg({"add", key, "/ve", "/d", "dflt"}).exit_code, 0);

  // Without /s the key's own values come first, then a blank line and one line per subkey, B
  // before A, so the list is not sorted by name, and a trailing blank line closes the listing.
  auto flat = Reg({"query", key});
  ASSERT_EQ(flat.exit_code, 0) << flat.output;
  EXPECT_EQ(flat.output,
            "\nHKEY_CURRENT_USER\\Software\\Q\n"
            "    (Default)    REG_SZ    dflt\n"
            "\nHKEY_CURRENT_USER\\Software\\Q\\B\n"
            "HKEY_CURRENT_USER\\Software\\Q\\A\n\n");

  // With /s each subkey gets its own block: a blank line, its full path, then its values; A has no
  // values, so its block is only the header.
  auto deep = Reg({"query", key, "/s"});
  ASSERT_EQ(deep.exit_code, 0) << deep.output;
  EXPECT_EQ(deep.output,
            "\nHKEY_CURRENT_USER\\Software\\Q\n"
            "    (Default)    REG_SZ    dflt\n"
            "\nHKEY_CURRENT_USER\\Software\\Q\\B\n"
            "    x    REG_SZ    1\n"
            "\nHKEY_CURRENT_USER\\Software\\Q\\A\n\n");
}

// Exit codes follow reg.exe: 0 for success, 1 for a missing key or value and for an overwrite
// prompt that gets no answer, 2 for a bad root, an unknown switch or an unknown command.
TEST_F(RegistryToolTest, ExitCodesLikeRegExe) {
  const std::string key = "HKCU\\Software\\Codes";
  ASSERT_EQ(Reg({"add", key, "/v", "v", "/d", "1"}).exit_code, 0);

  struct Case {
    std::vector<std::string> args;
    int code;
    std::string says;
  };
  // The cases share one key and run in order: the delete of the whole key must come before the
  // last query, which then finds nothing.
  const Case cases[] = {
      {{"query", key, "/v", "missing"}, 1, "unable to find"},
      {{"query", "HKCU\\Software\\NoSuchKey"}, 1, "unable to find"},
      {{"delete", key, "/v", "missing", "/f"}, 1, "unable to find"},
      {{"query", "HKXX\\Software"}, 2, "invalid syntax"},
      {{"query", key, "/bogus"}, 2, "invalid syntax"},
      {{"frobnicate", key}, 2, "unknown command frobnicate"},
      // Overwriting without /f asks, and stdin says nothing.
      {{"add", key, "/v", "v", "/d", "2"}, 1, "cancelled"},
      {{"delete", key, "/f"}, 0, "completed successfully"},
      {{"query", key}, 1, "unable to find"},
  };
  for (const Case& c : cases) {
    auto result = Reg(c.args);
    // The command and its first argument identify the failing case.
    EXPECT_EQ(result.exit_code, c.code) << c.args[0] << " " << c.args[1] << "\n" << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
  }
}

// Three values and a two-level subtree, so each delete form can be told apart by what it leaves
// behind.
TEST_F(RegistryToolTest, DeleteValueAllValuesAndTree) {
  const std::string key = "HKCU\\Software\\Del";
  for (const char* v : {"a", "b", "c"}) ASSERT_EQ(Reg({"add", key, "/v", v, "/d", v}).exit_code, 0);
  ASSERT_EQ(Reg({"add", key + "\\Sub\\Deeper", "/v", "x", "/d", "1"}).exit_code, 0);

  // Value names match regardless of case, so "A" removes "a" and the query that follows exits 1.
  ASSERT_EQ(Reg({"delete", key, "/v", "A", "/f"}).exit_code, 0);
  EXPECT_EQ(Reg({"query", key, "/v", "a"}).exit_code, 1);
  // /va clears every value of the key itself; RegEnumValue at index 0 returning kErrorNoMoreItems
  // shows that none are left.
  ASSERT_EQ(Reg({"delete", key, "/va", "/f"}).exit_code, 0);
  RegKey opened;
  ASSERT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Del", kKeyRead, &opened), 0u);
  RegValue value;
  EXPECT_EQ(RegEnumValue(opened, 0, &value), kErrorNoMoreItems);
  // Values of subkeys stay with /va.
  EXPECT_EQ(Reg({"query", key + "\\Sub\\Deeper", "/v", "x"}).exit_code, 0);

  // Without /v or /va the key goes with its whole subtree, so reopening it gives
  // kErrorFileNotFound.
  ASSERT_EQ(Reg({"delete", key, "/f"}).exit_code, 0);
  EXPECT_EQ(RegOpenKey(RootKey(RegRoot::kCurrentUser), "Software\\Del", kKeyRead, &opened),
            kErrorFileNotFound);
}

TEST_F(RegistryToolTest, ExportWritesARegFile) {
  const std::string key = "HKCU\\Software\\Exp";
  // The data holds a backslash and double quotes, which the export must escape.
  ASSERT_EQ(Reg({"add", key, "/v", "path", "/d", "C:\\a \"b\""}).exit_code, 0);
  ASSERT_EQ(Reg({"add", key, "/v", "n", "/t", "REG_DWORD", "/d", "1"}).exit_code, 0);
  ASSERT_EQ(Reg({"add", key, "/ve", "/d", "dflt"}).exit_code, 0);
  ASSERT_EQ(Reg({"add", key + "\\Sub", "/v", "bin", "/t", "REG_BINARY", "/d", "0aff"}).exit_code,
            0);
  ASSERT_EQ(Reg({"add", key + "\\Sub", "/v", "m", "/t", "REG_MULTI_SZ", "/d", "a\\0b"}).exit_code,
            0);
  // REG_EXPAND_SZ is exported as hex(2) with each character taking "78,00," (6 columns), so 40
  // characters need about 240 columns and must wrap.
  const std::string big(40, 'x');
  ASSERT_EQ(Reg({"add", key + "\\Sub", "/v", "e", "/t", "REG_EXPAND_SZ", "/d", big}).exit_code, 0);

  // A host path inside the prefix directory, not a Windows path.
  const std::string file = prefix_.dir() + "/out.reg";
  auto result = Reg({"export", key, file});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::string text = testing::ReadHostFile(file);
  // The first section covers the key itself: values in the order they were added, the default
  // value written as @, lines ending in CRLF, and a blank line after the section; C:\a "b" comes
  // out as "C:\\a \"b\"".
  const std::string head =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Exp]\r\n"
      "\"path\"=\"C:\\\\a \\\"b\\\"\"\r\n"
      "\"n\"=dword:00000001\r\n"
      "@=\"dflt\"\r\n"
      "\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // REG_BINARY is exported as hex: with lowercase comma-separated bytes, and REG_MULTI_SZ as
  // hex(7) with each character widened to two bytes, so a, NUL, b, NUL and the final NUL give
  // 61,00,00,00,62,00,00,00,00,00.
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Exp\\Sub]\r\n\"bin\"=hex:0a,ff\r\n"
                      "\"m\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"),
            std::string::npos)
      << text;
  // Long hex data is wrapped with "\" continuation lines of at most 80 columns.
  size_t expand = text.find("\"e\"=hex(2):78,00,");
  ASSERT_NE(expand, std::string::npos) << text;
  // The first line of the value runs from "e" up to the first CRLF; it must fit in 80 columns, end
  // in a backslash, and be followed by a line indented by two spaces.
  size_t line_end = text.find("\r\n", expand);
  EXPECT_LE(line_end - expand, 80u);
  EXPECT_EQ(text[line_end - 1], '\\');
  EXPECT_EQ(text.substr(line_end + 2, 2), "  ");
  // The file ends with the blank line that closes the last section.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");

  // An existing file needs /y (stdin answers nothing).
  EXPECT_EQ(Reg({"export", key, file}).exit_code, 1);
  // With /y the same export overwrites the file and succeeds.
  EXPECT_EQ(Reg({"export", key, file, "/y"}).exit_code, 0);
}

// The export must land on the named path itself: never written through a symbolic link, and never
// through a fixed temporary name someone else could place first.
TEST_F(RegistryToolTest, ExportGoesExactlyWhereAsked) {
  const std::string key = "HKCU\\Software\\Exp";
  ASSERT_EQ(Reg({"add", key, "/v", "v", "/d", "exported"}).exit_code, 0);
  // The exports directory sits beside the prefix directory, not inside it.
  const std::string dir = prefix_.dir() + "/../exports";
  fs::create_directories(dir);
  prefix_.WriteHostFile(dir + "/victim.txt", "precious");

  // A link as the file, and one planted where a fixed temporary name would be.
  fs::create_symlink(dir + "/victim.txt", dir + "/link.reg");
  fs::create_symlink(dir + "/victim.txt", dir + "/planted.reg.kst-reg-tmp");
  // For both names the export succeeds, the named path is afterwards a plain file holding the
  // export rather than a link, and victim.txt, checked below, keeps its contents.
  for (const char* name : {"link.reg", "planted.reg"}) {
    const auto result = Reg({"export", key, dir + "/" + name, "/y"});
    EXPECT_EQ(result.exit_code, 0) << name << ": " << result.output;
    EXPECT_FALSE(fs::is_symlink(dir + "/" + name)) << name;
    EXPECT_NE(testing::ReadHostFile(dir + "/" + name).find("\"v\"=\"exported\""),
              std::string::npos)
        << name;
  }
  EXPECT_EQ(testing::ReadHostFile(dir + "/victim.txt"), "precious");

  // A pipe stays a pipe and gets the export.
  ASSERT_EQ(mkfifo((dir + "/pipe.reg").c_str(), 0600), 0);
  std::string piped;
  // The reader must run at the same time, because opening a named pipe for writing blocks until a
  // reader opens it; join waits until the tool has finished writing.
  std::thread reader([&] { piped = testing::ReadHostFile(dir + "/pipe.reg"); });
  const auto result = Reg({"export", key, dir + "/pipe.reg", "/y"});
  reader.join();
  EXPECT_EQ(result.exit_code, 0) << result.output;
  EXPECT_TRUE(fs::is_fifo(dir + "/pipe.reg"));
  EXPECT_NE(piped.find("\"v\"=\"exported\""), std::string::npos) << piped;

  // Only these five names may remain: the planted link is left alone and no temporary file is left
  // behind.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"victim.txt", "link.reg", "planted.reg",
                                          "planted.reg.kst-reg-tmp", "pipe.reg"}));
}

// A prefix made without administrator rights must refuse writes under HKLM.
TEST_F(RegistryToolTest, NonAdministratorCannotWriteMachineKeys) {
  CreateMachineOptions options;
  options.admin = false;
  // This prefix is separate from the fixture's, so the tool is run directly against its directory
  // instead of through Reg.
  testing::TempPrefix limited(options);
  auto result = testing::RunTool(
      {testing::ToolPath("kst-reg"), "add", "HKLM\\Software\\X", "/v", "v", "/d", "1"},
      limited.dir());
  // Denied access exits 1 and prints the Windows message text.
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.output.find("Access is denied."), std::string::npos) << result.output;
}

TEST_F(RegistryToolTest, BrokenPrefixOrHiveExitsWithTwoNamingTheFile) {
  const std::string tool = testing::ToolPath("kst-reg");
  // A prefix directory that does not exist must give exit code 2 and a message naming that path.
  auto missing = testing::RunTool({tool, "query", "HKCU\\Software"}, prefix_.dir() + "/nothing");
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.output.find(prefix_.dir() + "/nothing"), std::string::npos) << missing.output;
  // Exactly one newline, so the error is a single line.
  EXPECT_EQ(std::count(missing.output.begin(), missing.output.end(), '\n'), 1) << missing.output;

  const std::string hive = prefix_.dir() + "/user.reg.db";
  // Closes this process's hives before the user hive and its -wal and -shm companion files are
  // removed.
  CloseRegistryHives();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(hive + suffix);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"query", "HKCU\\Software"},
        {"add", "HKCU\\Software\\X", "/v", "v", "/d", "1"}}) {
    auto gone = Reg(args);
    EXPECT_EQ(gone.exit_code, 2) << args[0];
    EXPECT_NE(gone.output.find(hive), std::string::npos) << gone.output;
  }
  // A missing hive fails reads and writes alike; the add must not create an empty hive in its
  // place.
  EXPECT_FALSE(std::filesystem::exists(hive)) << "a lost hive must not be replaced by a new one";

  // Garbage, a file cut to nothing, and a folder in the hive's place.
  const std::vector<std::string> damages = {std::string(4096, '\x01'), "", "folder"};
  for (const std::string& damage : damages) {
    // remove_all clears whatever the previous pass left, including the directory.
    std::filesystem::remove_all(hive);
    if (damage == "folder") {
      std::filesystem::create_directory(hive);
    } else {
      prefix_.WriteHostFile(hive, damage);
    }
    // A query under HKCR must also fail and name this hive.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"query", "HKCU\\Software"},
          {"add", "HKCU\\Software\\X", "/v", "v", "/d", "1"},
          {"query", "HKCR\\.txt"}}) {
      auto damaged = Reg(args);
      // damage.size() tells the cases apart: 4096, 0, or 6 for "folder".
      EXPECT_EQ(damaged.exit_code, 2) << args[0] << " " << args[1] << " on " << damage.size();
      EXPECT_NE(damaged.output.find(hive), std::string::npos) << damaged.output;
      EXPECT_EQ(std::count(damaged.output.begin(), damaged.output.end(), '\n'), 1)
          << damaged.output;
    }
  }
}

}  // namespace
}  // namespace kst::platform
