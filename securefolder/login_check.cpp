/*
 * Stores and checks the login password in two parts: an MD5 hex digest of the user name, a salt
 * and the password's first five characters, and a sealed copy of every character after the fifth.
 * SaveLoginRecord seals, then stores the record; CheckLogin loads the stored record and tests a
 * pair against it. The password number is an int setting that runs 0..999 and wraps.
 */
#include "securefolder/login_check.h"

#include <cstring>
#include <string>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "securefolder/cipher_keys.h"
#include "securefolder/md5_hex.h"
#include "securefolder/seal_text.h"

namespace kst::securefolder {
namespace {

// For user "alice" and password "secret99", the digest covers "alice", then the salt, then
// "secre"; the tail "t99" is sealed separately.
std::string Digest(std::string_view user, std::string_view password) {
  std::string material(user);
  material += DigestSalt();
  material += password.substr(0, kMinCheckedPasswordLength);
  return Md5Hex(material);
}

}  // namespace

void SealPassword(core::LoginRecord* record, std::string_view password) {
  // A password of five or fewer characters seals an empty tail.
  const std::string_view tail =
      password.size() > kMinCheckedPasswordLength ? password.substr(kMinCheckedPasswordLength)
                                                  : std::string_view();
  core::SetRecordText(record->sealed_password_tail, SealText(tail, SealKey()));
  core::SetRecordText(record->password_digest,
                      Digest(core::RecordText(record->user_name), password));
}

bool RecordAccepts(const core::LoginRecord& record, std::string_view user,
                   std::string_view password) {
  // Refusing short passwords first also keeps substr below within range.
  if (password.size() < kMinCheckedPasswordLength) return false;
  if (user.empty() || core::RecordText(record.user_name) != user) return false;
  const std::string tail = UnsealText(core::RecordText(record.sealed_password_tail), SealKey());
  // The tail is compared before the digest; both must match.
  if (tail != password.substr(kMinCheckedPasswordLength)) return false;
  return core::RecordText(record.password_digest) == Digest(user, password);
}

bool CheckLogin(std::string_view user, std::string_view password, core::LoginRecord* loaded) {
  core::LoginRecord record;
  if (!core::LoadLoginRecord(&record)) return false;
  if (!RecordAccepts(record, user, password)) return false;
  if (loaded != nullptr) *loaded = record;
  return true;
}

bool SaveLoginRecord(core::LoginRecord* record, std::string_view password) {
  if (!password.empty()) SealPassword(record, password);
  return core::SaveLoginRecord(*record);
}

uint32_t CurrentPasswordNumber() {
  int32_t number = 0;
  core::GetIntSetting(core::kSettingsSection, core::setting::kPasswordNumber, &number);
  // A negative value or one above 999 reads as 0, as does a missing setting.
  return number < 0 || static_cast<uint32_t>(number) > kMaxPasswordNumber
             ? 0
             : static_cast<uint32_t>(number);
}

bool SetPasswordNumber(uint32_t number) {
  return core::SetIntSetting(core::kSettingsSection, core::setting::kPasswordNumber,
                             static_cast<int32_t>(number));
}

uint32_t NextPasswordNumber(uint32_t number) {
  // Wraps from 999 back to 0; for example, 5 gives 6.
  return number >= kMaxPasswordNumber ? 0 : number + 1;
}

}  // namespace kst::securefolder
