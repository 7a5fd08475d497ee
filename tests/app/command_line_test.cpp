/*
 * Checks the command-line helpers of app/command_line. Command words compare without case after
 * outer quotes are trimmed. Path lists split at bars, and arguments are quoted when joined.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace kst::app {
namespace {

TEST(CommandLineTest, WordsCompareWithoutCaseAfterTrimmingQuotes) {
  struct Case {
    const char* text;
    CommandWord word;
  };
  // Anything that is not exactly one word maps to kPath, including a word followed by more text.
  // An empty text and a quoted empty text both give kNone.
  const Case cases[] = {
      {"", CommandWord::kNone},
      {"\"\"", CommandWord::kNone},
      {"uninstall", CommandWord::kUninstall},
      {"UNINSTALL", CommandWord::kUninstall},
      {"UnInstall", CommandWord::kUninstall},
      {"\"login\"", CommandWord::kLogin},
      {"Quit", CommandWord::kQuit},
      {"stop", CommandWord::kStop},
      {"SecureFolder", CommandWord::kSecureFolder},
      {"logout", CommandWord::kLogout},
      {"\"Password\"", CommandWord::kPassword},
      {"move", CommandWord::kMove},
      {"AutoLogout", CommandWord::kAutoLogout},
      {"Update", CommandWord::kUpdate},
      {"quit now", CommandWord::kPath},
      {"C:\\My Files\\a.vxf", CommandWord::kPath},
      {"\"C:\\My Files\\a.vxf\"", CommandWord::kPath},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseCommandWord(c.text), c.word) << c.text;
  // TrimQuotes keeps the blank inside the path.
  EXPECT_EQ(TrimQuotes("\"C:\\a b.vxf\""), "C:\\a b.vxf");
  EXPECT_TRUE(IsUninstallWord("Uninstall"));
  EXPECT_FALSE(IsUninstallWord("\"uninstall\""));  // the administrator test is untrimmed
}

TEST(CommandLineTest, ListsSplitAtBarsWithoutEmptyItems) {
  // Doubled and trailing bars give no empty items, and a blank inside an item stays.
  EXPECT_EQ(SplitPathList("C:\\a|C:\\b c||C:\\d|"),
            (std::vector<std::string>{"C:\\a", "C:\\b c", "C:\\d"}));
  EXPECT_TRUE(SplitPathList("").empty());
  EXPECT_TRUE(SplitPathList("|").empty());
}

TEST(CommandLineTest, ArgumentsWithBlanksAreQuotedWhenJoined) {
  // Only an argument containing a blank is quoted. An empty list joins to an empty string.
  EXPECT_EQ(JoinArguments({"C:\\My Files\\a.vxf"}), "\"C:\\My Files\\a.vxf\"");
  EXPECT_EQ(JoinArguments({"login"}), "login");
  EXPECT_EQ(JoinArguments({}), "");
}

}  // namespace
}  // namespace kst::app
