// Names of every setting the suite keeps, in one place, and where each lives.
//
// Integer settings are 4-byte profile structs in section "kstguard" of
// kst_sys.ini; string settings sit in the same section; registry values live
// under Software\Quillon\kstguard of HKEY_CURRENT_USER (hand-off between
// processes) or HKEY_LOCAL_MACHINE (installation facts).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kst::core {

// Where the settings live.
inline constexpr char kSettingsSection[] = "kstguard";
inline constexpr char kSettingsIniName[] = "kst_sys.ini";
inline constexpr char kSettingsKey[] = "Software\\Quillon\\kstguard";

namespace setting {

// HKLM: installation facts.
inline constexpr char kDir[] = "dir";
inline constexpr char kLangId[] = "langid";
inline constexpr char kDbUpdaterVersion[] = "KGDBUpdaterVer";
// The installation's update locations: databases and their head files,
// virus definitions, and the program's update web page.
inline constexpr char kUpdateUrl[] = "updateurl";
inline constexpr char kDefinitionsUrl[] = "defsurl";
inline constexpr char kUpdatePage[] = "updatepage";

// HKCU: hand-off values between processes.
inline constexpr char kCmdLine[] = "cmdline";
inline constexpr char kExeLine[] = "exeline";
inline constexpr char kDelLine[] = "delline";
inline constexpr char kScanLine[] = "scanline";
inline constexpr char kDenLine[] = "denline";
inline constexpr char kCtrlMenu1[] = "kgctrlm1";
inline constexpr char kCtrlMenu2[] = "kgctrlm2";
inline constexpr char kCtrlMenu3[] = "kgctrlm3";
inline constexpr char kCtrlMenu4[] = "kgctrlm4";
inline constexpr char kCtrlMenu5[] = "kgctrlm5";
inline constexpr char kBhoTitle[] = "bhotitle";
inline constexpr char kBhoStaticP3[] = "bhostaticp3";
inline constexpr char kBhoStatic1[] = "bhostatic1";
inline constexpr char kBhoRadio1[] = "bhoradio1";
inline constexpr char kBhoRadio2[] = "bhoradio2";
inline constexpr char kBhoOk[] = "bhook";
inline constexpr char kBhoCancel[] = "bhocancel";
inline constexpr char kBhoWarning1[] = "bhowarning1";
inline constexpr char kBhoWarning2[] = "bhowarning2";
inline constexpr char kBhoWarning3[] = "bhowarning3";
inline constexpr char kBhoWarning4[] = "bhowarning4";
inline constexpr char kIwdlState[] = "iwdlstate";
inline constexpr char kWebAddressForDll[] = "wadformdll";
inline constexpr char kWebAnswerForDll[] = "wadmainfordll";
inline constexpr char kWebAddressType[] = "webaddresstype";
inline constexpr char kNumPasswordProtected[] = "numpwdp";
inline constexpr char kNumIeProtected[] = "numiep";
inline constexpr char kActivityTime[] = "atime";

// ini: switches.
inline constexpr char kPps[] = "pps";
inline constexpr char kAutoProc[] = "autoproc";
inline constexpr char kStScan[] = "stscan";
inline constexpr char kStClean[] = "stclean";
inline constexpr char kCkrl[] = "ckrl";
inline constexpr char kLogoutHide[] = "logouthide";
inline constexpr char kFirstTime[] = "fstmt";
inline constexpr char kActiveProtectAction[] = "ActiveProtectAction";
inline constexpr char kApaYear[] = "apaty";
inline constexpr char kApaMonth[] = "apatm";
inline constexpr char kApaDay[] = "apatd";

// ini: statistics of the current period; the "1" twins count since reporttime1.
inline constexpr char kReportTime[] = "reporttime";
inline constexpr char kReportTime1[] = "reporttime1";
inline constexpr char kActProtect[] = "actprotect";
inline constexpr char kPwdProtect[] = "pwdprotect";
inline constexpr char kIeProtect[] = "ieprotect";
inline constexpr char kTrCookies[] = "trcookies";
inline constexpr char kHakPro[] = "hakpro";
inline constexpr char kAutoCleanP[] = "autocleanp";
inline constexpr char kNumIwdl[] = "numiwdl";
inline constexpr char kActProtect1[] = "actprotect1";
inline constexpr char kPwdProtect1[] = "pwdprotect1";
inline constexpr char kIeProtect1[] = "ieprotect1";
inline constexpr char kTrCookies1[] = "trcookies1";
inline constexpr char kHakPro1[] = "hakpro1";
inline constexpr char kAutoCleanP1[] = "autocleanp1";
inline constexpr char kNumIwdl1[] = "numiwdl1";

// ini: Secure Folder and login.
inline constexpr char kPasswordNumber[] = "pwn";
inline constexpr char kRemember[] = "rem";
inline constexpr char kBaseDir[] = "basedir";     // string
inline constexpr char kLoginRecord[] = "option";  // 276-byte struct

// ini: cleaning categories, start-up set (the manual set appends "ex").
inline constexpr char kIeCook[] = "iecook";
inline constexpr char kIeHis[] = "iehis";
inline constexpr char kIeCache[] = "iecache";
inline constexpr char kIeData[] = "iedata";
inline constexpr char kIeTemp[] = "ietemp";
inline constexpr char kIeDoc[] = "iedoc";
inline constexpr char kRecycle[] = "recycle";
inline constexpr char kBrowse[] = "browse";
inline constexpr char kClnTemp[] = "clntemp";
inline constexpr char kIeCookEx[] = "iecookex";
inline constexpr char kIeHisEx[] = "iehisex";
inline constexpr char kIeCacheEx[] = "iecacheex";
inline constexpr char kIeDataEx[] = "iedataex";
inline constexpr char kIeTempEx[] = "ietempex";
inline constexpr char kIeDocEx[] = "iedocex";
inline constexpr char kRecycleEx[] = "recycleex";
inline constexpr char kBrowseEx[] = "browseex";
inline constexpr char kClnTempEx[] = "clntempex";

// ini: database versions and the update date.
inline constexpr char kHackVer[] = "hackver";
inline constexpr char kWebVer[] = "webver";
inline constexpr char kShkVer[] = "shkver";
inline constexpr char kSWebVer[] = "swebver";
inline constexpr char kUpdateYear[] = "qsupty";
inline constexpr char kUpdateMonth[] = "qsuptm";
inline constexpr char kUpdateDay[] = "qsuptd";
inline constexpr char kUpdateFlag[] = "qsupwwc";

}  // namespace setting

// Where a setting is stored and in which form.
enum class SettingStore {
  kIniInt,         // 4-byte profile struct in kst_sys.ini
  kIniString,      // plain string in kst_sys.ini
  kIniStruct,      // larger profile struct (the login record)
  kUserString,     // HKCU REG_SZ
  kUserDword,      // HKCU REG_DWORD
  kMachineString,  // HKLM REG_SZ
  kMachineDword,   // HKLM REG_DWORD
};

struct SettingInfo {
  std::string_view name;
  SettingStore store;
  std::string_view meaning;  // one sentence for people
  std::string_view values;   // what may be stored, in words
  // Integer values outside min..max are refused (max < min: any value).
  int64_t min = 0;
  int64_t max = -1;
  // The running program reads it only when it starts.
  bool read_at_start = false;
};

// Every known setting, in table order.
std::span<const SettingInfo> AllSettings();
// The entry whose name equals `name` without case; nullptr when unknown.
const SettingInfo* FindSetting(std::string_view name);

}  // namespace kst::core
