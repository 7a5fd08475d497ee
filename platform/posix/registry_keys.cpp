// Opening, creating, enumerating and deleting keys.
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

// Whether the key `parent` was opened from still exists (a root always does).
uint32_t CheckParent(const RegKey& parent) {
  if (parent.path().empty()) return kErrorSuccess;
  regview::Presence where;
  if (uint32_t error = regview::Locate(parent.root(), parent.path(), &where)) return error;
  return where.any() ? kErrorSuccess : kErrorKeyDeleted;
}

// Opening an existing key for writing needs a hive this user may change:
// through the merged classes view, the user's copy counts first.
uint32_t CheckOpenAccess(const regview::Presence& where, uint32_t access) {
  if (!regview::WantsWrite(access) || where.in_user) return kErrorSuccess;
  return regview::CheckWritable(Hive::kMachine);
}

// Subkey names of a key in creation order; through the merged classes view
// the user's first, then the machine's that the user has not.
uint32_t ListSubkeys(const RegKey& key, std::vector<std::string>* names) {
  names->clear();
  bool found = false;
  std::unordered_set<std::string> seen;
  uint32_t error = regview::ReadHives(key.root(), key.path(), [&](Hive, Txn& txn, int64_t id) {
    if (id == Txn::kNoKey) return false;
    found = true;
    for (std::string& name : txn.Subkeys(id)) {
      if (seen.insert(regpath::FoldName(name)).second) names->push_back(std::move(name));
    }
    return false;
  });
  if (error) return error;
  return found ? kErrorSuccess : regview::MissingKey(key.path(), kErrorSuccess);
}

// Shared by RegDeleteKey and RegDeleteTree: removes `path` (or, with
// keep_top, only what is below it) from every hive that has it.
uint32_t DeleteFromHives(RegRoot root, const std::string& path, bool tree, bool keep_top) {
  uint32_t granted = 0;
  regview::Presence where;
  if (uint32_t error = regview::Locate(root, path, &where)) return error;
  if (!where.any()) return kErrorFileNotFound;
  for (Hive hive : regview::HivesOf(root)) {
    if (where.in(hive)) {
      if (uint32_t error = regview::CheckWritable(hive)) return error;
    }
  }
  if (!tree) {
    // A key with subkeys in either hive of the view is not empty.
    bool has_subkeys = false;
    uint32_t error = regview::ReadHives(root, path, [&](Hive, Txn& txn, int64_t id) {
      has_subkeys = id != Txn::kNoKey && txn.HasSubkeys(id);
      return has_subkeys;
    });
    if (error) return error;
    if (has_subkeys) return kErrorAccessDenied;
  }
  if (uint32_t error = tree ? regview::CheckTreeDeletable(root, path, keep_top)
                            : regview::KeyRights(root, path, kDelete, &granted)) {
    return error;
  }
  const std::string fold = regview::HiveFoldPath(root, path);
  for (Hive hive : regview::HivesOf(root)) {
    if (!where.in(hive)) continue;
    uint32_t error = reghive::Run(hive, true, [&](Txn& txn) {
      int64_t id = txn.FindKey(fold);
      if (id == Txn::kNoKey) return kErrorSuccess;  // gone meanwhile
      if (tree) {
        txn.DeleteSubtree(fold, keep_top);
        if (keep_top) txn.RemoveValues(id);
      } else {
        // Another process may have added a subkey since the check above.
        if (txn.HasSubkeys(id)) return kErrorAccessDenied;
        txn.DeleteKey(id);
      }
      return kErrorSuccess;
    });
    if (error) return error;
  }
  return kErrorSuccess;
}

}  // namespace

uint32_t RegOpenKey(const RegKey& parent, std::string_view subkey, uint32_t access, RegKey* out) {
  std::string path;
  if (uint32_t error = regview::ResolveSubkey(parent, subkey, &path)) return error;
  if (path.empty()) {  // the root itself always exists
    if (parent.root() == RegRoot::kLocalMachine && regview::WantsWrite(access)) {
      if (uint32_t error = regview::CheckWritable(Hive::kMachine)) return error;
    }
    *out = RegKey(parent.root(), path, access);
    return kErrorSuccess;
  }
  regview::Presence where;
  if (uint32_t error = regview::Locate(parent.root(), path, &where)) return error;
  if (!where.any()) {
    uint32_t error = CheckParent(parent);
    return error ? error : kErrorFileNotFound;
  }
  if (uint32_t error = CheckOpenAccess(where, access)) return error;
  uint32_t granted = access;
  if (uint32_t error = regview::KeyRights(parent.root(), path, access, &granted)) return error;
  *out = RegKey(parent.root(), path, granted);
  return kErrorSuccess;
}

uint32_t RegCreateKey(const RegKey& parent, std::string_view subkey, uint32_t access, RegKey* out,
                      bool* created) {
  if (created) *created = false;
  std::string path;
  if (uint32_t error = regview::ResolveSubkey(parent, subkey, &path)) return error;
  if (path.empty()) return RegOpenKey(parent, subkey, access, out);
  const RegRoot root = parent.root();
  regview::Presence where;
  if (uint32_t error = regview::Locate(root, path, &where)) return error;
  bool made = false;
  if (!where.any()) {
    if (uint32_t error = CheckParent(parent)) return error;
    // New keys of the classes view go to the machine's classes.
    const Hive target = root == RegRoot::kCurrentUser ? Hive::kUser : Hive::kMachine;
    if (uint32_t error = regview::CheckWritable(target)) return error;
    const bool may_create = regview::Allows(parent, kKeyCreateSubKey);
    const std::vector<std::string> names = regview::HiveNames(root, path);
    uint32_t error = reghive::Run(target, true, [&](Txn& txn) {
      if (uint32_t denied = regview::CheckCreateUnder(txn, names)) return denied;
      return regview::CreatePath(txn, names, may_create, &made);
    });
    if (error) return error;
  } else if (uint32_t error = CheckOpenAccess(where, access)) {
    return error;
  }
  // A new key takes its security from above, so its rights are checked too.
  uint32_t granted = access;
  if (uint32_t error = regview::KeyRights(root, path, access, &granted)) return error;
  if (created) *created = made;
  *out = RegKey(root, path, granted);
  return kErrorSuccess;
}

uint32_t RegEnumKey(const RegKey& key, uint32_t index, std::string* name) {
  if (!key.is_open()) return kErrorInvalidHandle;
  if (!regview::Allows(key, kKeyEnumerateSubKeys)) return kErrorAccessDenied;
  if (key.root() == RegRoot::kClassesRoot) {
    std::vector<std::string> names;
    if (uint32_t error = ListSubkeys(key, &names)) return error;
    if (index >= names.size()) return kErrorNoMoreItems;
    *name = std::move(names[index]);
    return kErrorSuccess;
  }
  uint32_t result = kErrorSuccess;
  uint32_t error = regview::ReadHives(key.root(), key.path(), [&](Hive, Txn& txn, int64_t id) {
    if (id == Txn::kNoKey) {
      result = regview::MissingKey(key.path(), kErrorNoMoreItems);
    } else if (!txn.SubkeyAt(id, index, name)) {
      result = kErrorNoMoreItems;
    }
    return true;
  });
  return error ? error : result;
}

uint32_t RegDeleteKey(const RegKey& parent, std::string_view subkey) {
  std::string path;
  if (uint32_t error = regview::ResolveSubkey(parent, subkey, &path)) return error;
  if (subkey.empty()) {
    // The key of the handle itself, which needs DELETE; a root cannot go.
    if (path.empty() || !regview::Allows(parent, kDelete)) return kErrorAccessDenied;
  } else if (uint32_t error = CheckParent(parent)) {
    return error;
  }
  uint32_t error = DeleteFromHives(parent.root(), path, false, false);
  return error == kErrorFileNotFound && subkey.empty() ? kErrorKeyDeleted : error;
}

uint32_t RegDeleteTree(const RegKey& parent, std::string_view subkey) {
  std::string path;
  if (uint32_t error = regview::ResolveSubkey(parent, subkey, &path)) return error;
  if (subkey.empty()) {
    // Empties the key of the handle, which must allow changing it.
    if (!regview::Allows(parent, kKeySetValue)) return kErrorAccessDenied;
  } else if (uint32_t error = CheckParent(parent)) {
    return error;
  }
  uint32_t error = DeleteFromHives(parent.root(), path, true, subkey.empty());
  if (error == kErrorFileNotFound && subkey.empty())
    return path.empty() ? kErrorSuccess : kErrorKeyDeleted;
  return error;
}

void CloseRegistryHives() { reghive::CloseAll(); }

}  // namespace kst::platform
