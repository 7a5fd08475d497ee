/*
 * Builds the 120-byte .vxf header and derives the content key from a user name and a password.
 * Every text is cut at its first zero byte before use, so the digest, the key and the sealed
 * fields all treat the input as a C string. BuildHeader stores the magic, the version and the MD5
 * digest of the credentials. It also stores two 32-byte fields, each enciphered with its own RC4
 * key: one holds the user name, the other the password past its first five characters.
 * HeaderUserName reverses the user field. SameCredentials compares only the digest and the zero
 * block.
 */
#include "securefolder/vxf_header.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"
#include "securefolder/cipher_keys.h"
#include "securefolder/md5_hex.h"

namespace kst::securefolder {
namespace {

// The header is written from memory as it stands.
static_assert(std::endian::native == std::endian::little);

// Text up to its first zero byte, as the fields hold C strings.
std::string_view CText(std::string_view text) { return text.substr(0, text.find('\0')); }

// Zero-fills first, so a text shorter than 32 bytes leaves zero padding for HeaderUserName to stop
// at. A text of 32 bytes or more fills the field with no terminator, and anything past byte 32 is
// dropped.
void SealField(std::string_view text, const Rc4Key& key, uint8_t (&field)[kVxfNameFieldSize]) {
  std::memset(field, 0, sizeof(field));
  text = CText(text);
  // An empty view may carry no address at all (a short password's tail).
  if (!text.empty()) std::memcpy(field, text.data(), std::min(text.size(), sizeof(field)));
  // A fresh Rc4 per call starts the keystream from its beginning, so applying the same key again
  // restores the field.
  Rc4(key).Apply(field, sizeof(field));
}

}  // namespace

void HeaderDigest(std::string_view user, std::string_view password, uint8_t out[16]) {
  std::string text = "::::";
  text += CText(password);
  text += "))))((((";
  text += CText(user);
  text += "^^^^";
  const Md5Digest digest = Md5(text);
  std::memcpy(out, digest.data(), digest.size());
}

Rc4Key DeriveFileKey(std::string_view user, std::string_view password) {
  std::string material(CText(user));
  material += KeySalt1();
  material += CText(password);
  material += KeySalt2();
  return Rc4KeyFromText(material);
}

VxfHeader BuildHeader(std::string_view user, std::string_view password) {
  VxfHeader header;
  // The zero block and the unused build_tag bytes stay zero. The zero block is part of the 32
  // bytes that SameCredentials checks.
  std::memset(&header, 0, sizeof(header));
  std::memcpy(header.magic, kVxfMagic, sizeof(kVxfMagic));
  header.version = kVxfVersion;
  HeaderDigest(user, password, header.digest);
  SealField(user, NameFieldKey(), header.user_field);
  // With the password "secret12", the tail field seals "12". A password of five characters or
  // fewer seals an empty view, giving 32 enciphered zero bytes.
  password = CText(password);
  SealField(password.size() > kVxfTailSkip ? password.substr(kVxfTailSkip) : std::string_view(),
            TailFieldKey(), header.tail_field);
  header.created = static_cast<uint32_t>(platform::CurrentClock().Now());
  // Starts at 0, and that 0 is what gets stored whenever the settings call leaves it unchanged.
  int32_t number = 0;
  core::GetIntSetting(core::kSettingsSection, core::setting::kPasswordNumber, &number);
  header.password_number = static_cast<uint32_t>(number);
  std::memcpy(header.build_tag, "396", 3);
  return header;
}

std::string HeaderUserName(const VxfHeader& header) {
  uint8_t field[kVxfNameFieldSize];
  std::memcpy(field, header.user_field, sizeof(field));
  Rc4(NameFieldKey()).Apply(field, sizeof(field));
  // With no zero byte, end is field + 32, so the name is at most 32 characters.
  const uint8_t* end = std::find(field, field + sizeof(field), 0);
  return std::string(reinterpret_cast<const char*>(field), end - field);
}

// The created time and password_number lie outside bytes 8..39, so headers written at different
// moments still match.
bool SameCredentials(const VxfHeader& a, const VxfHeader& b) {
  return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + kVxfVerifyOffset,
                     reinterpret_cast<const uint8_t*>(&b) + kVxfVerifyOffset, kVxfVerifySize) == 0;
}

}  // namespace kst::securefolder
