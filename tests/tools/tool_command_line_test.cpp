// The shared command line of the tools, in process.
#include "tools/common/tool_command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace kst::tools {
namespace {

// The two-line synopsis is expected to come out of HelpText as a "Usage:" line for the first form
// and an "or:" line for the second.
constexpr ToolHelp kHelp = {
    .name = "t",
    .synopsis = "run FILE\nlist",
    .purpose = "Does things.",
    .body = "Commands:\n  run   run it\n",
};

// done holds an exit code only when StartTool ended the run itself (help, version or a refused
// option); args gets the words left for the tool and out whatever went to stdout.
struct Started {
  std::optional<int> done;
  std::vector<std::string> args;
  std::string out;
};

// Puts the tool name first, as a real main receives it; the char pointers point into words, which
// is a by-value parameter kept alive until StartTool has returned.
Started Start(std::vector<std::string> words) {
  words.insert(words.begin(), "t");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  Started s;
  ::testing::internal::CaptureStdout();
  s.done = StartTool(kHelp, static_cast<int>(argv.size()), argv.data(), &s.args);
  s.out = ::testing::internal::GetCapturedStdout();
  return s;
}

TEST(ToolCommandLineTest, StartTakesTheCommonOptionsAnywhereBeforeTheEnd) {
  struct Case {
    std::vector<std::string> argv;
    std::vector<std::string> args;
    std::string prefix;  // in force afterwards; "" for unchanged
  };
  // The third case shows that "--" ends option parsing: every later word, even --prefix and -h, is
  // left to the tool along with the "--" itself, while "-" and "-5" are never taken as options.
  const Case cases[] = {
      {{"run", "--prefix", "/p/one", "FILE"}, {"run", "FILE"}, "/p/one"},
      {{"--prefix=/p/two", "list"}, {"list"}, "/p/two"},
      {{"run", "--", "--prefix", "/p/three", "-h"},
       {"run", "--", "--prefix", "/p/three", "-h"},
       ""},
      {{"run", "-5", "-"}, {"run", "-5", "-"}, ""},
  };
  for (const Case& c : cases) {
    // Set before every case so that a case expecting no change can be told apart from one that
    // sets the prefix.
    platform::UsePrefix("/p/unchanged");
    const Started s = Start(c.argv);
    EXPECT_FALSE(s.done) << c.argv[0];
    EXPECT_EQ(s.args, c.args) << c.argv[0];
    EXPECT_EQ(platform::PrefixDir(), c.prefix.empty() ? "/p/unchanged" : c.prefix) << c.argv[0];
    EXPECT_EQ(s.out, "");
  }
  // Clears the prefix so later tests do not inherit the last one set here.
  platform::UsePrefix("");
}

TEST(ToolCommandLineTest, HelpAndVersionEndAtOnceAndAMissingPrefixIsAnError) {
  const std::string help = HelpText(kHelp);
  EXPECT_TRUE(help.starts_with("Usage: t run FILE\n  or:  t list\nDoes things.\n\nCommands:\n"))
      << help;
  EXPECT_NE(help.find("--prefix DIR"), std::string::npos);
  EXPECT_NE(help.find("Exit status:\n  0  done\n  2  "), std::string::npos) << help;

  // Each help spelling, even after the command, prints exactly the HelpText output and ends the
  // run with kExitOk.
  for (const char* word : {"-h", "--help", "/?"}) {
    const Started s = Start({"run", word, "FILE"});
    EXPECT_EQ(s.done, kExitOk) << word;
    EXPECT_EQ(s.out, help) << word;
  }
  const Started version = Start({"list", "--version"});
  EXPECT_EQ(version.done, kExitOk);
  EXPECT_EQ(version.out, "t (Kestrel) build 396\n");

  // A --prefix with no word after it, or with an empty value after "=", is refused with one stderr
  // line that names the tool.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"run", "--prefix"}, {"--prefix=", "run"}}) {
    ::testing::internal::CaptureStderr();
    const Started s = Start(bad);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.done, kExitError) << bad[1];
    EXPECT_EQ(err, "t: --prefix needs a folder (see t --help)\n");
  }
}

TEST(ToolCommandLineTest, OwnOptionsAreTakenByExactNameUpToTheEnd) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string value;
    std::vector<std::string> left;
  };
  // Matching is by exact name, so --username stays. Given twice, the last value wins. A --user
  // with nothing after it, or with only "--" after it, fails and leaves both args and value
  // untouched.
  const Case cases[] = {
      {{"a", "--user", "u", "b"}, true, "u", {"a", "b"}},
      {{"--user=u=v"}, true, "u=v", {}},
      {{"--user", "first", "--user=last"}, true, "last", {}},
      {{"--username", "x"}, true, "(none)", {"--username", "x"}},
      {{"a", "--", "--user", "x"}, true, "(none)", {"a", "--", "--user", "x"}},
      {{"a", "--user"}, false, "(none)", {"a", "--user"}},
      {{"--user", "--", "x"}, false, "(none)", {"--user", "--", "x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Starts as "(none)" so the test can see whether TakeOption wrote a value.
    std::string value = "(none)";
    std::string error;
    EXPECT_EQ(TakeOption(&args, "--user", &value, &error), c.ok) << c.args[0];
    EXPECT_EQ(value, c.value) << c.args[0];
    EXPECT_EQ(args, c.left) << c.args[0];
    EXPECT_EQ(error.empty(), c.ok) << error;
  }

  // TakeFlag removes every --all before the "--" but keeps the one after it. It returns true when
  // at least one was taken, and false for a flag that is absent.
  std::vector<std::string> flags = {"--all", "x", "--all", "--", "--all"};
  EXPECT_TRUE(TakeFlag(&flags, "--all"));
  EXPECT_EQ(flags, (std::vector<std::string>{"x", "--", "--all"}));
  EXPECT_FALSE(TakeFlag(&flags, "--none"));
}

TEST(ToolCommandLineTest, EndOptionsFindsLeftoversAndDropsTheEndMark) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string unknown;
    std::vector<std::string> left;
  };
  // A leftover word starting with "-" is reported unless it is "-" alone or a number such as "-5".
  // On success only the first "--" is dropped, and a later "--" stays as a plain word.
  const Case cases[] = {
      {{"a", "-5", "-", "C:\\x"}, true, "", {"a", "-5", "-", "C:\\x"}},
      {{"a", "--bogus"}, false, "--bogus", {"a", "--bogus"}},
      {{"-x", "a"}, false, "-x", {"-x", "a"}},
      {{"a", "--", "-x", "--"}, true, "", {"a", "-x", "--"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    std::string unknown;
    EXPECT_EQ(EndOptions(&args, &unknown), c.ok) << c.args[0];
    EXPECT_EQ(unknown, c.unknown);
    EXPECT_EQ(args, c.left) << c.args[0];
  }
}

TEST(ToolCommandLineTest, FailWritesOneLine) {
  Start({"list"});  // names the tool
  ::testing::internal::CaptureStderr();
  // Fail puts a multi-line message on one line: the inner newline becomes a space and the trailing
  // one is dropped. It returns kExitError unless a code is passed.
  EXPECT_EQ(Fail("cannot read\nC:\\x\n"), kExitError);
  EXPECT_EQ(Fail("no", 1), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "t: cannot read C:\\x\nt: no\n");
}

}  // namespace
}  // namespace kst::tools
