// The driver "qsfm" as a service: its file beside the program, and the
// install, remove and stop steps. Messages go to the standard output, which
// the main program does not show.
#pragma once

#include <string>

namespace kst::qsscan {

inline constexpr char kDriverName[] = "qsfm";

enum DriverFunction { kDriverInstall = 1, kDriverRemove = 2, kDriverStop = 3 };

// Installs (creates and starts), removes (stops and deletes) or stops the
// service `name` with the driver file `path`. True on success; remove and
// stop succeed whatever their steps did.
bool ManageDriver(const char* name, const char* path, int function);

// "<folder of the running program>\qsfm.sys" once the file is there to be
// read; otherwise empty, after the message that says why.
std::string CheckedDriverPath();

// The exports' bodies: 1 when the driver is installed and running (or
// removed), else 0.
int InstallMonitorDriver();
int UninstallMonitorDriver();

}  // namespace kst::qsscan
