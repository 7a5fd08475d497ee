// The five browser categories: where each trace lives, how it is removed,
// and how much of it is there (for the analysis and the command line).
#pragma once

#include <string>
#include <string_view>

#include "clean/trace_files.h"
#include "platform/registry.h"
#include "platform/security.h"

namespace kst::clean {

inline constexpr char kTypedUrlsParent[] = "Software\\Microsoft\\Internet Explorer";
inline constexpr char kTypedUrlsName[] = "TypedURLs";
inline constexpr char kProtectedStorageKey[] =
    "Software\\Microsoft\\Protected Storage System Provider\\";
inline constexpr char kAutoCompleteSubkey[] = "e161255a-37c3-11d2-bcaa-00c04fd929db";
inline constexpr char kIntelliForms[] = "IntelliForms";
// The most address-bar entries the browser keeps and the cleaning counts.
inline constexpr int kMaxTypedUrls = 24;

// Shreds the cookie files ("*.txt"; read-only ones stay) and records what
// went in CLNIECOOKIE. False only when the folder fails the "cookies" test.
bool CleanCookies();
// Deletes every entry of the URL cache and records in CLNIETEMP. True when
// the enumeration ended normally.
bool CleanBrowserCache();
// Clears the URL history and wipes the freed part of each MSHist
// container; records in CLNHISTORY. The result of the history call.
bool CleanHistory();
// Zeroes a container from byte 20,480 to its end, keeping its size.
void TruncateIndexDat(std::string_view folder, std::string_view name);
// Deletes TypedURLs; writes CLNADDRESSBAR when it held any address.
void CleanAddressBar();
// Deletes the AutoComplete stores (Protected Storage data and IntelliForms).
void CleanAutoComplete();
// The part of it that works on every system: the AutoComplete key below
// "<user>\Data" ("*Default*\Data" for an empty name) under HKLM and HKCU,
// and IntelliForms.
void DeleteAutoCompleteStores(std::string_view user_name);

// The consecutive "url1", "url2", ... values of TypedURLs, at most 24.
int CountTypedUrls();
// Entries of the URL cache whose copy is an existing file, and their bytes.
TraceAmount CountCacheEntries();
// 1 when AutoComplete data is there, else 0.
int HasAutoCompleteData();

// "S-1-" + the last byte of the identifier authority + each subauthority.
std::string UserSidString(const platform::Sid& sid);
// KEY_ALL_ACCESS, inherited by subkeys, for the user and for LocalSystem.
platform::SecurityDescriptor BuildOpenDacl(const platform::Sid& user);
// Puts the descriptor's access list on the key (and below it, when
// recursive); true when the key's own was set.
bool SetKeyDacl(const platform::RegKey& root, std::string_view key,
                const platform::SecurityDescriptor& descriptor, bool recursive);

}  // namespace kst::clean
