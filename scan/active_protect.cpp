/*
 * Runs Active Protect for the main program. A silent process check reports only hits that are not
 * yet in the quick scan's result file. Tracking cookies found at start-up are handled by a choice
 * kept in the settings as an action plus the year, month and day it was asked.
 * RememberedCookieChoice resets that choice to "ask" 14 days after the asked date.
 * HandleTrackingCookiesAtStartup then either deletes the cookies, leaves them, or opens the window
 * and stores a new date.
 */
#include "scan/active_protect.h"

#include "core/no_case.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "platform/clock.h"
#include "scan/process_walk.h"
#include "scan/result_file.h"
#include "scan/result_window.h"
#include "scan/tracking_cookies.h"
#include "ui/view.h"

namespace kst::scan {
namespace {

int32_t ReadInt(const char* key) {
  int32_t value = 0;
  // A setting that cannot be read yields 0, which for the cookie keys means "ask" or "no date".
  core::GetIntSetting(core::kSettingsSection, key, &value);
  return value;
}

void WriteInt(const char* key, int32_t value) {
  core::SetIntSetting(core::kSettingsSection, key, value);
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && core::EqualNoCase(text.substr(0, start.size()), start);
}

}  // namespace

HitList NewFindings(const HitList& hits, std::string_view result_file_text) {
  HitList fresh;
  for (const ThreatRecord& hit : hits) {
    // The field after the kind is matched too, so "a.exe;Spy" is not taken
    // for "a.exe;Spyware".
    const std::string start = hit.name + ";" + hit.kind + ";";
    bool reported = false;
    // The text is split at '\n'. A trailing '\r' does not matter, because only the line's start is
    // compared, and without case. For example, the hit "A.EXE", "spyware" matches the line
    // "a.exe;Spyware;…".
    for (size_t from = 0; from < result_file_text.size() && !reported;) {
      size_t end = result_file_text.find('\n', from);
      if (end == std::string_view::npos) end = result_file_text.size();
      reported = StartsWithNoCase(result_file_text.substr(from, end - from), start);
      from = end + 1;
    }
    if (!reported) fresh.push_back(hit);
  }
  return fresh;
}

HitList ActiveProtectCheck(ScanContext& context, ui::WindowHandle owner) {
  HitList hits;
  // Only the hits not reported before are appended, so the next check does not show the same ones
  // again.
  QuickSystemScan(context, {}, &hits);
  if (hits.empty()) return hits;
  HitList fresh = NewFindings(hits, ReadResultText(kActiveProtectCheck));
  if (fresh.empty()) return fresh;
  AppendResultFile(kActiveProtectCheck, fresh);
  ShowResultWindow(owner, kActiveProtectCheck, /*from_file=*/false, fresh);
  return fresh;
}

int32_t RememberedCookieChoice(int64_t now) {
  const int32_t choice = ReadInt(core::setting::kActiveProtectAction);
  const int32_t year = ReadInt(core::setting::kApaYear);
  const int32_t month = ReadInt(core::setting::kApaMonth);
  const int32_t day = ReadInt(core::setting::kApaDay);
  // Any zero date part counts as expired, so a choice stored without a date reverts to "ask".
  bool expired = year == 0 || month == 0 || day == 0;
  if (!expired) {
    std::tm asked{};
    asked.tm_year = year - 1900;
    asked.tm_mon = month - 1;
    asked.tm_mday = day;
    asked.tm_isdst = -1;
    // The asked day is taken at local midnight (the hour fields are zero), with DST left to the
    // conversion. The choice expires once more than 1,209,600 s (14 × 86,400) have passed since
    // then.
    expired = now - platform::MakeLocalTime(asked) > kCookieChoiceLifetimeSeconds;
  }
  if (!expired) return choice;
  // The store is written only when it changes.
  if (choice != kAskAboutCookies) StoreCookieChoice(kAskAboutCookies);
  return kAskAboutCookies;
}

void StoreCookieChoice(int32_t choice) { WriteInt(core::setting::kActiveProtectAction, choice); }

void StoreCookieQuestionDate(int64_t now) {
  const std::tm today = platform::LocalTime(now);
  // std::tm counts years from 1900 and months from 0. These values are turned back into std::tm
  // form in RememberedCookieChoice.
  WriteInt(core::setting::kApaYear, today.tm_year + 1900);
  WriteInt(core::setting::kApaMonth, today.tm_mon + 1);
  WriteInt(core::setting::kApaDay, today.tm_mday);
}

ui::DialogRequest DescribeTrackingCookieWindow(const HitList& cookies) {
  std::vector<std::string> rows{"Object\tLocation\tCategory\tThreat\tAction\tDescription"};
  for (const ThreatRecord& cookie : cookies) {
    const size_t slash = cookie.name.find_last_of('\\');
    // Splits at the last backslash, and the folder keeps it. For example, "C:\Cookies\a.txt" gives
    // "a.txt" and "C:\Cookies\".
    const std::string name =
        slash == std::string::npos ? cookie.name : cookie.name.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "" : cookie.name.substr(0, slash + 1);
    rows.push_back(name + "\t" + folder + "\t" + cookie.category + "\t" + cookie.threat +
                   "\tAutomatically Deleted!\t" + cookie.description);
  }
  if (cookies.empty()) {
    rows.push_back("danger\t" + CookiesFolder() +
                   "\tTracking Cookies\tSevere\tAutomatically Deleted!");
  }
  ui::DialogRequest request;
  request.dialog = kTrackingCookieDialog;
  request.caption = core::LoadString(core::kIdsProductName);
  request.background = "bkimage\\tlb_20.bmp";
  request.Text(kThreatHeadline)
      .List(kCookieListId, std::move(rows))
      .Button(ui::IDOK, "Auto &Delete")
      .Button(ui::IDCANCEL, "Auto &Skip");
  request.default_button = ui::IDOK;
  request.cancel_button = kCookieWindowClosed;
  return request;
}

void RunTrackingCookieWindow(ThreatDatabase& database) {
  HitList cookies;
  ScanTrackingCookies(database, &cookies);
  // Only the files that are still there.
  std::erase_if(cookies, [](const ThreatRecord& hit) { return core::PathKind(hit.name) != 0; });
  const ui::DialogResult result = ui::ShowDialog(0, DescribeTrackingCookieWindow(cookies));
  switch (result.button) {
    case ui::IDOK:
      DeleteTrackingCookies(database);
      StoreCookieChoice(kDeleteCookies);
      break;
    case ui::IDCANCEL:
      StoreCookieChoice(kLeaveCookies);
      break;
    // This also covers kCookieWindowClosed and any other result.
    default:  // the close box: ask again next time
      StoreCookieChoice(kAskAboutCookies);
      break;
  }
}

void HandleTrackingCookiesAtStartup(ThreatDatabase& database) {
  HitList cookies;
  ScanTrackingCookies(database, &cookies);
  if (cookies.empty()) return;
  const int64_t now = platform::CurrentClock().Now();
  switch (RememberedCookieChoice(now)) {
    case kDeleteCookies:
      DeleteTrackingCookies(database);
      break;
    case kLeaveCookies:
      break;
    // Runs for "ask" and for any unknown stored value.
    default:
      RunTrackingCookieWindow(database);
      // The date is stored only after asking, so the 14 days run from this start-up, even when the
      // user closed the window.
      StoreCookieQuestionDate(now);
      break;
  }
}

}  // namespace kst::scan
