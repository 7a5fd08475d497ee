// The suite installed by kst-setup in a throw-away prefix, and KstApp.exe run
// from there as a real process with its dialogs answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"
#include "tests/support/temp_prefix.h"

namespace kst::testing {

inline constexpr char kInstalledApp[] = "C:\\Program Files\\Kestrel\\KstApp.exe";

class InstalledSuiteTest : public ::testing::Test {
 protected:
  // Installs the suite. A derived SetUp calls it in ASSERT_NO_FATAL_FAILURE,
  // so that nothing runs on a prefix where the installation failed.
  void SetUp() override;
  void TearDown() override { EndApp(); }

  // The answers the scripted view gives from the next start on.
  void WriteScript(std::string_view answers) const;
  // Starts KstApp.exe answering from the script.
  void StartApp();
  // StartApp on a fresh installation, and waits until the first panel is up.
  void StartAppAtFirstPanel(int timeout_ms = 10'000);
  // Asks a KstApp.exe that still runs to quit, and ends it by force if it does not.
  void EndApp();
  // Runs a program (argv) in the prefix with its dialogs answered from the script.
  ToolResult RunScripted(const std::vector<std::string>& argv) const;

  TempPrefix prefix_;
  std::string script_;  // host paths
  std::string transcript_;
  std::unique_ptr<platform::Process> app_;
};

}  // namespace kst::testing
