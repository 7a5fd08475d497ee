// Registry port: the Windows registry of the machine prefix.
//
// Key and value names compare without case and keep the case they were made
// with. HKEY_CLASSES_ROOT is the merged view of HKLM\Software\Classes and
// HKCU\Software\Classes (the user's entries win; new keys go to HKLM).
// Functions return a Win32 error code (0 = success), as the Reg* API does.
// Safe to use from several threads and several processes at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

enum class RegRoot { kClassesRoot, kCurrentUser, kLocalMachine };

inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// Access rights (REGSAM).
inline constexpr uint32_t kKeyQueryValue = 0x0001;
inline constexpr uint32_t kKeySetValue = 0x0002;
inline constexpr uint32_t kKeyCreateSubKey = 0x0004;
inline constexpr uint32_t kKeyEnumerateSubKeys = 0x0008;
inline constexpr uint32_t kKeyRead = 0x20019;
inline constexpr uint32_t kKeyWrite = 0x20006;
inline constexpr uint32_t kKeyAllAccess = 0xF003F;
// Standard rights: DELETE (the key itself), READ_CONTROL (read its security),
// WRITE_DAC (set its security).
inline constexpr uint32_t kDelete = 0x10000;
inline constexpr uint32_t kReadControl = 0x20000;
inline constexpr uint32_t kWriteDac = 0x40000;

// Failures of the hive store itself: ERROR_BADDB (a hive file is damaged or
// not a hive) and ERROR_REGISTRY_IO_FAILED.
inline constexpr uint32_t kErrorBadDb = 1009;
inline constexpr uint32_t kErrorRegistryIoFailed = 1016;

// "HKEY_CURRENT_USER" / "HKCU" and so on; false for an unknown name.
bool ParseRegRoot(std::string_view name, RegRoot* out);
const char* RegRootName(RegRoot root);  // "HKEY_CURRENT_USER" ...

// An open key. Holds its root and path, so it stays usable across processes;
// an operation on a key deleted meanwhile fails with kErrorKeyDeleted.
class RegKey {
 public:
  RegKey() = default;
  RegKey(RegRoot root, std::string path, uint32_t access)
      : root_(root), path_(std::move(path)), access_(access), open_(true) {}
  bool is_open() const { return open_; }
  RegRoot root() const { return root_; }
  const std::string& path() const { return path_; }  // "" for the root itself
  uint32_t access() const { return access_; }

 private:
  RegRoot root_ = RegRoot::kCurrentUser;
  std::string path_;
  uint32_t access_ = 0;
  bool open_ = false;
};

// The root key itself, opened with every right.
RegKey RootKey(RegRoot root);

// RegOpenKeyEx: 2 when the key is missing.
uint32_t RegOpenKey(const RegKey& parent, std::string_view subkey, uint32_t access, RegKey* out);
// RegCreateKeyEx: opens or creates every missing key of the path. *created
// (optional) tells whether the last key was new. Creating under HKLM needs the
// administrator flag (5 otherwise).
uint32_t RegCreateKey(const RegKey& parent, std::string_view subkey, uint32_t access,
                      RegKey* out, bool* created = nullptr);

struct RegValue {
  std::string name;
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;  // raw bytes; REG_SZ includes its terminating NUL
};

// RegQueryValueEx: 2 when the value is missing. An empty name is the default value.
uint32_t RegQueryValue(const RegKey& key, std::string_view name, RegValue* out);
uint32_t RegSetValue(const RegKey& key, std::string_view name, uint32_t type,
                     const void* data, size_t size);
uint32_t RegDeleteValue(const RegKey& key, std::string_view name);
// Reads and deletes a value in one step, so a writer in another process can
// never slip a new value in between and lose it (hand-off values).
// Needs query and set rights; 2 when the value is missing.
uint32_t RegTakeValue(const RegKey& key, std::string_view name, RegValue* out);

// Enumeration by index, in the order the names were created; 259 past the end.
uint32_t RegEnumKey(const RegKey& key, uint32_t index, std::string* name);
uint32_t RegEnumValue(const RegKey& key, uint32_t index, RegValue* out);

// RegDeleteKey: deletes an empty subkey (5 when it has subkeys, 2 when missing).
// An empty subkey names the key of `parent` itself, which needs kDelete.
uint32_t RegDeleteKey(const RegKey& parent, std::string_view subkey);
// SHDeleteKey / RegDeleteTree: the subkey and everything below it, depth first.
// An empty subkey empties `parent` (its subkeys and values) and keeps it.
uint32_t RegDeleteTree(const RegKey& parent, std::string_view subkey);

// Key security as an SDDL string, e.g. "D:(A;OICI;KA;;;WD)". A key without a
// descriptor of its own reports the default "D:(A;OICI;KA;;;BA)(A;OICI;KR;;;WD)".
// Setting replaces the parts (O: G: D: S:) the string has and keeps the
// others; 87 for a malformed string. Getting needs kReadControl, setting
// kWriteDac. Descriptors are enforced for the processes of this prefix
// (platform/security.h): opening or creating a key checks the rights asked
// for against the descriptor in force for this token, a key without one of
// its own inheriting the container-inheritable entries of the nearest key
// above that has one; the owner may always read and change the descriptor.
// Where no key up to the root has a descriptor, access follows the handle's
// rights and the administrator flag alone. A tree deletion that meets a key
// refusing DELETE is refused whole (5). 87 for text that is not a descriptor.
uint32_t RegGetKeySecurity(const RegKey& key, std::string* sddl);
uint32_t RegSetKeySecurity(const RegKey& key, std::string_view sddl);

// Typed conveniences over the calls above.
uint32_t RegSetString(const RegKey& key, std::string_view name, std::string_view text,
                      uint32_t type = kRegSz);
uint32_t RegSetDword(const RegKey& key, std::string_view name, uint32_t value);
uint32_t RegSetMultiString(const RegKey& key, std::string_view name,
                           const std::vector<std::string>& items);
// Decoders of RegValue data; false when the type does not fit.
bool RegValueAsString(const RegValue& value, std::string* out);  // REG_SZ / EXPAND_SZ
bool RegValueAsDword(const RegValue& value, uint32_t* out);
bool RegValueAsMultiString(const RegValue& value, std::vector<std::string>* out);

// Drops the open hive connections of this process (after UsePrefix, before fork).
void CloseRegistryHives();

}  // namespace kst::platform
