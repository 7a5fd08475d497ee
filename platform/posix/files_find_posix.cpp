// FindFirstFile / FindNextFile. A search reads the folder once, in the order
// of the names without case, and hands the matches out one by one.
#include <sys/stat.h>

#include <algorithm>
#include <numeric>

#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/posix/files_host.h"
#include "platform/short_name.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// stat follows links, so a link's entry shows the target's attributes, times and size; folders
// report size 0.
FindData MakeFindData(const std::string& name, const std::string& short_name,
                      const std::string& host, const struct stat& st) {
  FindData data;
  data.name = name;
  data.short_name = short_name;
  data.attributes = files_host::AttributesOf(host, st);
  data.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  files_host::HostTimes times = files_host::TimesOf(host, st);
  data.creation_time = times.creation;
  data.last_access_time = times.last_access;
  data.last_write_time = times.last_write;
  return data;
}

}  // namespace

FileFinder::FileFinder() = default;
FileFinder::~FileFinder() = default;

// Resets the search, so First can start a new one on the same finder.
void FileFinder::Close() {
  entries_.clear();
  next_ = 0;
}

// The last path component is the mask and the rest names the folder; an empty path or one ending
// in a separator finds nothing.
bool FileFinder::First(std::string_view pattern, FindData* out) {
  Close();
  WinPath parsed;
  if (uint32_t err = ParseWinPath(pattern, files_host::CurrentDirectory(), true, &parsed)) {
    return files_host::Fail(err);
  }
  if (parsed.parts.empty() || parsed.trailing_separator)
    return files_host::Fail(kErrorFileNotFound);
  std::string mask = parsed.parts.back();
  parsed.parts.pop_back();
  bool wild = mask.find_first_of("*?") != std::string::npos;
  if (!wild) {
    // A plain name loses trailing spaces and dots, as Windows ignores them: "a.txt. " is looked up
    // as "a.txt".
    size_t keep = mask.find_last_not_of(" .");
    mask.erase(keep == std::string::npos ? 0 : keep + 1);
  }

  files_host::HostFile dir;
  if (!files_host::ResolveParsed(parsed, &dir)) return false;
  std::vector<std::string> names;
  if (!dir.is_dir() || !files_host::ListFolder(dir.host, &names)) {
    return files_host::Fail(kErrorPathNotFound);
  }
  // Aliases are worked out over the whole folder, and aliases[i] belongs to names[i], which is why
  // an index vector is sorted instead of the names.
  std::vector<std::string> aliases = ShortNamesOfFolder(names);
  std::vector<size_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    int c = CompareNamesNoCase(names[a], names[b]);
    // Names equal without case fall back to byte order, so "A" always comes before "a" and the
    // order is stable.
    return c != 0 ? c < 0 : names[a] < names[b];
  });

  auto matches = [&](const std::string& name, const std::string& alias) {
    if (wild) return MatchesWildcard(mask, name);
    // Without wildcards, either the long name or its 8.3 alias may match, both compared without
    // case.
    return NamesEqualNoCase(mask, name) || (!alias.empty() && NamesEqualNoCase(mask, alias));
  };
  // A folder lists itself and its parent; a drive root has neither.
  if (!parsed.parts.empty()) {
    for (const char* dots : {".", ".."}) {
      // "." and ".." appear only for a wildcard mask that matches them, for example "*".
      if (!wild || !MatchesWildcard(mask, dots)) continue;
      std::string host = std::string(dots) == "." ? dir.host : files_host::JoinHost(dir.host, "..");
      struct stat st;
      if (stat(host.c_str(), &st) == 0) entries_.push_back(MakeFindData(dots, "", host, st));
    }
  }
  for (size_t i : order) {
    if (!matches(names[i], aliases[i])) continue;
    std::string host = files_host::JoinHost(dir.host, names[i]);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) continue;  // dangling link or gone meanwhile
    entries_.push_back(MakeFindData(names[i], aliases[i], host, st));
  }
  // All matches are gathered here at once, so files added or removed after First are not seen by
  // Next.
  if (entries_.empty()) return files_host::Fail(kErrorFileNotFound);
  return Next(out);
}

bool FileFinder::Next(FindData* out) {
  // After the last entry every further call fails with kErrorNoMoreFiles.
  if (next_ >= entries_.size()) return files_host::Fail(kErrorNoMoreFiles);
  *out = entries_[next_++];
  return true;
}

}  // namespace kst::platform
