/*
 * Holds the category table and loads and saves both selections. Each category's key selects its
 * manual flag and its key_ex selects its start-up flag, all in one settings section. Loading reads
 * the keys in kReadOrder and saving writes them in kWriteOrder, manual set first in both cases.
 */
#include "clean/cleaning_set.h"

#include "core/setting_names.h"
#include "core/settings_store.h"

namespace kst::clean {
namespace {

// The order the program reads the keys in, and the order it writes them in.
constexpr std::array<int, kCategoryCount> kReadOrder = {kCookies,      kHistory,       kAddressBar,
                                                        kAutoComplete, kBrowserTemp,   kDocuments,
                                                        kRecycleBin,   kSearchRecords, kSystemTemp};
// Writes go in plain index order, which is the enum order, unlike reads.
constexpr std::array<int, kCategoryCount> kWriteOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8};

}  // namespace

// The table is indexed by Category, so the entries must stay in enum order. The browser field must
// match membership in kBrowserOrder, because the settings dialog clears groups by it.
const CategoryInfo kCategories[kCategoryCount] = {
    {"iecache", "iecacheex", "Clean I.E. Address Bar.", 1050, true, 57957, "CLNADDRESSBAR",
     "LNADDRESSBAR", "addressbar"},
    {"iedoc", "iedocex", "Clean Document Records under \"Documents\" of \"Start\" Menu.", 1095,
     false, 57961, "CLNRECENT", "LNRECENT", "documents"},
    {"iecook", "iecookex", "Clean I.E. Cookies.", 1097, true, 57955, "CLNIECOOKIE", "LNIECOOKIE",
     "cookies"},
    {"iedata", "iedataex", "Clean I.E. AutoComplete Records.", 1051, true, 57958, "CLNAUTOCOMP",
     "LNAUTOCOMP", "autocomplete"},
    {"iehis", "iehisex", "Clean I.E. History.", 1099, true, 57956, "CLNHISTORY", "LNHISTORY",
     "history"},
    {"ietemp", "ietempex", "Clean I.E. Temp Files.", 1111, true, 57959, "CLNIETEMP", "LNIETEMP",
     "iecache"},
    {"recycle", "recycleex", "Clean \"Recycle Bin\" with Securely Delete.", 1082, false, 57960,
     "CLNRECYCLE", "LNRECYCLE", "recyclebin"},
    {"browse", "browseex", "Clean Search Records of Windows Explorer.", 1100, false, 57962,
     "CLNSEARCH", "LNSEARCH", "search"},
    {"clntemp", "clntempex", "Clean System Temp Files.", 1110, false, 57963, "CLNTEMP", "LNTEMP",
     "systemtemp"},
};

bool CleaningSet::AnyBrowser() const {
  for (int c : kBrowserOrder) {
    // Any nonzero value counts as selected, not only 1.
    if (Get(c) != 0) return true;
  }
  return false;
}

bool CleaningSet::AnyWindows() const {
  for (int c : kWindowsOrder) {
    if (Get(c) != 0) return true;
  }
  return false;
}

void LoadCleaningSets(CleaningSets* sets) {
  for (bool ex : {false, true}) {
    // The pass with ex false fills the manual set and the pass with ex true fills the start-up
    // set.
    CleaningSet& set = ex ? sets->startup : sets->manual;
    for (int c : kReadOrder) {
      int32_t value = 0;
      core::GetIntSetting(core::kSettingsSection, ex ? kCategories[c].key_ex : kCategories[c].key,
                          &value);
      set.Set(c, value);
    }
  }
}

void SaveCleaningSets(const CleaningSets& sets) {
  for (bool ex : {false, true}) {
    const CleaningSet& set = ex ? sets.startup : sets.manual;
    // Every key of both sets is written each time, changed or not.
    for (int c : kWriteOrder) {
      core::SetIntSetting(core::kSettingsSection, ex ? kCategories[c].key_ex : kCategories[c].key,
                          set.Get(c));
    }
  }
}

}  // namespace kst::clean
