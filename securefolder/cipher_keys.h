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
// 28 bytes mixed into the login record's password digest, after the user
// name and before the password's first five characters; no zero byte.
inline constexpr size_t kDigestSaltSize = 28;
std::string DigestSalt();

inline constexpr size_t kSfxSaltSize = 28;
inline constexpr size_t kSfxTailKeySize = 128;
// Around the password in the digest that self-extracting executables carry,
// and after it in the key of their archive's scrambled tail. The extractor
// holds the same values. None holds a zero byte.
std::string SfxSalt1();
std::string SfxSalt2();
std::string SfxTailKey();

}  // namespace kst::securefolder
