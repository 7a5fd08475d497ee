// KstApp.exe as a person runs it on a terminal: its questions wait on the
// console while the program goes on working, and quit, Ctrl+C and SIGTERM
// end it in order, whatever it is asking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "app/startup.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tests/support/installed_suite.h"
#include "tests/support/running_program.h"

namespace kst::app {
namespace {

using platform::RegRoot;
using testing::ReadHostFile;
using testing::RunTool;
using testing::ToolPath;
using testing::WaitFor;

constexpr auto& kExe = testing::kInstalledApp;
constexpr char kIexplore[] = "C:\\Program Files\\Internet Explorer\\iexplore.exe";

// KstApp.exe with the console view, its terminal a pipe this test writes to
// and its output (stdout and stderr) a file.
class ConsoleProgram {
 public:
  ConsoleProgram(const std::string& exe, const std::string& prefix, const std::string& log)
      : log_(log) {
    int input[2];
    EXPECT_EQ(pipe2(input, O_CLOEXEC), 0);
    // Emptied here, so that what an earlier run wrote is never read as this one's.
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    platform::CloseRegistryHives();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(input[0], 0);
      dup2(out, 1);
      dup2(out, 2);
      setenv("KESTREL_PREFIX", prefix.c_str(), 1);
      setenv("KESTREL_UI", "console", 1);
      unsetenv("KESTREL_UI_SCRIPT");
      unsetenv("DISPLAY");
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    close(out);
    terminal_ = input[1];
  }
  ~ConsoleProgram() {
    close(terminal_);
    if (!ended_ && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string Output() const { return ReadHostFile(log_); }
  bool WaitForOutput(const std::string& text, int timeout_ms) const {
    return WaitFor([&] { return Output().find(text) != std::string::npos; }, timeout_ms);
  }
  void Signal(int signal) { kill(pid_, signal); }
  // The exit code (128 + signal when a signal ended it), or nullopt while it runs.
  std::optional<int> Wait(int timeout_ms) {
    int status = 0;
    const bool done = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, timeout_ms);
    if (!done) return std::nullopt;
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
  int terminal_ = -1;
  bool ended_ = false;
};

class KstAppConsoleTest : public testing::InstalledSuiteTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InstalledSuiteTest::SetUp());
    // Website checking on, so that the program answers the browser.
    ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kCkrl, 1));
    log_ = prefix_.dir() + "/console.log";
  }

  std::unique_ptr<ConsoleProgram> Start() {
    auto program = std::make_unique<ConsoleProgram>(prefix_.Host(kExe), prefix_.dir(), log_);
    EXPECT_TRUE(program->WaitForOutput("Kestrel is running", 15'000)) << program->Output();
    return program;
  }

  // Writes the hand-off value that asks for a Securely Delete, and waits for
  // the first question on the terminal.
  void AskToDelete(ConsoleProgram* program, const std::string& victim) {
    prefix_.WriteHostFile(prefix_.Host(victim), "very secret");
    const auto reg = RunTool({ToolPath("kst-reg"), "add", "HKCU\\Software\\Quillon\\kstguard", "/v",
                              "delline", "/d", victim, "/f"},
                             prefix_.dir());
    ASSERT_EQ(reg.exit_code, 0) << reg.output;
    ASSERT_TRUE(program->WaitForOutput("Securely Delete the following", 10'000))
        << program->Output();
  }

  std::string log_;
};

TEST_F(KstAppConsoleTest, AQuestionOnTheTerminalHoldsNeitherTheBrowserNorQuit) {
  auto program = Start();
  ASSERT_TRUE(testing::WaitForWebsiteChecking(15'000)) << program->Output();
  const std::string victim = "C:\\Work\\secret.txt";
  AskToDelete(program.get(), victim);

  // The browser's question is answered within its wait: the listed site is
  // refused while the Securely Delete question still waits.
  const std::string script = prefix_.dir() + "/browser-script.txt";
  prefix_.WriteHostFile(script, "dialog:102 => IDOK always\n");
  const auto browsed =
      RunTool({prefix_.Host(kIexplore), "http://malware-drop.example.org/"}, prefix_.dir(),
              {{"KESTREL_UI", "scripted"}, {"KESTREL_UI_SCRIPT", script}});
  EXPECT_EQ(browsed.exit_code, 1) << browsed.output;
  EXPECT_EQ(browsed.output, "cancelled http://malware-drop.example.org/\n");

  const auto quit = RunTool({prefix_.Host(kExe), "quit"}, prefix_.dir());
  EXPECT_EQ(quit.exit_code, 0) << quit.output;
  EXPECT_EQ(program->Wait(15'000), 0) << program->Output();
  const std::string output = program->Output();
  const size_t cancelled = output.find("(no answer");
  ASSERT_NE(cancelled, std::string::npos) << output;
  EXPECT_NE(output.find("Kestrel has ended", cancelled), std::string::npos) << output;
  EXPECT_EQ(core::PathKind(victim), 0) << "the cancel answer deletes nothing";
}

TEST_F(KstAppConsoleTest, HelpVersionAndUnknownWordsStartAndHandOverNothing) {
  const struct {
    const char* word;
    int exit_code;
    const char* error;
  } cases[] = {
      {"--help", 0, ""},
      {"--version", 0, ""},
      {"frobnicate", 2,
       "KstApp.exe: \"frobnicate\" is neither a command word nor an existing file (see "
       "KstApp.exe --help)\n"},
      {"C:\\nowhere\\file.vxf", 2,
       "KstApp.exe: \"C:\\nowhere\\file.vxf\" is neither a command word nor an existing "
       "file (see KstApp.exe --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const auto result = testing::RunToolStreams({prefix_.Host(kExe), c.word}, prefix_.dir());
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(
        core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kCmdLine),
        "");
    EXPECT_FALSE(platform::NamedMutex::Create(kInstanceMutexName)->already_exists());
  }
}

TEST_F(KstAppConsoleTest, APathWithBlanksHandedOverIsQuotedOnce) {
  auto program = Start();
  const std::string path = "C:\\Work\\my notes.txt";
  prefix_.WriteHostFile(prefix_.Host(path), "notes");
  const auto handed =
      RunTool({prefix_.Host(kExe), path}, prefix_.dir(), {{"KESTREL_UI", "console"}});
  EXPECT_EQ(handed.exit_code, 0) << handed.output;
  EXPECT_EQ(handed.output, "Kestrel is already running; it takes over \"" + path + "\"\n");
  program->Signal(SIGTERM);
  EXPECT_EQ(program->Wait(15'000), 0) << program->Output();
}

TEST_F(KstAppConsoleTest, CtrlCAndTermEndItAsQuitDoesAndANewStartWorksAtOnce) {
  const struct {
    int signal;
    bool question_pending;
  } cases[] = {{SIGINT, false}, {SIGTERM, true}, {SIGINT, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.signal) + (c.question_pending ? " asking" : ""));
    auto program = Start();
    // What scripts/run asks before it starts a second one.
    const auto running = RunTool({ToolPath("kst-machine"), "info"}, prefix_.dir());
    EXPECT_NE(running.output.find("program KstApp.exe: running"), std::string::npos)
        << running.output;
    if (c.question_pending) AskToDelete(program.get(), "C:\\Work\\kept.txt");
    program->Signal(c.signal);
    EXPECT_EQ(program->Wait(15'000), 0) << program->Output();
    EXPECT_NE(program->Output().find("Kestrel has ended"), std::string::npos) << program->Output();
    // The exit steps ran: the instance is free for the next start.
    EXPECT_FALSE(platform::NamedMutex::Create(kInstanceMutexName)->already_exists());
    EXPECT_EQ(RunTool({ToolPath("kst-machine"), "info"}, prefix_.dir()).output.find("KstApp.exe"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace kst::app
