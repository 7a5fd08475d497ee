// Power port: restart and log-off requests of the emulated workstation.
//
// A request is never carried out on the host. It is recorded in the prefix as
// <prefix>/run/power-request, one line "restart" or "logoff"; the next
// `kst-machine reboot` performs what a restart does (pending file operations)
// and clears the record.
#pragma once

namespace kst::platform {

enum class PowerRequest { kNone, kRestart, kLogoff };

// AdjustTokenPrivileges for SE_SHUTDOWN_NAME in this process. On the NT family
// a restart request fails with kErrorPrivilegeNotHeld until it was enabled;
// Windows 9x has no privileges and needs none.
inline constexpr unsigned kErrorPrivilegeNotHeld = 1314;
bool EnableShutdownPrivilege();

// ExitWindowsEx with EWX_REBOOT / EWX_LOGOFF: records the request, replacing
// an earlier one. Sets last error on failure.
bool RequestRestart();
bool RequestLogoff();

// The recorded request of the prefix in force; kNone when there is none or the
// record is unreadable.
PowerRequest PendingPowerRequest();

// Drops the record (the restart has happened).
void ClearPowerRequest();

}  // namespace kst::platform
