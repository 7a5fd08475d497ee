// An installed suite for scans: the sample threat database and virus
// definitions in kgdownload, the scan engine on its definitions, a scripted
// view, a fake clock and the virtual-time loop.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/paths.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "qsscan/scan_engine.h"
#include "scan/system_scan.h"
#include "tests/core/installed_app_fixture.h"
#include "tests/scan/threat_samples.h"
#include "tests/support/temp_prefix.h"
#include "ui/event_loop.h"
#include "ui/scripted_view.h"
#include "ui/view.h"
#include "ui/virtual_time_event_loop.h"

namespace kst::scan::testing {

// Each test gets an installed suite. SetUp builds the threat database and virus definitions with
// kst-dbtool, starts the engine and installs the fake clock and virtual-time loop as globals. It
// also builds a SystemScan whose virus test goes through the engine.
class ScanTest : public kst::testing::InstalledAppTest {
 protected:
  void SetUp() override {
    InstalledAppTest::SetUp();
    ASSERT_TRUE(platform::CreateDirectory(std::string(kst::testing::kInstallDir) + "\\kgdownload"));
    // Each tool run writes a file from data/db into kgdownload; a failure stops SetUp with the
    // tool output.
    for (const auto& [command, source, output] :
         {std::tuple{"build-threat", "threats.txt", "kgseed.dat"},
          std::tuple{"build-defs", "definitions.txt", "qshn2.dat"}}) {
      const auto built = kst::testing::RunTool(
          {kst::testing::ToolPath("kst-dbtool"), command,
           std::string(KESTREL_SOURCE_DIR) + "/data/db/" + source,
           Host(std::string(kst::testing::kInstallDir) + "\\kgdownload\\" + output)},
          prefix_->dir());
      ASSERT_EQ(built.exit_code, 0) << built.output;
    }
    qsscan::EngineOptions options;
    options.program_folder = kst::testing::kInstallDir;
    engine_ = std::make_unique<qsscan::ScanEngine>(options);
    platform::SetClock(&clock_);
    ui::SetEventLoop(&loop_);
    scan_ = std::make_unique<SystemScan>(busy_);
    scan_->set_virus_test([this](const std::string& path, std::string* name) {
      char buffer[128] = {};
      // The buffer is zeroed and the call given 127 bytes, so the name stays NUL-terminated; a
      // zero result means no virus was found.
      if (engine_->ScanOneFile(path.c_str(), buffer, 127) == 0) return false;
      *name = buffer;
      return true;
    });
    // The worker starts with no pause, so scans do not wait on the clock first.
    scan_->set_worker_start_pause_ms(0);
    // Loads the database only after both files have been built.
    scan_->database().Load();
    // An empty script, so a view and transcript exist before any test calls Lines.
    Answer("");
  }
  void TearDown() override {
    // The scan goes first, while the view, loop and clock it may use are still installed.
    scan_.reset();
    ui::SetView(nullptr);
    ui::SetEventLoop(nullptr);
    platform::SetClock(nullptr);
    InstalledAppTest::TearDown();
  }

  // Installs a scripted view with these answer rules.
  void Answer(const std::string& rules) {
    // Replacing the view starts a new transcript, dropping earlier lines; a rule the script cannot
    // read fails the test.
    view_ = std::make_unique<ui::ScriptedView>(rules, "");
    ASSERT_TRUE(view_->errors().empty()) << view_->errors()[0];
    ui::SetView(view_.get());
  }
  // Transcript lines that contain `part`.
  std::vector<std::string> Lines(const std::string& part) const {
    std::vector<std::string> found;
    for (const std::string& line : view_->transcript()) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  std::string Host(const std::string& windows_path) const { return prefix_->Host(windows_path); }
  void Write(const std::string& windows_path, std::string_view bytes) const {
    prefix_->WriteHostFile(Host(windows_path), bytes);
  }
  static bool Exists(const std::string& windows_path) { return core::PathKind(windows_path) != -1; }

  // clock_ is declared before loop_ because members are built in declaration order and loop_ takes
  // its address.
  platform::FakeClock clock_;
  ui::VirtualTimeEventLoop loop_{&clock_};
  std::atomic<int> busy_{0};
  std::unique_ptr<qsscan::ScanEngine> engine_;
  std::unique_ptr<SystemScan> scan_;
  std::unique_ptr<ui::ScriptedView> view_;
};

}  // namespace kst::scan::testing
