// Reading, writing, enumerating and deleting values.
#include <unordered_set>

#include "platform/posix/registry_hive.h"
#include "platform/posix/registry_view.h"
#include "platform/registry.h"
#include "platform/registry_path.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

using regview::Hive;
using regview::Txn;

// The checks run in this order: an open handle, then the handle's rights, then the value name.
uint32_t CheckValueAccess(const RegKey& key, uint32_t rights, std::string_view name) {
  if (!key.is_open()) return kErrorInvalidHandle;
  if (!regview::Allows(key, rights)) return kErrorAccessDenied;
  return regpath::CheckValueName(name);
}

// The hive a value write through `key` goes to: through the merged classes
// view the user's copy of the key when there is one, else the machine's.
uint32_t WriteTarget(const RegKey& key, Hive* hive) {
  // HKCU and HKLM map to a single hive each, so the first and only entry is the target.
  if (key.root() != RegRoot::kClassesRoot) {
    *hive = regview::HivesOf(key.root()).front();
    return kErrorSuccess;
  }
  regview::Presence where;
  if (uint32_t error = regview::Locate(key.root(), key.path(), &where)) return error;
  // Only the root of the classes view may be missing from both hives. For example, HKCR with path
  // "" and no classes yet gives in_user false, so the write goes to the machine hive.
  if (!where.any() && !key.path().empty()) return kErrorKeyDeleted;
  *hive = where.in_user ? Hive::kUser : Hive::kMachine;
  return kErrorSuccess;
}

}  // namespace

uint32_t RegQueryValue(const RegKey& key, std::string_view name, RegValue* out) {
  if (uint32_t error = CheckValueAccess(key, kKeyQueryValue, name)) return error;
  const std::string fold = regpath::FoldName(name);
  bool key_found = false;
  bool found = false;
  // Returning false when the key holds no such value lets ReadHives go on to the next hive.
  // Through HKCR, a value missing from the user's copy of a key is still read from the machine's
  // copy.
  uint32_t error = regview::ReadHives(key.root(), key.path(), [&](Hive, Txn& txn, int64_t id) {
    if (id == Txn::kNoKey) return false;
    key_found = true;
    found = txn.GetValue(id, fold, out);
    return found;
  });
  if (error) return error;
  if (!key_found) return regview::MissingKey(key.path(), kErrorFileNotFound);
  // The key exists in some hive but none of its copies has the value.
  return found ? kErrorSuccess : kErrorFileNotFound;
}

uint32_t RegSetValue(const RegKey& key, std::string_view name, uint32_t type, const void* data,
                     size_t size) {
  if (uint32_t error = CheckValueAccess(key, kKeySetValue, name)) return error;
  // Null data is accepted only with size 0, for an empty value.
  if (!data && size) return kErrorInvalidParameter;
  Hive hive;
  if (uint32_t error = WriteTarget(key, &hive)) return error;
  if (uint32_t error = regview::CheckWritable(hive)) return error;
  const std::string fold_path = regview::HiveFoldPath(key.root(), key.path());
  return reghive::Run(hive, true, [&](Txn& txn) {
    int64_t id = txn.FindKey(fold_path);
    if (id == Txn::kNoKey) {
      if (!key.path().empty()) return kErrorKeyDeleted;
      // The classes view's root exists before any class is registered.
      bool created;
      // With may_create set, CreatePath cannot refuse. It builds the missing hive keys of the
      // classes root and leaves their id in id.
      regview::CreatePath(txn, regview::HiveNames(key.root(), ""), true, &created, &id);
    }
    // The value is stored under both the caller's spelling, which enumeration returns, and the
    // folded name that lookups use.
    txn.PutValue(id, name, regpath::FoldName(name), type, data, size);
    return kErrorSuccess;
  });
}

uint32_t RegDeleteValue(const RegKey& key, std::string_view name) {
  if (uint32_t error = CheckValueAccess(key, kKeySetValue, name)) return error;
  const std::string fold = regpath::FoldName(name);
  bool key_found = false;
  bool found = false;
  // holder ends as the hive whose copy has the value, because ReadHives stops there. Through HKCR
  // that can be the machine hive even when the user's copy of the key exists.
  Hive holder = Hive::kUser;
  uint32_t error = regview::ReadHives(key.root(), key.path(), [&](Hive hive, Txn& txn, int64_t id) {
    if (id == Txn::kNoKey) return false;
    key_found = true;
    RegValue value;
    found = txn.GetValue(id, fold, &value);
    holder = hive;
    return found;
  });
  if (error) return error;
  if (!key_found) return regview::MissingKey(key.path(), kErrorFileNotFound);
  if (!found) return kErrorFileNotFound;
  // Removing a value from the machine hive needs the administrator flag like any other machine
  // write.
  if (uint32_t error = regview::CheckWritable(holder)) return error;
  const std::string fold_path = regview::HiveFoldPath(key.root(), key.path());
  // The key is looked up again in the write transaction, because it may have been deleted since
  // the read.
  return reghive::Run(holder, true, [&](Txn& txn) {
    int64_t id = txn.FindKey(fold_path);
    if (id == Txn::kNoKey) return kErrorKeyDeleted;
    return txn.RemoveValue(id, fold) ? kErrorSuccess : kErrorFileNotFound;
  });
}

uint32_t RegTakeValue(const RegKey& key, std::string_view name, RegValue* out) {
  // The handle needs both query and set rights, because the value is read and removed in one write
  // transaction.
  if (uint32_t error = CheckValueAccess(key, kKeyQueryValue | kKeySetValue, name)) return error;
  Hive hive;
  if (uint32_t error = WriteTarget(key, &hive)) return error;
  if (uint32_t error = regview::CheckWritable(hive)) return error;
  const std::string fold = regpath::FoldName(name);
  const std::string fold_path = regview::HiveFoldPath(key.root(), key.path());
  // Unlike RegDeleteValue, only the write-target hive is searched. Through HKCR, a value held only
  // by the machine's copy is not found when the user has a copy of the key.
  return reghive::Run(hive, true, [&](Txn& txn) {
    int64_t id = txn.FindKey(fold_path);
    if (id == Txn::kNoKey) return kErrorFileNotFound;
    RegValue value;
    if (!txn.GetValue(id, fold, &value)) return kErrorFileNotFound;
    txn.RemoveValue(id, fold);
    *out = std::move(value);
    return kErrorSuccess;
  });
}

uint32_t RegEnumValue(const RegKey& key, uint32_t index, RegValue* out) {
  if (uint32_t error = CheckValueAccess(key, kKeyQueryValue, "")) return error;
  bool key_found = false;
  bool found = false;
  if (key.root() == RegRoot::kClassesRoot) {
    // The user's values, then the machine's that the user has not.
    std::vector<RegValue> values;
    std::unordered_set<std::string> seen;
    uint32_t error = regview::ReadHives(key.root(), key.path(), [&](Hive, Txn& txn, int64_t id) {
      if (id == Txn::kNoKey) return false;
      key_found = true;
      for (RegValue& value : txn.Values(id)) {
        // The folded name is the duplicate key, and the user hive is read first, so a user value
        // hides a machine value that differs only in case.
        if (seen.insert(regpath::FoldName(value.name)).second) values.push_back(std::move(value));
      }
      // Returning false makes ReadHives visit both hives.
      return false;
    });
    if (error) return error;
    found = index < values.size();
    if (found) *out = std::move(values[index]);
  } else {
    uint32_t error = regview::ReadHives(key.root(), key.path(), [&](Hive, Txn& txn, int64_t id) {
      // Other roots have one hive, so one pass decides both flags.
      key_found = id != Txn::kNoKey;
      found = key_found && txn.ValueAt(id, index, out);
      return true;
    });
    if (error) return error;
  }
  if (!key_found) return regview::MissingKey(key.path(), kErrorNoMoreItems);
  return found ? kErrorSuccess : kErrorNoMoreItems;
}

}  // namespace kst::platform
