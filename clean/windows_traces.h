// The four Windows categories: the recycle bin, the Documents records of the
// Start menu, the search records of Explorer and the system temporary folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "clean/trace_files.h"

namespace kst::clean {

// Roots ("C:\") of the fixed drives; none when the drive list does not fit
// the 260-byte buffer the program reads it into.
std::vector<std::string> FixedDriveRoots();

// Overwrites and empties every fixed drive's bin; records in CLNRECYCLE.
void CleanRecycleBin();
// Overwrites and deletes what a bin folder holds, except INFO2 and
// desktop.ini (exactly those names); subfolders whose path holds "recycl"
// (any case) are deleted without overwriting, others stay.
void ShredRecycledFolder(std::string_view folder);
// Removes the Start menu's Documents records; records in CLNRECENT. False
// only when the folder fails the "recent" test.
bool CleanRecentDocuments();
// Deletes the six search-record keys of Explorer.
void CleanSearchHistory();
// Deletes and recreates the system temporary folder; records in CLNTEMP.
void CleanSystemTemp();

// The six keys, as (parent, subkey) under HKEY_CURRENT_USER, in deletion order.
struct SearchKey {
  const char* parent;
  const char* subkey;
};
extern const SearchKey kSearchKeys[6];
// 1 when any of them opens with full access, else 0.
int HasSearchHistory();

// The system temporary folder when it may be cleaned: GetTempPath without
// its trailing separators must equal TMP exactly, contain "temp" past its
// first character, end in a folder whose own name holds "temp", and hold no
// system, program, profile or installation folder. *folder is lower-cased;
// *tmp is TMP as set.
bool SystemTempFolder(std::string* folder, std::string* tmp);
// The comparison itself, for any pair of values.
bool TempFolderAgrees(std::string_view temp_path, std::string_view tmp, std::string* folder);

}  // namespace kst::clean
