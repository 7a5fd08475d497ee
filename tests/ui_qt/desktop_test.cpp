// The suite on a real X server: Xvfb with a notification area (trayer), the
// suite installed into a fresh prefix, KstApp.exe on the display, and
// xdotool as the user's hands.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tests/support/running_program.h"
#include "tests/support/temp_prefix.h"

namespace kst::testing {
namespace {

namespace fs = std::filesystem;

std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
  return "";
}

// A host process this test started and ends.
class HostProcess {
 public:
  HostProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& output) {
    pid_ = fork();
    if (pid_ != 0) return;
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(out, 1);
    dup2(out, 2);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  ~HostProcess() { End(); }
  pid_t pid() const { return pid_; }
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return pid_ > 0;
  }
  // Once it has ended by itself: its exit code (128 + signal when one ended it).
  int exit_code() const { return exit_code_; }
  void End() {
    if (!Running()) return;
    kill(pid_, SIGTERM);
    if (!WaitFor([&] { return !Running(); }, 5000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int exit_code_ = -1;
};

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "trayer", "xdotool", "xwininfo"})
      if (Which(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    dir_ = prefix_.dir() + "/desktop";
    fs::create_directories(dir_);
    // A display of our own: servers started at once may race for the same
    // number, so each test tries numbers from its own and keeps the first
    // whose lock file names its server.
    for (int n = 100 + getpid() % 400, tries = 0; tries < 20 && display_.empty(); ++n, ++tries) {
      auto server = std::make_unique<HostProcess>(
          std::vector<std::string>{Which("Xvfb"), ":" + std::to_string(n), "-screen", "0",
                                   "1280x800x24", "-nolisten", "tcp", "-noreset"},
          std::map<std::string, std::string>{}, dir_ + "/xvfb.log");
      const std::string candidate = ":" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      auto ours = [&] {
        return std::atoi(ReadHostFile(lock).c_str()) == server->pid() &&
               RunTool({Which("xwininfo"), "-root"}, prefix_.dir(), {{"DISPLAY", candidate}})
                       .output.find("Window id") != std::string::npos;
      };
      WaitFor([&] { return !server->Running() || ours(); }, 10'000);
      if (server->Running() && ours()) {
        display_ = candidate;
        xvfb_ = std::move(server);
      }
    }
    ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
    ASSERT_EQ(RunTool({ToolPath("kst-setup"), "--from", ToolPath("")}, prefix_.dir()).exit_code, 0);
    app_path_ = prefix_.Host("C:\\Program Files\\Kestrel\\KstApp.exe");
  }
  void TearDown() override {
    app_.reset();
    drag_.reset();
    tray_.reset();
    xvfb_.reset();
  }

  void StartTray() {
    tray_ = std::make_unique<HostProcess>(
        std::vector<std::string>{Which("trayer"), "--edge", "top", "--align", "right", "--widthtype",
                                 "request", "--height", "24", "--SetDockType", "false"},
        std::map<std::string, std::string>{{"DISPLAY", display_}}, dir_ + "/trayer.log");
  }
  void StartApp(const std::string& argument = "") {
    platform::CloseRegistryHives();
    std::vector<std::string> argv{app_path_};
    if (!argument.empty()) argv.push_back(argument);
    app_ = std::make_unique<HostProcess>(
        argv,
        std::map<std::string, std::string>{
            {"DISPLAY", display_}, {"KESTREL_PREFIX", prefix_.dir()}, {"KESTREL_UI", ""}},
        dir_ + "/app.log");
  }
  std::string AppOutput() const { return ReadHostFile(dir_ + "/app.log"); }
  bool WaitForOutput(const std::string& text, int timeout_ms = 15'000) {
    return WaitFor([&] { return AppOutput().find(text) != std::string::npos; }, timeout_ms);
  }
  // Runs an X tool on the display; its output.
  std::string X(std::vector<std::string> argv) {
    argv[0] = Which(argv[0]);
    return RunTool(argv, prefix_.dir(), {{"DISPLAY", display_}}).output;
  }
  // The id of the visible window named exactly `name`, or "".
  std::string WindowNamed(const std::string& name) {
    const std::string found = X({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"});
    return found.substr(0, found.find('\n'));
  }
  // Top-left corner of a window.
  std::pair<int, int> Position(const std::string& window) {
    const std::string geometry = X({"xdotool", "getwindowgeometry", window});
    int x = 0, y = 0;
    const size_t at = geometry.find("Position: ");
    if (at != std::string::npos) std::sscanf(geometry.c_str() + at, "Position: %d,%d", &x, &y);
    return {x, y};
  }
  void Click(int x, int y, int button = 1) {
    X({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)});
  }
  // True when the notification area holds an icon window of the suite.
  bool IconDocked() {
    const std::string tree = X({"xwininfo", "-root", "-tree"});
    const size_t panel = tree.find("(\"panel\" \"trayer\")");
    return panel != std::string::npos && tree.find("(\"Kestrel\" \"Kestrel\")", panel) != std::string::npos;
  }

  TempPrefix prefix_;
  std::string dir_;
  std::string display_;
  std::string app_path_;
  std::unique_ptr<HostProcess> xvfb_, tray_, app_, drag_;
};

// The icon sits at the right end of the notification area along the top.
constexpr int kIconX = 1268;
constexpr int kIconY = 12;

TEST_F(DesktopTest, PanelAndTrayIconShowAndTheMenuAndHotKeyReachTheProgram) {
  StartTray();
  StartApp();
  // The first start ever shows the panel.
  ASSERT_TRUE(WaitForOutput("Kestrel panel shown")) << AppOutput();
  EXPECT_TRUE(WaitFor([&] { return !WindowNamed("KG Kestrel Panel").empty(); }, 10'000));
  EXPECT_TRUE(WaitFor([&] { return IconDocked(); }, 10'000));
  // The menu of a visible panel offers "&Hide Kestrel".
  Click(kIconX, kIconY, 3);
  X({"xdotool", "sleep", "0.5", "key", "Down", "Return"});
  EXPECT_TRUE(WaitForOutput("Kestrel panel hidden")) << AppOutput();
  EXPECT_TRUE(WaitFor([&] { return WindowNamed("KG Kestrel Panel").empty(); }, 10'000));
  // A double-click shows it again; Ctrl+Shift+F10 ends the program.
  X({"xdotool", "mousemove", std::to_string(kIconX), std::to_string(kIconY), "click", "--repeat", "2",
     "--delay", "80", "1"});
  EXPECT_TRUE(WaitFor([&] { return !WindowNamed("KG Kestrel Panel").empty(); }, 10'000)) << AppOutput();
  X({"xdotool", "key", "ctrl+shift+F10"});
  EXPECT_TRUE(WaitForOutput("Kestrel has ended")) << AppOutput();
  EXPECT_TRUE(WaitFor([&] { return !app_->Running(); }, 10'000));
}

TEST_F(DesktopTest, NotificationAreaThatAppearsLaterGetsTheIcon) {
  StartApp();
  // The icon was added before the panel first showed.
  ASSERT_TRUE(WaitForOutput("Kestrel panel shown")) << AppOutput();
  EXPECT_FALSE(IconDocked());
  StartTray();
  EXPECT_TRUE(WaitFor([&] { return IconDocked(); }, 15'000)) << AppOutput();
  // The program heard "TaskbarCreated" and added its icon again.
  EXPECT_TRUE(WaitForOutput("Kestrel tray removed\nKestrel tray shown")) << AppOutput();
}

TEST_F(DesktopTest, FileDroppedOnSecurelyDeleteIsWipedAfterTwoConfirmations) {
  const std::string victim = prefix_.Host("C:\\victim.txt");
  prefix_.WriteHostFile(victim, "secret");
  StartApp();
  ASSERT_TRUE(WaitForOutput("Kestrel panel shown")) << AppOutput();
  std::string panel;
  ASSERT_TRUE(WaitFor([&] { return !(panel = WindowNamed("KG Kestrel Panel")).empty(); }, 10'000));
  const auto [px, py] = Position(panel);
  Click(px + 97, py + 240);             // the tools page
  Click(px + 194 + 110, py + 74 + 124);  // its Securely Delete tile
  std::string window;
  ASSERT_TRUE(WaitFor([&] { return !(window = WindowNamed("Securely Delete")).empty(); }, 10'000))
      << AppOutput();
  const auto [wx, wy] = Position(window);
  drag_ = std::make_unique<HostProcess>(
      std::vector<std::string>{ToolPath("kst-test-drag"), "20", "20", victim},
      std::map<std::string, std::string>{{"DISPLAY", display_}}, dir_ + "/drag.log");
  X({"xdotool", "sleep", "1.5", "mousemove", "50", "40", "sleep", "0.3", "mousedown", "1"});
  for (int step = 1; step <= 12; ++step) {
    const int x = 50 + (wx + 250 - 50) * step / 12;
    const int y = 40 + (wy + 230 - 40) * step / 12;
    X({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "sleep", "0.05"});
  }
  X({"xdotool", "sleep", "0.3", "mouseup", "1", "sleep", "1"});
  // The window's default button; "Yes, I do." below the chosen "No" and OK;
  // then Yes.
  X({"xdotool", "windowfocus", window, "key", "Return", "sleep", "1", "key", "Down", "sleep", "0.3",
     "key", "Return", "sleep", "1", "key", "Return"});
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(victim); }, 10'000)) << AppOutput();
}

TEST_F(DesktopTest, QuitAndTermEndItWhileADialogIsOpenAndItStartsAgainAtOnce) {
  // Website checking on, so that the program answers the browser.
  ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kCkrl, 1));
  const struct {
    const char* how;
    bool by_signal;
  } cases[] = {{"quit", false}, {"SIGTERM", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const size_t start = AppOutput().size();
    const auto output = [&] { return AppOutput().substr(start); };
    StartApp();
    ASSERT_TRUE(WaitFor([&] { return output().find("Kestrel is running") != std::string::npos; },
                        15'000))
        << output();
    ASSERT_TRUE(WaitFor(
        [] {
          uint32_t on = 0;
          return core::ReadRegDword(platform::RegRoot::kCurrentUser, core::kSettingsKey,
                                    core::setting::kIwdlState, &on) &&
                 on == 1;
        },
        15'000))
        << output();
    // The hand-off of a Securely Delete opens its question on the display.
    const std::string victim = "C:\\Work\\kept.txt";
    prefix_.WriteHostFile(prefix_.Host(victim), "very secret");
    ASSERT_EQ(RunTool({ToolPath("kst-reg"), "add", "HKCU\\Software\\Quillon\\kstguard", "/v",
                       "delline", "/d", victim, "/f"},
                      prefix_.dir())
                  .exit_code,
              0);
    ASSERT_TRUE(WaitFor([&] { return !WindowNamed("Question").empty(); }, 10'000)) << output();

    // The browser's question is answered while the dialog waits.
    const std::string script = prefix_.dir() + "/browser-script.txt";
    prefix_.WriteHostFile(script, "dialog:102 => IDOK always\n");
    const auto browsed = RunTool(
        {prefix_.Host("C:\\Program Files\\Internet Explorer\\iexplore.exe"),
         "http://malware-drop.example.org/"},
        prefix_.dir(), {{"KESTREL_UI", "scripted"}, {"KESTREL_UI_SCRIPT", script}});
    EXPECT_EQ(browsed.exit_code, 1) << browsed.output;
    EXPECT_EQ(browsed.output, "cancelled http://malware-drop.example.org/\n");

    if (c.by_signal) {
      kill(app_->pid(), SIGTERM);
    } else {
      const auto quit = RunTool({app_path_, "quit"}, prefix_.dir());
      EXPECT_EQ(quit.exit_code, 0) << quit.output;
    }
    ASSERT_TRUE(WaitFor([&] { return !app_->Running(); }, 15'000)) << output();
    EXPECT_EQ(app_->exit_code(), 0) << output();
    EXPECT_NE(output().find("Kestrel has ended"), std::string::npos) << output();
    EXPECT_TRUE(WindowNamed("Question").empty());
    EXPECT_TRUE(prefix_.Exists(victim)) << "the cancel answer deletes nothing";
    // The exit steps ran: the instance is free for the next start.
    EXPECT_FALSE(platform::NamedMutex::Create(app::kInstanceMutexName)->already_exists());
  }
}

}  // namespace
}  // namespace kst::testing
