/*
 * Tests every registry entry of the threat database with the scan lock held for the whole loop,
 * adding one hit per line whose value matches.
 */
#include "scan/registry_scan.h"

#include "core/setting_names.h"
#include "core/statistics.h"
#include "scan/registry_line.h"

namespace kst::scan {

void ScanRegistry(ScanContext& context, HitList* hits) {
  auto lock = context.database->ScanLock();
  for (const ThreatRecord& entry : context.database->registry()) {
    if (!RegistryEntryTest(entry.name)) continue;
    hits->push_back(EntryHit(entry, entry.name));
    if (context.count_statistics) core::AddStatistic(core::setting::kHakPro, 1);
  }
}

}  // namespace kst::scan
