// The fixed keys of the .vxf header, the file key and sealed texts. None of
// them is stored as one piece in the binary: each is put together from two
// byte tables when asked for.
#pragma once

#include <string>

#include "securefolder/rc4.h"

namespace kst::securefolder {

inline constexpr size_t kKeySalt1Size = 50;
inline constexpr size_t kKeySalt2Size = 70;

// Keys the user-name field of the header and the program's encrypted data
// files (threat and website databases).
Rc4Key NameFieldKey();
// Keys the password-tail field of the header.
Rc4Key TailFieldKey();
// Mixed into the file key between user name and password, and after the
// password. Neither holds a zero byte, since both travel inside a text.
std::string KeySalt1();
std::string KeySalt2();
// The 128-character text that seals the stored password tail.
Rc4Key SealKey();

}  // namespace kst::securefolder
