/*
 * Finds the cookie files below the user's Cookies folder whose domain matches a tracking-cookie
 * entry of the threat database, either to report each one as a hit or to destroy it. Both uses
 * share one recursive walk that hands each match to a callback. Both also hold the database's scan
 * lock while walking.
 */
#include "scan/tracking_cookies.h"

#include <functional>

#include "clean/shred_file.h"
#include "core/no_case.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/statistics.h"
#include "platform/files.h"
#include "platform/shell_folders.h"
#include "scan/cookie_domain.h"

namespace kst::scan {
namespace {

// Calls `visit` for every file below `folder` with the first tracking-cookie
// entry its domain equals; linked folders are not entered.
void ForEachTrackingCookie(const std::vector<ThreatRecord>& entries, const std::string& folder,
                           const std::function<void(const std::string&, const platform::FindData&,
                                                    const ThreatRecord&)>& visit) {
  for (const platform::FindData& entry : core::FolderEntries(folder)) {
    const std::string path = folder + "\\" + entry.name;
    if (entry.attributes & platform::kAttrDirectory) {
      if (core::IsSubfolder(entry)) ForEachTrackingCookie(entries, path, visit);
      continue;
    }
    // Files whose name yields no domain are not cookies to this walk and are skipped.
    const std::optional<std::string> domain = CookieDomain(entry.name);
    if (!domain) continue;
    for (const ThreatRecord& cookie : entries) {
      if (core::EqualNoCase(cookie.name, *domain)) {
        visit(path, entry, cookie);
        // Only the first matching entry is reported, so a file gives at most one hit.
        break;
      }
    }
  }
}

}  // namespace

std::string CookiesFolder() { return platform::SpecialFolderPath(platform::kCsidlCookies); }

void ScanTrackingCookies(ThreatDatabase& database, HitList* hits) {
  const std::string folder = CookiesFolder();
  if (folder.empty()) return;
  auto lock = database.ScanLock();
  ForEachTrackingCookie(
      database.tracking_cookies(), folder,
      [hits](const std::string& path, const platform::FindData&, const ThreatRecord& entry) {
        hits->push_back(EntryHit(entry, path));
      });
}

bool DeleteTrackingCookies(ThreatDatabase& database) {
  const std::string folder = CookiesFolder();
  if (folder.empty()) return false;
  std::vector<std::pair<std::string, bool>> found;  // path, linked
  {
    auto lock = database.ScanLock();
    ForEachTrackingCookie(
        database.tracking_cookies(), folder,
        [&found](const std::string& path, const platform::FindData& entry, const ThreatRecord&) {
          found.emplace_back(path, entry.attributes & platform::kAttrReparsePoint);
        });
  }
  bool any = false;
  for (const auto& [path, linked] : found) {
    // Overwriting a link would destroy whatever it points to.
    if (linked) {
      platform::DeleteFile(path);
    } else {
      clean::ShredFile(path);
    }
    // A path that is still there after the delete or shred is not counted and does not make the
    // result true.
    if (core::PathKind(path) != -1) continue;
    core::AddStatistic(core::setting::kTrCookies, 1);
    any = true;
  }
  return any;
}

}  // namespace kst::scan
