// The nine cleaning categories, the two stored selections of them, and the
// counter sections each category writes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace kst::clean {

inline constexpr int kCategoryCount = 9;

// Indexes of a CleaningSet.
enum Category : int {
  kAddressBar = 0,
  kDocuments = 1,
  kCookies = 2,
  kAutoComplete = 3,
  kHistory = 4,
  kBrowserTemp = 5,
  kRecycleBin = 6,
  kSearchRecords = 7,
  kSystemTemp = 8,
};

struct CategoryInfo {
  const char* key;     // manual selection
  const char* key_ex;  // start-up selection
  const char* caption;
  int control;
  bool browser;
  uint32_t label;                // string of the report row
  const char* cleaned_section;   // what the last cleaning removed
  const char* analysis_section;  // what the last analysis found
  const char* name;              // short name for the command line
};
extern const CategoryInfo kCategories[kCategoryCount];

// Report order: cookies, history, address bar, AutoComplete, temporary
// files (browser), then recycle bin, Documents, search, system temporary files.
inline constexpr std::array<int, 5> kBrowserOrder = {kCookies, kHistory, kAddressBar, kAutoComplete,
                                                     kBrowserTemp};
inline constexpr std::array<int, 4> kWindowsOrder = {kRecycleBin, kDocuments, kSearchRecords,
                                                     kSystemTemp};

// Nine flags, 0 for not selected. A worker reads them while a dialog may
// change them, so each is atomic.
class CleaningSet {
 public:
  int32_t Get(int category) const { return flags_[category].load(std::memory_order_relaxed); }
  void Set(int category, int32_t value) {
    flags_[category].store(value, std::memory_order_relaxed);
  }
  bool AnyBrowser() const;
  bool AnyWindows() const;
  bool Any() const { return AnyBrowser() || AnyWindows(); }

 private:
  std::array<std::atomic<int32_t>, kCategoryCount> flags_{};
};

struct CleaningSets {
  CleaningSet manual;   // keys without "ex"
  CleaningSet startup;  // keys with "ex"
};

// Reads all 18 keys of kst_sys.ini (an unset key leaves its flag 0).
void LoadCleaningSets(CleaningSets* sets);
// Writes all 18 keys.
void SaveCleaningSets(const CleaningSets& sets);

}  // namespace kst::clean
