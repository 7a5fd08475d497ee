/*
 * Builds hit records: EntryHit copies an entry's texts and kind onto the found object, and
 * VirusHit puts fixed texts around the engine's virus name.
 */
#include "scan/scan_hit.h"

namespace kst::scan {

ThreatRecord EntryHit(const ThreatRecord& entry, std::string_view object) {
  ThreatRecord hit;
  hit.name = object;
  hit.kind = entry.kind;
  hit.category = entry.category;
  hit.threat = entry.threat;
  hit.action = entry.action;
  hit.description = entry.description;
  return hit;
}

ThreatRecord VirusHit(std::string_view path, std::string_view virus_name) {
  ThreatRecord hit;
  hit.name = path;
  hit.category = "Virus";
  hit.threat = "Threat";
  hit.action = "Clean";
  hit.description = virus_name;
  hit.virus_name = virus_name;
  return hit;
}

}  // namespace kst::scan
