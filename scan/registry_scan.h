// The registry scan: the registry values the threat database lists that
// currently hold the listed data.
#pragma once

#include "scan/scan_context.h"
#include "scan/scan_hit.h"

namespace kst::scan {

// One hit per registry entry whose value holds its data; the object is the
// entry's registry line. Each hit counts in the statistics ("hakpro").
void ScanRegistry(ScanContext& context, HitList* hits);

}  // namespace kst::scan
