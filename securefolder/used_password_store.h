// The used-password store sf_system.vxf in the program folder: every earlier
// password filed under the password number it was in force with, so a .vxf
// written under it still opens after the password changed. A .vxf file
// itself, encrypted with the current user name and password, whose plain
// content is the profile text
//   [USER]
//   CUR=<the current password number>
//   PWN0000=<password in force while the number was 0> ...
//
// Its plain content is only ever held in memory. A password change first
// writes the new store beside the old one (sf_system_new.vxf, encrypted with
// the new password) and moves it over the old one once the login record
// holds the new password, so at every moment one of them opens with the
// password in the record and knows every password a .vxf may need.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kst::securefolder {

inline constexpr char kStoreFileName[] = "sf_system.vxf";
// Where stores of earlier versions left their plain copy.
inline constexpr char kStorePlainName[] = "sf_system";
inline constexpr char kPendingStoreFileName[] = "sf_system_new.vxf";
// A store that no password of the record opens is kept here, not deleted.
inline constexpr char kSetAsideStoreFileName[] = "sf_system_old.vxf";

struct PasswordHistory {
  std::optional<uint32_t> current;            // "CUR"
  std::map<uint32_t, std::string> passwords;  // "PWN%04d"

  static PasswordHistory Parse(std::string_view text);
  std::string Serialize() const;
};

enum class StoreState { kMissing, kRead, kUnreadable };

// The program folder the store lives in ("dir", with a trailing backslash);
// "" when the installation is unknown.
std::string StoreFolder();

// Reads a store file with the given credentials.
StoreState ReadPasswordStore(std::string_view path, std::string_view user,
                             std::string_view password, PasswordHistory* out);
// Writes a store file whole (it replaces the old one only once complete),
// its header stamped with `number`.
bool WritePasswordStore(std::string_view path, std::string_view user, std::string_view password,
                        uint32_t number, const PasswordHistory& history);

// After a login: finishes a password change that was cut short (the pending
// store becomes the store when it opens with this password; a pending store
// that does not is dropped) and makes "pwn" the number the store holds as
// current. Removes a plain copy left by earlier versions.
void RecoverPasswordStore(std::string_view user, std::string_view password);

// The first step of a password change, before the record changes: writes the
// pending store, encrypted with the new password, holding every entry of
// the store plus the old password filed under its number.
bool PreparePasswordChange(std::string_view user, std::string_view old_password,
                           std::string_view new_password, uint32_t new_number);
// The last step, once the record holds the new password.
bool CompletePasswordChange();

// Decrypts `file` into `out_path` with the earlier password that its header's
// password number names. False when the store has none or it does not open
// the file.
bool FindUsedPassword(std::string_view user, std::string_view password, std::string_view file,
                      std::string_view out_path);

}  // namespace kst::securefolder
