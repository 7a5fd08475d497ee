/*
 * Reads and writes the used-password store: a VxfHeader that must match the credentials, followed
 * by profile text under RC4 with the key derived from user and password. Files are read whole up
 * to kMaxStoreSize and written through a FileReplacement that takes effect only on Commit.
 * CopyOver uses that to move one file onto another. PreparePasswordChange and
 * CompletePasswordChange run in that order around the record change, and RecoverPasswordStore
 * settles a change cut off between them.
 */
#include "securefolder/used_password_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "clean/file_primitives.h"
#include "clean/shred_file.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/settings_store.h"
#include "platform/files.h"
#include "platform/ini_document.h"
#include "securefolder/login_check.h"
#include "securefolder/rc4.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"

namespace kst::securefolder {
namespace {

constexpr char kSection[] = "USER";
constexpr char kCurrentKey[] = "CUR";
// A store holds at most a thousand short entries; anything far bigger is
// not one.
constexpr uint64_t kMaxStoreSize = 1 << 20;

// 7 gives PWN0007. Numbers past four digits widen, and a full uint32_t still fits the buffer.
std::string EntryKey(uint32_t number) {
  char key[16];
  std::snprintf(key, sizeof key, "PWN%04u", number);
  return key;
}

// The profile functions strip one pair of surrounding quotes and the blanks
// around a value; a password that needs its blanks is written quoted.
std::string StoredValue(const std::string& password) {
  const bool needs_quotes =
      !password.empty() &&
      (platform::TrimIniBlanks(password).size() != password.size() ||
       (password.size() >= 2 && password.front() == '"' && password.back() == '"'));
  return needs_quotes ? "\"" + password + "\"" : password;
}

std::string ReadValue(std::string value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

// An empty file reads as true with an empty string. Reads loop because one call may return fewer
// bytes, and a zero-byte read before the size is reached fails.
bool ReadWholeFile(std::string_view path, std::string* out) {
  std::unique_ptr<platform::File> file =
      platform::File::Open(path, platform::kGenericRead, platform::kShareRead,
                           platform::Disposition::kOpenExisting);
  uint64_t size = 0;
  if (!file || !file->Size(&size) || size > kMaxStoreSize) return false;
  out->assign(size, '\0');
  size_t done = 0;
  while (done < size) {
    size_t got = 0;
    if (!file->Read(out->data() + done, size - done, &got) || got == 0) return false;
    done += got;
  }
  return true;
}

bool Exists(const std::string& path) {
  return platform::GetFileAttributes(path) != platform::kInvalidFileAttributes;
}

// Only a file at that name is wiped; a folder there is left.
void RemovePlainCopy(const std::string& folder) {
  const std::string plain = folder + kStorePlainName;
  // It holds earlier passwords in plain text: overwritten even when
  // read-only, and kept for the next try when that fails.
  if (core::PathKind(plain) == 0) clean::WipeFile(plain);
}

// Makes "pwn" agree with the store: a change cut short between writing the
// record and writing the number leaves them apart.
void AgreeOnNumber(const PasswordHistory& history) {
  // A store without CUR leaves the number alone.
  if (!history.current || *history.current == CurrentPasswordNumber()) return;
  core::LogLine("Password number set to %u from the used-password store.", *history.current);
  SetPasswordNumber(*history.current);
}

// The source is deleted only after the target is committed, so a failure leaves both files as they
// were.
bool CopyOver(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!ReadWholeFile(from, &bytes)) return false;
  std::unique_ptr<platform::FileReplacement> out = platform::FileReplacement::Begin(to);
  if (!out || !out->Write(bytes.data(), bytes.size()) || !out->Commit()) return false;
  platform::DeleteFile(from);
  return true;
}

}  // namespace

// CUR is taken when strtoul reads at least one digit and the number is at most kMaxPasswordNumber,
// so "12x" gives 12. Every key from 0 to that maximum is looked up, and empty values are left out.
PasswordHistory PasswordHistory::Parse(std::string_view text) {
  PasswordHistory history;
  const platform::IniDocument doc = platform::IniDocument::Parse(text);
  if (std::optional<std::string> current = doc.GetValue(kSection, kCurrentKey)) {
    char* end = nullptr;
    const unsigned long number = std::strtoul(current->c_str(), &end, 10);
    if (end != current->c_str() && number <= kMaxPasswordNumber)
      history.current = static_cast<uint32_t>(number);
  }
  for (uint32_t number = 0; number <= kMaxPasswordNumber; ++number) {
    std::optional<std::string> value = doc.GetValue(kSection, EntryKey(number));
    if (value && !value->empty()) history.passwords[number] = ReadValue(*value);
  }
  return history;
}

// Lines end in CRLF and follow the map's ascending order. No CUR line is written when current is
// unset.
std::string PasswordHistory::Serialize() const {
  std::string text = std::string("[") + kSection + "]\r\n";
  if (current) text += std::string(kCurrentKey) + "=" + std::to_string(*current) + "\r\n";
  for (const auto& [number, password] : passwords)
    text += EntryKey(number) + "=" + StoredValue(password) + "\r\n";
  return text;
}

// The trailing backslash is kept so file names append directly: C:\Prog\settings.ini gives
// C:\Prog\.
std::string StoreFolder() {
  std::string ini = core::SettingsIniPath();
  const size_t slash = ini.find_last_of('\\');
  return slash == std::string::npos ? std::string() : ini.substr(0, slash + 1);
}

// An existing empty file reads as an empty history. A file is kUnreadable when it cannot be read,
// exceeds kMaxStoreSize or is shorter than the header. The same holds when it has another magic or
// version or was made for other credentials.
StoreState ReadPasswordStore(std::string_view path, std::string_view user,
                             std::string_view password, PasswordHistory* out) {
  if (!Exists(std::string(path))) return StoreState::kMissing;
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return StoreState::kUnreadable;
  if (bytes.empty()) {
    *out = {};
    return StoreState::kRead;
  }
  VxfHeader header;
  if (bytes.size() < sizeof(header)) return StoreState::kUnreadable;
  std::memcpy(&header, bytes.data(), sizeof(header));
  if (std::memcmp(header.magic, kVxfMagic, sizeof(kVxfMagic)) != 0 ||
      header.version != kVxfVersion || !SameCredentials(header, BuildHeader(user, password)))
    return StoreState::kUnreadable;
  std::string text = bytes.substr(sizeof(header));
  Rc4(DeriveFileKey(user, password)).Apply(text.data(), text.size());
  *out = PasswordHistory::Parse(text);
  return StoreState::kRead;
}

bool WritePasswordStore(std::string_view path, std::string_view user, std::string_view password,
                        uint32_t number, const PasswordHistory& history) {
  VxfHeader header = BuildHeader(user, password);
  header.password_number = number;
  std::string text = history.Serialize();
  Rc4(DeriveFileKey(user, password)).Apply(text.data(), text.size());
  std::unique_ptr<platform::FileReplacement> out = platform::FileReplacement::Begin(path);
  if (!out || !out->Write(&header, sizeof(header)) || !out->Write(text.data(), text.size()) ||
      !out->Commit()) {
    core::LogLine("Can't write the used-password store[%s].", std::string(path).c_str());
    return false;
  }
  return true;
}

// The store is tried first, and when it opens, a leftover pending file is deleted. Otherwise a
// pending file that opens with this password means the record already holds the new one, so it is
// moved over the store. When neither opens, only an unreadable store is logged, and a missing one
// is silent.
void RecoverPasswordStore(std::string_view user, std::string_view password) {
  const std::string folder = StoreFolder();
  if (folder.empty()) return;
  RemovePlainCopy(folder);
  const std::string store = folder + kStoreFileName;
  const std::string pending = folder + kPendingStoreFileName;
  PasswordHistory history;
  const StoreState state = ReadPasswordStore(store, user, password, &history);
  if (state == StoreState::kRead) {
    // Written for a password that never reached the record.
    if (Exists(pending)) clean::DeletePath(pending);
    AgreeOnNumber(history);
    return;
  }
  if (ReadPasswordStore(pending, user, password, &history) == StoreState::kRead) {
    if (CopyOver(pending, store)) AgreeOnNumber(history);
    return;
  }
  if (state == StoreState::kUnreadable)
    core::LogLine("The used-password store[%s] does not open with the current password.",
                  store.c_str());
}

// A store that does not open with the old password is moved to the set-aside name, replacing an
// earlier one, and the history restarts. A missing store restarts it too. With CUR=3 and
// new_number 4, the pending history gains PWN0003 set to the old password and CUR=4.
bool PreparePasswordChange(std::string_view user, std::string_view old_password,
                           std::string_view new_password, uint32_t new_number) {
  const std::string folder = StoreFolder();
  if (folder.empty()) return false;
  RemovePlainCopy(folder);
  const std::string store = folder + kStoreFileName;
  PasswordHistory history;
  if (ReadPasswordStore(store, user, old_password, &history) == StoreState::kUnreadable) {
    // Nobody can read it now, but it is not ours to destroy.
    const std::string aside = folder + kSetAsideStoreFileName;
    core::LogLine("The used-password store[%s] does not open; kept as [%s].", store.c_str(),
                  aside.c_str());
    platform::DeleteFile(aside);
    if (!CopyOver(store, aside)) return false;
    history = {};
  }
  // Without a CUR in the store, the old password is filed under the current "pwn" number.
  const uint32_t old_number = history.current.value_or(CurrentPasswordNumber());
  history.passwords[old_number] = std::string(old_password);
  history.current = new_number;
  return WritePasswordStore(folder + kPendingStoreFileName, user, new_password, new_number,
                            history);
}

// False when the folder is unknown or the move fails, and the pending file then stays for
// RecoverPasswordStore.
bool CompletePasswordChange() {
  const std::string folder = StoreFolder();
  if (folder.empty()) return false;
  return CopyOver(folder + kPendingStoreFileName, folder + kStoreFileName);
}

// The number comes from the file's header, and the store opens with the current credentials. The
// earlier password found under that number then rebuilds both key and header for DecryptFile.
bool FindUsedPassword(std::string_view user, std::string_view password, std::string_view file,
                      std::string_view out_path) {
  VxfHeader header;
  if (!ReadVxfHeader(file, &header)) return false;
  const std::string folder = StoreFolder();
  if (folder.empty()) return false;
  RemovePlainCopy(folder);
  PasswordHistory history;
  if (ReadPasswordStore(folder + kStoreFileName, user, password, &history) != StoreState::kRead)
    return false;
  const auto entry = history.passwords.find(header.password_number);
  if (entry == history.passwords.end()) return false;
  const std::string& earlier = entry->second;
  if (DecryptFile(file, out_path, DeriveFileKey(user, earlier), BuildHeader(user, earlier),
                  true) != kVxfOk)
    return false;
  platform::SetFileAttributes(file, platform::kAttrNormal);
  return true;
}

}  // namespace kst::securefolder
