// A program of the prefix running as a real process under the scripted view,
// for tests that talk to it from outside.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace kst::testing {

// Polls a condition on real time: the other side is a real process.
bool WaitFor(const std::function<bool()>& done, int timeout_ms);

// Starts `command_line` (a program of the prefix in force) with its dialogs
// answered from the `script` file and written to the `transcript` file.
std::unique_ptr<platform::Process> StartScripted(const std::string& command_line,
                                                 const std::string& script,
                                                 const std::string& transcript);

// Waits for a KstApp.exe that was started on a fresh installation to open
// its panel. The first start ever shows the panel, which stamps the activity
// time; from then on hand-off values are no longer cleared by the opening.
// (Probing the mutex instead would race the program for it.)
bool WaitForFirstPanel(int timeout_ms = 10'000);

// Waits for a running KstApp.exe to switch website checking on, as it does
// at start-up when the setting asks for it.
bool WaitForWebsiteChecking(int timeout_ms);

// Ends a program that may still run: runs `ask_to_end` (argv of a second
// start that asks it to end, in `prefix`), waits, and ends it by force when
// it does not go.
void EndProgram(platform::Process* program, const std::vector<std::string>& ask_to_end,
                const std::string& prefix);

}  // namespace kst::testing
