// A made-up threat-name entry for benchmark databases.
#pragma once

#include <string>

#include "tools/kst-dbtool/threat_format.h"

namespace kst::bench {

// "threat<i>.exe", a spyware entry without samples.
inline dbtool::ThreatEntry NamedThreat(int i) {
  dbtool::ThreatEntry e;
  e.record.name = "threat" + std::to_string(i) + ".exe";
  e.record.kind = "Spyware";
  e.record.category = "Spyware";
  e.record.threat = "High";
  e.record.action = "Remove";
  e.record.description = "Records keystrokes and sends them to a remote server.";
  e.record.entry_type = 0;
  e.record.reserved = 0;
  return e;
}

}  // namespace kst::bench
