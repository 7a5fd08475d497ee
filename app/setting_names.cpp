/*
 * Maps every setting name the program uses to the store that keeps it: a machine-wide or per-user
 * registry string or DWORD, or an integer, string or structure entry in the settings file. The
 * table is fixed at compile time. AllSettings hands it out whole, and FindSetting looks up one
 * entry by name without regard to letter case.
 */
#include "app/setting_names.h"

#include "app/no_case.h"

namespace kst::app {

namespace {

using enum SettingStore;

// One row per setting, holding the name constant and its store. Rows ending in 1 are the totals
// that match the per-period counters of the same name, which the statistics report reads. If two
// rows shared a name, FindSetting would only ever return the earlier one.
constexpr SettingInfo kSettings[] = {
    {setting::kDir, kMachineString},
    {setting::kLangId, kMachineString},
    {setting::kDbUpdaterVersion, kMachineDword},
    {setting::kCmdLine, kUserString},
    {setting::kExeLine, kUserString},
    {setting::kDelLine, kUserString},
    {setting::kScanLine, kUserString},
    {setting::kDenLine, kUserString},
    {setting::kCtrlMenu1, kUserString},
    {setting::kCtrlMenu2, kUserString},
    {setting::kCtrlMenu3, kUserString},
    {setting::kCtrlMenu4, kUserString},
    {setting::kCtrlMenu5, kUserString},
    {setting::kBhoTitle, kUserString},
    {setting::kBhoStaticP3, kUserString},
    {setting::kBhoStatic1, kUserString},
    {setting::kBhoRadio1, kUserString},
    {setting::kBhoRadio2, kUserString},
    {setting::kBhoOk, kUserString},
    {setting::kBhoCancel, kUserString},
    {setting::kBhoWarning1, kUserString},
    {setting::kBhoWarning2, kUserString},
    {setting::kBhoWarning3, kUserString},
    {setting::kBhoWarning4, kUserString},
    {setting::kIwdlState, kUserDword},
    {setting::kWebAddressForDll, kUserString},
    {setting::kWebAnswerForDll, kUserString},
    {setting::kWebAddressType, kUserDword},
    {setting::kNumPasswordProtected, kUserDword},
    {setting::kNumIeProtected, kUserDword},
    {setting::kActivityTime, kUserDword},
    {setting::kPps, kIniInt},
    {setting::kAutoProc, kIniInt},
    {setting::kStScan, kIniInt},
    {setting::kStClean, kIniInt},
    {setting::kCkrl, kIniInt},
    {setting::kLogoutHide, kIniInt},
    {setting::kFirstTime, kIniInt},
    {setting::kActiveProtectAction, kIniInt},
    {setting::kApaYear, kIniInt},
    {setting::kApaMonth, kIniInt},
    {setting::kApaDay, kIniInt},
    {setting::kReportTime, kIniInt},
    {setting::kReportTime1, kIniInt},
    {setting::kActProtect, kIniInt},
    {setting::kPwdProtect, kIniInt},
    {setting::kIeProtect, kIniInt},
    {setting::kTrCookies, kIniInt},
    {setting::kHakPro, kIniInt},
    {setting::kAutoCleanP, kIniInt},
    {setting::kNumIwdl, kIniInt},
    {setting::kActProtect1, kIniInt},
    {setting::kPwdProtect1, kIniInt},
    {setting::kIeProtect1, kIniInt},
    {setting::kTrCookies1, kIniInt},
    {setting::kHakPro1, kIniInt},
    {setting::kAutoCleanP1, kIniInt},
    {setting::kNumIwdl1, kIniInt},
    {setting::kPasswordNumber, kIniInt},
    {setting::kRemember, kIniInt},
    {setting::kBaseDir, kIniString},
    {setting::kLoginRecord, kIniStruct},
    {setting::kIeCook, kIniInt},
    {setting::kIeHis, kIniInt},
    {setting::kIeCache, kIniInt},
    {setting::kIeData, kIniInt},
    {setting::kIeTemp, kIniInt},
    {setting::kIeDoc, kIniInt},
    {setting::kRecycle, kIniInt},
    {setting::kBrowse, kIniInt},
    {setting::kClnTemp, kIniInt},
    {setting::kIeCookEx, kIniInt},
    {setting::kIeHisEx, kIniInt},
    {setting::kIeCacheEx, kIniInt},
    {setting::kIeDataEx, kIniInt},
    {setting::kIeTempEx, kIniInt},
    {setting::kIeDocEx, kIniInt},
    {setting::kRecycleEx, kIniInt},
    {setting::kBrowseEx, kIniInt},
    {setting::kClnTempEx, kIniInt},
    {setting::kHackVer, kIniInt},
    {setting::kWebVer, kIniInt},
    {setting::kShkVer, kIniInt},
    {setting::kSWebVer, kIniInt},
    {setting::kUpdateYear, kIniInt},
    {setting::kUpdateMonth, kIniInt},
    {setting::kUpdateDay, kIniInt},
    {setting::kUpdateFlag, kIniInt},
};

}  // namespace

// The span views the static array directly, so it stays valid for the life of the program and
// never goes stale.
std::span<const SettingInfo> AllSettings() { return kSettings; }

// Linear scan in table order that returns the first row whose name matches under EqualNoCase. A
// name that differs from a stored one only in letter case still finds that row. The pointer refers
// into the static table and must not be freed. It is null when no row matches, so callers have to
// check it before reading the store.
const SettingInfo* FindSetting(std::string_view name) {
  for (const SettingInfo& info : kSettings) {
    if (EqualNoCase(info.name, name)) return &info;
  }
  return nullptr;
}

}  // namespace kst::app
