// The 120-byte plain header of a .vxf file, and the keys derived from the
// Secure Folder user name and password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "securefolder/rc4.h"

namespace kst::securefolder {

inline constexpr char kVxfMagic[4] = {'V', 'X', 'F', '\0'};
inline constexpr uint32_t kVxfVersion = 1;
inline constexpr char kVxfExtension[] = ".vxf";
// Bytes 8..39 (digest and zero block) are what proves the password.
inline constexpr size_t kVxfVerifyOffset = 8;
inline constexpr size_t kVxfVerifySize = 32;
inline constexpr size_t kVxfNameFieldSize = 32;
// The password's first five characters stay out of the tail field.
inline constexpr size_t kVxfTailSkip = 5;

// Little-endian integers, written as is.
struct VxfHeader {
  char magic[4];
  uint32_t version;
  uint8_t digest[16];
  uint8_t zero[16];
  uint8_t user_field[kVxfNameFieldSize];
  uint8_t tail_field[kVxfNameFieldSize];
  uint32_t created;          // seconds since 1970 UTC
  uint32_t password_number;  // the "pwn" setting at encryption time
  char build_tag[8];
};
static_assert(sizeof(VxfHeader) == 120);
static_assert(offsetof(VxfHeader, version) == 4);
static_assert(offsetof(VxfHeader, digest) == 8);
static_assert(offsetof(VxfHeader, zero) == 24);
static_assert(offsetof(VxfHeader, user_field) == 40);
static_assert(offsetof(VxfHeader, tail_field) == 72);
static_assert(offsetof(VxfHeader, created) == 104);
static_assert(offsetof(VxfHeader, password_number) == 108);
static_assert(offsetof(VxfHeader, build_tag) == 112);
inline constexpr size_t kVxfHeaderSize = sizeof(VxfHeader);

// Header for user `user` and password `password`: the creation time from the
// clock port, the password number from the settings at this moment.
VxfHeader BuildHeader(std::string_view user, std::string_view password);

// RC4 key of the content: user, first salt, password, second salt as one
// zero-terminated text, of which the first 128 bytes count.
Rc4Key DeriveFileKey(std::string_view user, std::string_view password);

// The binary MD5 of "::::" + password + "))))((((" + user + "^^^^".
void HeaderDigest(std::string_view user, std::string_view password, uint8_t out[16]);

// The user name a header was written for (its field deciphered, up to the
// first zero byte, at most 32 characters).
std::string HeaderUserName(const VxfHeader& header);

// True when both headers hold the same 32 verification bytes.
bool SameCredentials(const VxfHeader& a, const VxfHeader& b);

}  // namespace kst::securefolder
