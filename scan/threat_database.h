// The threat database kgseed.dat: hacker tools and spyware by name (optionally
// confirmed by content samples), tracking-cookie domains and registry values.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/threat_record.h"

namespace kst::scan {

// The trailer (marker, body offset, 64 free bytes) takes this many bytes at
// the end of the file.
inline constexpr int kThreatTrailerSize = 69;

// The three lists in file order.
struct ThreatLists {
  std::vector<ThreatRecord> threat_names;
  std::vector<ThreatRecord> tracking_cookies;
  std::vector<ThreatRecord> registry;
};

// Parses a deciphered body. Records go to the list their entry type selects.
ThreatLists ParseThreatBody(std::string_view body);

// Reads the framing and the body of a whole database image (what the file
// holds); empty lists when a marker or the body offset is wrong, and then
// *framed (when given) is false.
ThreatLists ParseThreatImage(std::string_view image, bool* framed = nullptr);

// "<installation folder>kgdownload/kgseed.dat"; "" when the installation
// folder is unknown.
std::string ThreatDatabasePath();

// The loaded database, owned by the application object. Loads and scans must
// not overlap: a scan holds ScanLock() for its whole walk, and Load() waits
// for it.
class ThreatDatabase {
 public:
  // Empties the lists and reads ThreatDatabasePath().
  void Load();
  // Empties the lists and reads `path`; a missing or malformed file leaves
  // them empty, without a message.
  void LoadFrom(std::string_view path);

  // Held by a scan while it reads the lists and the database file.
  [[nodiscard]] std::unique_lock<std::mutex> ScanLock() { return std::unique_lock(mutex_); }

  // Read these only under ScanLock() (or on the thread that loads).
  const std::vector<ThreatRecord>& threat_names() const { return lists_.threat_names; }
  const std::vector<ThreatRecord>& tracking_cookies() const { return lists_.tracking_cookies; }
  const std::vector<ThreatRecord>& registry() const { return lists_.registry; }

  // Threat-name entries whose name equals `name` without case, in file
  // order: as file names compare (every letter folds) for files and folders,
  // as the code page compares (only ASCII letters fold) for process names.
  enum class NameRule { kFileName, kProcessName };
  std::vector<const ThreatRecord*> ThreatNamesFor(std::string_view name, NameRule rule) const;

 private:
  void IndexNames();

  // Guards lists_ against a reload while a scan reads them (and the file).
  std::mutex mutex_;
  ThreatLists lists_;
  // Folded name -> indexes into lists_.threat_names, in file order.
  std::unordered_map<std::u32string, std::vector<size_t>> name_index_;
};

}  // namespace kst::scan
