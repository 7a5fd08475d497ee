// How the registry's roots map onto the hives: HKCU and HKLM are one hive
// each, HKEY_CLASSES_ROOT is the merged view of both hives' Software\Classes.
// Also the access checks every Reg* call makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/registry_hive.h"
#include "platform/registry.h"
#include "platform/win_error.h"

namespace kst::platform::regview {

using reghive::Hive;
using reghive::Txn;

// The hives holding a root's keys, in the order reads look at them (the
// user's classes win over the machine's).
std::vector<Hive> HivesOf(RegRoot root);

// The folded path, inside the hive, of a key path under `root`.
std::string HiveFoldPath(RegRoot root, std::string_view key_path);
// The key names, inside the hive, of a key path under `root` (caller's case).
std::vector<std::string> HiveNames(RegRoot root, std::string_view key_path);

// True when the key was opened with all of `rights` (generic rights mapped).
bool Allows(const RegKey& key, uint32_t rights);
// True when `access` asks for any right that changes the key.
bool WantsWrite(uint32_t access);
// 5 when this user may not change `hive` (HKLM needs the administrator flag).
uint32_t CheckWritable(Hive hive);

// Key security in force. A key with no descriptor of its own takes its
// owner and inheritable access entries from the nearest ancestor that has
// one; where no key up to the root has one, only handle rights and the
// administrator flag apply.
//
// The rights of `access` (generic rights mapped) that this process's token
// holds on the existing key: 0 on success with *granted, 5 when a right asked
// for is refused. MAXIMUM_ALLOWED asks for whatever is granted.
uint32_t KeyRights(RegRoot root, std::string_view key_path, uint32_t access, uint32_t* granted);
// 5 when the deepest existing key on the way to `names` (hive names) refuses
// KEY_CREATE_SUB_KEY to this token.
uint32_t CheckCreateUnder(Txn& txn, const std::vector<std::string>& names);
// 5 when any key of the subtree (the top itself unless keep_top) refuses
// DELETE to this token, so a tree deletion is refused whole.
uint32_t CheckTreeDeletable(RegRoot root, std::string_view key_path, bool keep_top);

// The key path under parent's root that `subkey` names (caller's case), or
// the error the Reg* call reports for a malformed one.
uint32_t ResolveSubkey(const RegKey& parent, std::string_view subkey, std::string* path);

// Runs `fn` in a read transaction on each hive of `root` in turn, with the id
// of the key there (Txn::kNoKey when missing), until it returns true.
uint32_t ReadHives(RegRoot root, std::string_view key_path,
                   const std::function<bool(Hive, Txn&, int64_t)>& fn);

// Finds or creates, in `txn`, the key whose hive path has `names` (caller's
// case), with every missing key above it; 5 when one is missing and not
// `may_create`. *created tells whether the last one is new.
uint32_t CreatePath(Txn& txn, const std::vector<std::string>& names, bool may_create, bool* created,
                    int64_t* id = nullptr);

// Where a key is: per hive of its root, whether it exists there.
struct Presence {
  bool in_user = false;
  bool in_machine = false;
  bool any() const { return in_user || in_machine; }
  bool in(Hive hive) const { return hive == Hive::kUser ? in_user : in_machine; }
};
uint32_t Locate(RegRoot root, std::string_view key_path, Presence* out);

// The error for an opened key found in no hive: it was deleted meanwhile
// (1018). A root always exists, so for it the call's "nothing there" code.
inline uint32_t MissingKey(std::string_view key_path, uint32_t empty_root_code) {
  return key_path.empty() ? empty_root_code : kErrorKeyDeleted;
}

}  // namespace kst::platform::regview
