// Profile port: the Windows profile (ini) file functions.
//
// Files are named by Windows path. Section and key names compare without case;
// every write rewrites the whole file atomically (temporary file, flush,
// rename) under a lock that serialises writers of all our processes.
// Failures set the calling thread's last error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

// GetPrivateProfileString for one key: the value (quotes stripped) or the
// default without its trailing blanks. At most max_chars - 1 characters are
// returned when max_chars > 0 (the Windows buffer rule); 0 means unlimited.
std::string GetProfileString(std::string_view file, std::string_view section,
                             std::string_view key, std::string_view default_value,
                             size_t max_chars = 0);

// GetPrivateProfileInt: decimal with optional sign up to the first non-digit,
// wrapping modulo 2^32; the default when the key is missing.
uint32_t GetProfileInt(std::string_view file, std::string_view section, std::string_view key,
                       int32_t default_value);

// WritePrivateProfileString. A nullopt value deletes the key; a nullopt key
// deletes the whole section. A missing file is created; a missing folder
// fails with 3.
bool WriteProfileString(std::string_view file, std::string_view section,
                        std::optional<std::string_view> key,
                        std::optional<std::string_view> value);

// GetPrivateProfileStruct / WritePrivateProfileStruct: `size` bytes as
// upper-case hex pairs plus a checksum pair (sum of the bytes modulo 256).
// Read fails with 24 on a length mismatch or missing key/file, 13 on a bad
// hex pair or checksum; `data` is untouched on failure.
bool GetProfileStruct(std::string_view file, std::string_view section, std::string_view key,
                      void* data, size_t size);
bool WriteProfileStruct(std::string_view file, std::string_view section, std::string_view key,
                        const void* data, size_t size);

// The encoding itself, for tools and tests.
std::string EncodeProfileStruct(const void* data, size_t size);
bool DecodeProfileStruct(std::string_view text, void* data, size_t size);  // sets last error

// Section names in file order; keys of a section in file order (first of
// duplicates only); the raw lines of a section ("key=value", as stored).
std::vector<std::string> GetProfileSectionNames(std::string_view file);
std::vector<std::string> GetProfileKeys(std::string_view file, std::string_view section);
std::vector<std::string> GetProfileSection(std::string_view file, std::string_view section);

}  // namespace kst::platform
