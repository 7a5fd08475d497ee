// The Quick System Scan: every running process, by its main module file.
#pragma once

#include <atomic>
#include <cstdint>

#include "scan/scan_context.h"
#include "scan/scan_hit.h"
#include "ui/event_loop.h"

namespace kst::scan {

// Sent to the informed window before each process is tested; wParam 0,
// lParam a const char* to the executable name, valid during the send.
inline constexpr uint32_t kMsgQuickScanProgress = 0x046E;

struct ProcessWalkOptions {
  // Window to inform (0: none) and its loop; it may go away during the walk.
  ui::EventLoop* loop = nullptr;
  ui::WindowHandle window = 0;
  // Pause per process, so a walk on a worker leaves the machine responsive.
  // A walk on the loop thread pauses for nothing: it would only hold up the
  // user interface.
  uint32_t pause_ms = 0;
  // Set by another thread to end the walk early (the program is ending).
  const std::atomic<bool>* stop = nullptr;
};

// Adds a virus hit for an infected module and a hit for every threat-name
// entry whose name equals the executable name and whose samples match the
// module. Without the threat database file no process is tested. False when
// the process list could not be taken.
bool QuickSystemScan(ScanContext& context, const ProcessWalkOptions& options, HitList* hits);

}  // namespace kst::scan
