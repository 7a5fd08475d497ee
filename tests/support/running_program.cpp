/*
 * Runs a program of the prefix as a separate process under the scripted view. StartScripted
 * launches it with the view's environment. WaitFor and its wrappers poll registry values that the
 * program writes. EndProgram stops it, first by request and then by force.
 */
#include "tests/support/running_program.h"

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "tests/support/temp_prefix.h"

namespace kst::testing {

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  // Polls every 20 ms. The condition is tested before the deadline on each pass, so it gets a last
  // try even when timeout_ms is 0.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool WaitForFirstPanel(int timeout_ms) {
  return WaitFor(
      [] {
        uint32_t stamp = 0;
        // Only the read succeeding counts here; the stamp's value is not inspected.
        return core::ReadRegDword(platform::RegRoot::kCurrentUser, core::kSettingsKey,
                                  core::setting::kActivityTime, &stamp);
      },
      timeout_ms);
}

bool WaitForWebsiteChecking(int timeout_ms) {
  return WaitFor(
      [] {
        uint32_t on = 0;
        return core::ReadRegDword(platform::RegRoot::kCurrentUser, core::kSettingsKey,
                                  core::setting::kIwdlState, &on) &&
               on == 1;
      },
      timeout_ms);
}

std::unique_ptr<platform::Process> StartScripted(const std::string& command_line,
                                                 const std::string& script,
                                                 const std::string& transcript) {
  setenv("KESTREL_UI", "scripted", 1);
  setenv("KESTREL_UI_SCRIPT", script.c_str(), 1);
  setenv("KESTREL_UI_TRANSCRIPT", transcript.c_str(), 1);
  // The child must not inherit this process's open hives.
  platform::CloseRegistryHives();
  auto program = platform::StartProcess(command_line);
  // The variables are set only around StartProcess, so later tools started by this process do not
  // see them.
  unsetenv("KESTREL_UI");
  unsetenv("KESTREL_UI_SCRIPT");
  unsetenv("KESTREL_UI_TRANSCRIPT");
  return program;
}

void EndProgram(platform::Process* program, const std::vector<std::string>& ask_to_end,
                const std::string& prefix) {
  // Wait(0) tests without blocking; a null handle or a program that is already gone needs nothing.
  if (!program || program->Wait(0)) return;
  RunTool(ask_to_end, prefix);
  // The program gets ten seconds to quit after the request, is then forced with exit code 1, and
  // gets up to five more seconds to be reaped.
  if (!program->Wait(10'000)) platform::TerminateProcess(program->pid(), 1);
  program->Wait(5'000);
}

}  // namespace kst::testing
