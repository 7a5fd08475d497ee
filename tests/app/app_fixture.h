// A machine prefix with the suite "installed": HKLM dir set, the program
// folder made, and this process acting as its KstApp.exe.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/paths.h"
#include "app/setting_names.h"
#include "app/settings_store.h"
#include "platform/files.h"
#include "tests/support/temp_prefix.h"

namespace kst::testing {

inline constexpr char kInstallDir[] = "C:\\Program Files\\Kestrel";

class InstalledAppTest : public ::testing::Test {
 protected:
  // "C:\Program Files" may already exist in the prefix, so a failed create passes when PathKind
  // reports a folder (1). The Kestrel folder itself must be new.
  void SetUp() override {
    prefix_ = std::make_unique<TempPrefix>();
    ASSERT_TRUE(platform::CreateDirectory("C:\\Program Files") ||
                app::PathKind("C:\\Program Files") == 1);
    ASSERT_TRUE(platform::CreateDirectory(kInstallDir));
    ASSERT_TRUE(app::WriteRegString(platform::RegRoot::kLocalMachine, app::kSettingsKey,
                                    app::setting::kDir, kInstallDir));
    // Paths the app derives from its own executable now point into kInstallDir.
    app::OverrideExecutablePath(std::string(kInstallDir) + "\\KstApp.exe");
  }
  // The override is cleared before the prefix goes, so no later test sees a path into a removed
  // prefix.
  void TearDown() override {
    app::OverrideExecutablePath("");
    prefix_.reset();
  }

  // Maps the in-machine path of kst_sys.ini to the file's place on the host.
  std::string IniHostPath() const {
    return prefix_->Host(std::string(kInstallDir) + "\\kst_sys.ini");
  }
  std::string IniText() const { return ReadHostFile(IniHostPath()); }

  std::unique_ptr<TempPrefix> prefix_;
};

}  // namespace kst::testing
