// The website database kgwseed.dat: address prefixes of listed websites and
// their web types, which the browser add-on asks about.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kst::scan {

// Web types: 0 is not listed; 1 fraudulent, 2 insecure, 3 dangerous, 4 maybe
// insecure. A record without a type keeps -1, which still counts as listed.
inline constexpr int32_t kWebNotListed = 0;
inline constexpr int32_t kWebTypeMissing = -1;

struct WebRecord {
  std::string site;  // scheme, "//", host without "www.", maybe more
  int32_t type = kWebTypeMissing;

  bool operator==(const WebRecord&) const = default;
};

// Records of a deciphered body in file order; a record is kept without a type.
std::vector<WebRecord> ParseWebBody(std::string_view body);

// Framing checks and body of a whole file image; empty when they fail, and
// then *framed (when given) is false.
std::vector<WebRecord> ParseWebImage(std::string_view image, bool* framed = nullptr);

// "<installation folder>kgdownload\kgwseed.dat"; "" when it is unknown.
std::string WebDatabasePath();

// The loaded list, owned by the application object. Loading (start-up, after
// an update) and lookups (the answer timer) may run on different threads.
class WebDatabase {
 public:
  void Load();
  // Empties the list and reads `path`; a missing or malformed file leaves it
  // empty, so every address reads as not listed.
  void LoadFrom(std::string_view path);

  // The type of the first record that is a prefix of the address (without
  // case, with every "//www." taken as "//"); kWebNotListed when none is.
  int32_t Lookup(std::string_view address) const;

  std::vector<WebRecord> records() const;

 private:
  struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  // Guards the list and its index against a reload during a lookup.
  mutable std::mutex mutex_;
  std::vector<WebRecord> records_;
  // Index of the first record per site (lower case), and the lengths sites
  // have, so a lookup tries one prefix per length instead of every record.
  std::unordered_map<std::string, size_t, ViewHash, std::equal_to<>> first_by_site_;
  std::vector<size_t> site_lengths_;
};

}  // namespace kst::scan
