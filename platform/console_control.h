// Console control port: SetConsoleCtrlHandler. The host's requests to end a
// program arrive as console control events: Ctrl+C (SIGINT) as kCtrlCEvent,
// the terminal going away (SIGHUP) as kCtrlCloseEvent, a request to end from
// the system or another program (SIGTERM) as kCtrlShutdownEvent.
//
// As on Windows, handlers run on a thread of their own, the one added last
// first, until one returns true; when none does the default handling ends
// the process as the signal would have. Unlike Windows, a handler that
// returns true keeps the process running for every event, so a program can
// end in its own time (its loop told to quit) instead of inside the handler.
#pragma once

#include <cstdint>

namespace kst::platform {

inline constexpr uint32_t kCtrlCEvent = 0;
inline constexpr uint32_t kCtrlBreakEvent = 1;
inline constexpr uint32_t kCtrlCloseEvent = 2;
inline constexpr uint32_t kCtrlLogoffEvent = 5;
inline constexpr uint32_t kCtrlShutdownEvent = 6;

using ConsoleCtrlHandler = bool (*)(uint32_t ctrl_type);

// Adds (`add`) or removes a handler; a handler added twice runs twice.
// Removing one that is not there fails. Any thread.
bool SetConsoleCtrlHandler(ConsoleCtrlHandler handler, bool add);

}  // namespace kst::platform
