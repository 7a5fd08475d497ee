#include "platform/posix/registry_view.h"

#include "platform/machine.h"
#include "platform/registry_path.h"
#include "platform/win_error.h"

namespace kst::platform::regview {
namespace {

constexpr char kClassesPath[] = "Software\\Classes";

// Generic rights as a key maps them.
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kGenericExecute = 0x20000000;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kMaximumAllowed = 0x02000000;
constexpr uint32_t kKeyCreateLink = 0x0020;
constexpr uint32_t kWriteOwner = 0x80000;

constexpr uint32_t kWriteRights =
    kKeySetValue | kKeyCreateSubKey | kKeyCreateLink | kDelete | kWriteDac | kWriteOwner;

uint32_t MapGeneric(uint32_t access) {
  uint32_t rights = access & 0x00FFFFFF;
  if (access & (kGenericRead | kGenericExecute)) rights |= kKeyRead;
  if (access & kGenericWrite) rights |= kKeyWrite;
  if (access & (kGenericAll | kMaximumAllowed)) rights |= kKeyAllAccess;
  return rights;
}

std::string HivePath(RegRoot root, std::string_view key_path) {
  return root == RegRoot::kClassesRoot ? regpath::JoinKeyPath(kClassesPath, key_path)
                                       : std::string(key_path);
}

}  // namespace

std::vector<Hive> HivesOf(RegRoot root) {
  switch (root) {
    case RegRoot::kCurrentUser:
      return {Hive::kUser};
    case RegRoot::kLocalMachine:
      return {Hive::kMachine};
    case RegRoot::kClassesRoot:
      return {Hive::kUser, Hive::kMachine};
  }
  return {};
}

std::string HiveFoldPath(RegRoot root, std::string_view key_path) {
  return regpath::FoldName(HivePath(root, key_path));
}

std::vector<std::string> HiveNames(RegRoot root, std::string_view key_path) {
  std::vector<std::string> names;
  std::string path = HivePath(root, key_path);
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool Allows(const RegKey& key, uint32_t rights) {
  return (MapGeneric(key.access()) & rights) == rights;
}

bool WantsWrite(uint32_t access) {
  // MAXIMUM_ALLOWED asks for what is granted, so it is never refused.
  return !(access & kMaximumAllowed) && (MapGeneric(access) & kWriteRights) != 0;
}

uint32_t CheckWritable(Hive hive) {
  return hive == Hive::kMachine && !IsAdmin() ? kErrorAccessDenied : kErrorSuccess;
}

uint32_t ResolveSubkey(const RegKey& parent, std::string_view subkey, std::string* path) {
  if (!parent.is_open()) return kErrorInvalidHandle;
  std::vector<std::string_view> names;
  if (uint32_t error = regpath::SplitSubkey(subkey, &names)) return error;
  std::string joined(parent.path());
  for (std::string_view name : names) joined = regpath::JoinKeyPath(joined, name);
  if (regpath::KeyDepth(HivePath(parent.root(), joined)) > regpath::kMaxKeyDepth)
    return kErrorInvalidParameter;
  *path = std::move(joined);
  return kErrorSuccess;
}

uint32_t ReadHives(RegRoot root, std::string_view key_path,
                   const std::function<bool(Hive, Txn&, int64_t)>& fn) {
  const std::string fold = HiveFoldPath(root, key_path);
  for (Hive hive : HivesOf(root)) {
    bool done = false;
    uint32_t error = reghive::Run(hive, false, [&](Txn& txn) {
      done = fn(hive, txn, txn.FindKey(fold));
      return kErrorSuccess;
    });
    if (error) return error;
    if (done) break;
  }
  return kErrorSuccess;
}

uint32_t CreatePath(Txn& txn, const std::vector<std::string>& names, bool may_create, bool* created,
                    int64_t* id) {
  *created = false;
  std::string fold;
  int64_t current = txn.FindKey(fold);
  for (const std::string& name : names) {
    fold = regpath::JoinKeyPath(fold, regpath::FoldName(name));
    int64_t next = txn.FindKey(fold);
    *created = next == Txn::kNoKey;
    if (*created) {
      if (!may_create) return kErrorAccessDenied;
      next = txn.AddKey(current, name, fold);
    }
    current = next;
  }
  if (id) *id = current;
  return kErrorSuccess;
}

uint32_t Locate(RegRoot root, std::string_view key_path, Presence* out) {
  *out = Presence();
  return ReadHives(root, key_path, [&](Hive hive, Txn&, int64_t id) {
    if (id != Txn::kNoKey) (hive == Hive::kUser ? out->in_user : out->in_machine) = true;
    return false;
  });
}

}  // namespace kst::platform::regview
