// Access to the settings store: integer and string settings in section
// "kstguard" of kst_sys.ini, and the values under Software\Quillon\kstguard.
//
// None of these functions holds state or a lock: kst_sys.ini is located anew
// on every call from HKLM "dir", so a changed "dir" takes effect at once, and
// an empty "dir" makes every ini function fail quietly (reads "not set",
// writes dropped). Each call is atomic on its own; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace kst::core {

// Stored integer meaning "not set" (a cleared setting holds it).
inline constexpr int32_t kSettingNotSet = 0xFFFFFF;
// Longest string setting read back, as the 260-character buffer allows.
inline constexpr size_t kMaxStringSetting = 260;

// Full path of kst_sys.ini from HKLM "dir" (trailing backslashes trimmed, then
// "\kst_sys.ini"); "" when "dir" is empty or missing.
std::string SettingsIniPath();

// Reads an integer setting. Returns false and leaves *out untouched when "dir"
// is empty, the line is missing or damaged, or it holds kSettingNotSet; so
// callers set *out to their default first.
bool GetIntSetting(std::string_view section, std::string_view key, int32_t* out);
// Writes the 4-byte struct; false when "dir" is empty or the write fails.
bool SetIntSetting(std::string_view section, std::string_view key, int32_t value);
// Writes kSettingNotSet (the line stays).
bool ClearIntSetting(std::string_view section, std::string_view key);

// Reads up to 260 characters; true when that produced any. *out is set to the
// text read ("" on false).
bool GetStringSetting(std::string_view section, std::string_view key, std::string* out);
// Writes the text; an empty text is not written and yields false.
bool SetStringSetting(std::string_view section, std::string_view key, std::string_view text);

// Registry. `subkey` is a path under `root`, normally kSettingsKey.
// The string value, or "" when the key or the value is missing or not a string.
std::string ReadRegString(platform::RegRoot root, std::string_view subkey, std::string_view value);
// True and the number when a REG_DWORD value exists.
bool ReadRegDword(platform::RegRoot root, std::string_view subkey, std::string_view value,
                  uint32_t* out);
// Create the key when missing and write a REG_SZ / REG_DWORD; true on success.
bool WriteRegString(platform::RegRoot root, std::string_view subkey, std::string_view value,
                    std::string_view text);
bool WriteRegDword(platform::RegRoot root, std::string_view subkey, std::string_view value,
                   uint32_t number);
// True when the value was deleted.
bool DeleteRegValue(platform::RegRoot root, std::string_view subkey, std::string_view value);
// Deletes subkey `name` of `parent` with everything below it, depth first.
bool DeleteRegTree(platform::RegRoot root, std::string_view parent, std::string_view name);

// Consumes a hand-off value of HKCU\Software\Quillon\kstguard: returns it and,
// when not empty, deletes it, so a second call returns "".
std::string TakeRegString(std::string_view value);

}  // namespace kst::core
