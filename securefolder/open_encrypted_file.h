// Opening a .vxf file for the user: decryption with the logged-in user's
// credentials and, interactively, the retries that ask for others.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/event_loop.h"

namespace kst::securefolder {

// Tries the earlier password that the file's password number names; true
// when that decrypted `source` into `target`. Supplied by the user store.
using EarlierPasswordLookup =
    std::function<bool(std::string_view source, std::string_view target, uint32_t password_number)>;

struct VxfOpenContext {
  std::string user;                        // the logged-in Secure Folder user
  std::string password;                    // and that user's password
  EarlierPasswordLookup earlier_password;  // empty: no earlier password is tried
  ui::WindowHandle owner = 0;              // owner of the questions and warnings
};

// Names of the two password dialogs and their fields.
inline constexpr char kUserAndPasswordDialog[] = "VxfUserAndPassword";
inline constexpr char kPasswordOnlyDialog[] = "VxfPassword";
inline constexpr int kUserNameEditId = 1000;
inline constexpr int kPasswordEditId = 1001;
inline constexpr int kMaxPasswordTries = 3;

// Decrypts `source` into `target`; true when the target now holds the plain
// content. Not interactive (every tree operation), failures are only
// logged. Interactive, a damaged file is reported and a wrong password leads
// to up to three tries with a dialog asking for the password, or for user
// name and password when the file belongs to another user.
bool OpenEncryptedFile(std::string_view source, std::string_view target, bool interactive,
                       const VxfOpenContext& context);

}  // namespace kst::securefolder
