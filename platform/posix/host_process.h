// Host process identity, so a recorded process id is only ever taken for the
// process it was recorded for (ids are reused). Linux backend only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kst::platform::host_process {

// Start time of a live process in clock ticks since boot (field 22 of
// /proc/<pid>/stat); 0 when there is no such process or it is a zombie.
uint64_t StartTime(pid_t pid);

// "<pid> <start time>": what a run/ record keeps of a process.
std::string Identity(pid_t pid);
// The pid of a recorded identity while that very process lives, else 0.
pid_t LivePid(const std::string& identity);

}  // namespace kst::platform::host_process
