// Leaving usage traces in a machine prefix the way a user's browsing and
// desktop work leave them: cookies, cached pages, history, typed addresses,
// AutoComplete data, Documents records, search records, recycled and
// temporary files. Used by kst-traces and by the browser host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kst::traces {

// A cookie file "<user>@<host>[1].txt" in the cookie folder.
bool AddCookie(std::string_view host, std::string_view content, bool read_only = false);
// A cached copy of a page in the URL cache.
bool AddCacheEntry(std::string_view url, std::string_view body);
// A visit in the URL history.
bool AddHistory(std::string_view url, std::string_view title);
// An address typed into the address bar: it becomes "url1", the older ones
// move down, at most 25 are kept.
bool AddTypedUrl(std::string_view url);
// A form entry remembered by AutoComplete: under IntelliForms, and in the
// Protected Storage key of the user, guarded as the system guards it (open
// to LocalSystem only, owned by the user).
bool AddAutoComplete(std::string_view field, std::string_view value);
// A shortcut in the Documents records of the Start menu.
bool AddDocumentRecord(std::string_view document_path);
// A search in Explorer's search assistant and its search bar.
bool AddSearchRecord(std::string_view text);
// A file written at `path` and then deleted into the recycle bin.
bool AddRecycledFile(std::string_view path, std::string_view content);
// A file in the system temporary folder.
bool AddTempFile(std::string_view name, std::string_view content);

// One visit as a browser makes it: cache copy, history, cookie.
bool Browse(std::string_view url, std::string_view body);

// What is there now, one line per trace, grouped by kind ("cookie ...").
std::vector<std::string> ListTraces();

}  // namespace kst::traces
