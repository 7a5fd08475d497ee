/*
 * Locates kst_sys.ini from HKLM "dir" on each call. Integer settings are read and written there as
 * 4-byte profile structs, and string settings as profile strings. Each registry helper opens or
 * creates its key through a RegKey local to that call. Reads treat a missing path, a failed lookup
 * or an oversized value as absent: they return "" or false, or leave the output untouched.
 * TakeRegString checks an HKCU value before taking it.
 */
#include "core/settings_store.h"

#include "core/setting_names.h"
#include "platform/profile.h"
#include "platform/win_error.h"

namespace kst::core {

using platform::RegKey;
using platform::RegRoot;

std::string SettingsIniPath() {
  // Trailing slashes of either kind are trimmed before one is added, so "D:\Kst\\" and "D:\Kst"
  // both give "D:\Kst\kst_sys.ini", and a "dir" of only slashes counts as empty.
  std::string dir = ReadRegString(RegRoot::kLocalMachine, kSettingsKey, setting::kDir);
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  if (dir.empty()) return {};
  return dir + "\\" + kSettingsIniName;
}

bool GetIntSetting(std::string_view section, std::string_view key, int32_t* out) {
  const std::string ini = SettingsIniPath();
  if (ini.empty()) return false;
  int32_t value = 0;
  if (!platform::GetProfileStruct(ini, section, key, &value, sizeof(value))) return false;
  // A cleared setting (0xFFFFFF) reads as not set, so that number can never be read back as a real
  // value.
  if (value == kSettingNotSet) return false;
  *out = value;
  return true;
}

bool SetIntSetting(std::string_view section, std::string_view key, int32_t value) {
  const std::string ini = SettingsIniPath();
  if (ini.empty()) return false;
  // The value is written as its raw 4 bytes, so readers must ask for the same size.
  return platform::WriteProfileStruct(ini, section, key, &value, sizeof(value));
}

bool ClearIntSetting(std::string_view section, std::string_view key) {
  return SetIntSetting(section, key, kSettingNotSet);
}

bool GetStringSetting(std::string_view section, std::string_view key, std::string* out) {
  out->clear();
  const std::string ini = SettingsIniPath();
  if (ini.empty()) return false;
  // The reading buffer holds 260 characters including the terminator.
  *out = platform::GetProfileString(ini, section, key, "", kMaxStringSetting);
  return !out->empty();
}

bool SetStringSetting(std::string_view section, std::string_view key, std::string_view text) {
  // An empty text is refused before the path is looked up.
  if (text.empty()) return false;
  const std::string ini = SettingsIniPath();
  if (ini.empty()) return false;
  return platform::WriteProfileString(ini, section, key, text);
}

namespace {

// Longest registry string we read back, terminator included.
constexpr size_t kMaxRegString = 8192;

bool OpenKey(RegRoot root, std::string_view subkey, uint32_t access, RegKey* key) {
  // Only the success code counts; any other error reads as a missing key.
  return platform::RegOpenKey(platform::RootKey(root), subkey, access, key) ==
         platform::kErrorSuccess;
}

}  // namespace

std::string ReadRegString(RegRoot root, std::string_view subkey, std::string_view value) {
  RegKey key;
  if (!OpenKey(root, subkey, platform::kKeyRead, &key)) return {};
  platform::RegValue data;
  if (platform::RegQueryValue(key, value, &data) != platform::kErrorSuccess) return {};
  // Data longer than 8192 bytes reads as absent instead of being cut short.
  if (data.data.size() > kMaxRegString) return {};
  std::string text;
  if (!platform::RegValueAsString(data, &text)) return {};
  return text;
}

bool ReadRegDword(RegRoot root, std::string_view subkey, std::string_view value, uint32_t* out) {
  RegKey key;
  if (!OpenKey(root, subkey, platform::kKeyRead, &key)) return false;
  platform::RegValue data;
  if (platform::RegQueryValue(key, value, &data) != platform::kErrorSuccess) return false;
  return platform::RegValueAsDword(data, out);
}

namespace {

bool CreateKey(RegRoot root, std::string_view subkey, RegKey* key) {
  // Requests read and write access; the key is created when missing and opened otherwise.
  return platform::RegCreateKey(platform::RootKey(root), subkey,
                                platform::kKeyRead | platform::kKeyWrite,
                                key) == platform::kErrorSuccess;
}

}  // namespace

bool WriteRegString(RegRoot root, std::string_view subkey, std::string_view value,
                    std::string_view text) {
  RegKey key;
  if (!CreateKey(root, subkey, &key)) return false;
  return platform::RegSetString(key, value, text) == platform::kErrorSuccess;
}

bool WriteRegDword(RegRoot root, std::string_view subkey, std::string_view value, uint32_t number) {
  RegKey key;
  if (!CreateKey(root, subkey, &key)) return false;
  return platform::RegSetDword(key, value, number) == platform::kErrorSuccess;
}

bool DeleteRegValue(RegRoot root, std::string_view subkey, std::string_view value) {
  RegKey key;
  // Opens rather than creates, so a missing key yields false without the key being made.
  if (!OpenKey(root, subkey, platform::kKeyRead | platform::kKeyWrite, &key)) return false;
  return platform::RegDeleteValue(key, value) == platform::kErrorSuccess;
}

bool DeleteRegTree(RegRoot root, std::string_view parent, std::string_view name) {
  RegKey key;
  // Full access on the parent is requested so that the subtree below it can be deleted.
  if (!OpenKey(root, parent, platform::kKeyAllAccess, &key)) return false;
  return platform::RegDeleteTree(key, name) == platform::kErrorSuccess;
}

std::string TakeRegString(std::string_view value) {
  // A value is read and deleted in one step: a companion writing it again
  // between a separate read and delete would lose its paths. The first look
  // only spares an empty value; whatever is there by the take is taken whole.
  RegKey key;
  if (!OpenKey(RegRoot::kCurrentUser, kSettingsKey, platform::kKeyRead | platform::kKeySetValue,
               &key)) {
    return {};
  }
  platform::RegValue data;
  std::string text;
  // A failed query, or a string value that is empty, returns "" and leaves the value in place; a
  // value that is not a string goes on to be taken.
  if (platform::RegQueryValue(key, value, &data) != platform::kErrorSuccess ||
      (platform::RegValueAsString(data, &text) && text.empty())) {
    return {};
  }
  if (platform::RegTakeValue(key, value, &data) != platform::kErrorSuccess) return {};
  // A taken value that is oversized or not a string is gone, yet the call returns "".
  if (data.data.size() > kMaxRegString || !platform::RegValueAsString(data, &text)) return {};
  return text;
}

}  // namespace kst::core
