// A machine prefix with the suite "installed": HKLM dir set, the program
// folder made, and this process acting as its KstApp.exe.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "tests/support/temp_prefix.h"

namespace kst::testing {

inline constexpr char kInstallDir[] = "C:\\Program Files\\Kestrel";

class InstalledAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_ = std::make_unique<TempPrefix>(machine_);
    ASSERT_TRUE(platform::CreateDirectory("C:\\Program Files") ||
                core::PathKind("C:\\Program Files") == 1);
    ASSERT_TRUE(platform::CreateDirectory(kInstallDir));
    ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                                     core::setting::kDir, kInstallDir));
    core::OverrideExecutablePath(std::string(kInstallDir) + "\\KstApp.exe");
  }
  void TearDown() override {
    core::OverrideExecutablePath("");
    prefix_.reset();
  }

  std::string IniHostPath() const {
    return prefix_->Host(std::string(kInstallDir) + "\\kst_sys.ini");
  }
  std::string IniText() const { return ReadHostFile(IniHostPath()); }

  // What the prefix is made with; a test sets it before SetUp.
  platform::CreateMachineOptions machine_;
  std::unique_ptr<TempPrefix> prefix_;
};

}  // namespace kst::testing
