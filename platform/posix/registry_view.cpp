/*
 * Maps the registry roots onto hives and makes the access checks. HivePath and HiveFoldPath turn a
 * root and key path into a path inside a hive: HKCR paths go under Software\Classes and are looked
 * up in the user hive, then the machine hive. ReadHives runs a callback in a separate read
 * transaction per hive, and KeyRights and Locate build on it. Descriptor-based checks build one
 * effective descriptor from a key's descriptor chain, with owner and DACL each taken from the
 * nearest key that has one, and compare it through GrantedRights with the SIDs from TokenSids.
 * Allows, WantsWrite and CheckWritable look only at handle access bits and the administrator flag.
 */
#include "platform/posix/registry_view.h"

#include "platform/machine.h"
#include "platform/registry_path.h"
#include "platform/security.h"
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

// WantsWrite uses this set to tell whether an open asks for any right that changes the key.
constexpr uint32_t kWriteRights =
    kKeySetValue | kKeyCreateSubKey | kKeyCreateLink | kDelete | kWriteDac | kWriteOwner;

uint32_t MapGeneric(uint32_t access) {
  // The low 24 bits, specific and standard rights, are kept as asked; the generic bits are dropped
  // and replaced by their key rights. For example, GENERIC_READ|KEY_SET_VALUE becomes
  // KEY_READ|KEY_SET_VALUE.
  uint32_t rights = access & 0x00FFFFFF;
  if (access & (kGenericRead | kGenericExecute)) rights |= kKeyRead;
  if (access & kGenericWrite) rights |= kKeyWrite;
  if (access & (kGenericAll | kMaximumAllowed)) rights |= kKeyAllAccess;
  return rights;
}

std::string HivePath(RegRoot root, std::string_view key_path) {
  // Only HKCR paths are joined under Software\Classes; HKCU and HKLM paths already are hive paths.
  return root == RegRoot::kClassesRoot ? regpath::JoinKeyPath(kClassesPath, key_path)
                                       : std::string(key_path);
}

// The descriptor in force for a key from its chain (nearest first); false
// when none applies.
bool EffectiveDescriptor(const std::vector<std::pair<int, std::string>>& chain,
                         SecurityDescriptor* out) {
  bool any = false;
  SecurityDescriptor sd;
  bool owner_found = false;
  // The chain is walked nearest first. The owner comes from the first entry with a non-empty
  // owner, and the DACL from the first entry that has one, even when they are different keys.
  for (const auto& [depth, sddl] : chain) {
    SecurityDescriptor stored;
    // Stored descriptors were checked when set; one that no longer parses
    // refuses everyone rather than opening the key.
    if (!ParseSecurityDescriptor(sddl, &stored)) {
      stored = SecurityDescriptor();
      stored.has_dacl = true;
    }
    if (!owner_found && !stored.owner.empty()) {
      sd.owner = stored.owner;
      owner_found = true;
    }
    if (!any && stored.has_dacl) {
      // Depth 0 is the key itself, so its DACL applies unchanged; an ancestor's applies through
      // InheritedDescriptor with the number of levels between them.
      SecurityDescriptor dacl = depth == 0 ? stored : InheritedDescriptor(stored, depth);
      sd.has_dacl = true;
      sd.dacl = std::move(dacl.dacl);
      any = true;
    }
    if (any && owner_found) break;
  }
  // An owner with no DACL anywhere still counts, and the result then has has_dacl false.
  if (!any && !owner_found) return false;
  *out = std::move(sd);
  return true;
}

bool Denied(const SecurityDescriptor& sd, uint32_t rights) {
  // Denied if any bit asked for is missing from the grant.
  return GrantedRights(sd, TokenSids(), rights) != rights;
}

}  // namespace

uint32_t KeyRights(RegRoot root, std::string_view key_path, uint32_t access, uint32_t* granted) {
  const uint32_t wanted = MapGeneric(access);
  *granted = wanted;
  std::vector<std::pair<int, std::string>> chain;
  uint32_t error = ReadHives(root, key_path, [&](Hive, Txn& txn, int64_t id) {
    if (id == Txn::kNoKey) return false;
    // The chain comes from the first hive holding the key, so through HKCR the user's copy
    // decides.
    chain = txn.DescriptorChain(id);
    return true;
  });
  if (error) return error;
  SecurityDescriptor sd;
  if (!EffectiveDescriptor(chain, &sd)) return kErrorSuccess;
  const std::vector<std::string> sids = TokenSids();
  if (access & kMaximumAllowed) {
    *granted = GrantedRights(sd, sids, kKeyAllAccess | kWriteOwner);
    return kErrorSuccess;
  }
  *granted = GrantedRights(sd, sids, wanted);
  // On refusal, *granted still holds the partial grant.
  return *granted == wanted ? kErrorSuccess : kErrorAccessDenied;
}

uint32_t CheckCreateUnder(Txn& txn, const std::vector<std::string>& names) {
  std::string fold;
  // The walk starts at the hive root (empty folded path) and stops at the first missing name. For
  // example, with names {Software, Classes, foo} and foo missing, the check uses Classes'
  // descriptor.
  int64_t deepest = txn.FindKey(fold);
  for (const std::string& name : names) {
    fold = regpath::JoinKeyPath(fold, regpath::FoldName(name));
    int64_t next = txn.FindKey(fold);
    if (next == Txn::kNoKey) break;
    deepest = next;
  }
  SecurityDescriptor sd;
  if (!EffectiveDescriptor(txn.DescriptorChain(deepest), &sd)) return kErrorSuccess;
  return Denied(sd, kKeyCreateSubKey) ? kErrorAccessDenied : kErrorSuccess;
}

uint32_t CheckTreeDeletable(RegRoot root, std::string_view key_path, bool keep_top) {
  const std::string fold = HiveFoldPath(root, key_path);
  uint32_t result = kErrorSuccess;
  // Every hive of the root is checked. A transaction error ends the call at once, while a refusal
  // is only recorded so that the remaining keys are still scanned.
  for (Hive hive : HivesOf(root)) {
    uint32_t error = reghive::Run(hive, false, [&](Txn& txn) {
      int64_t id = txn.FindKey(fold);
      // A missing key or an empty root has nothing to refuse in this hive.
      if (id == Txn::kNoKey || id == Txn::kEmptyRoot) return kErrorSuccess;
      auto chain = txn.DescriptorChain(id);
      auto below = txn.SubtreeDescriptors(fold);
      if (chain.empty() && below.empty()) return kErrorSuccess;
      // Each key's descriptor in force, from its nearest guarded ancestor
      // (the stack holds the path and descriptor of the guarded keys above).
      SecurityDescriptor top;
      const bool guarded = EffectiveDescriptor(chain, &top);
      if (guarded && !keep_top && Denied(top, kDelete)) result = kErrorAccessDenied;
      struct Level {
        std::string path;
        SecurityDescriptor sd;
        bool guarded;
      };
      // The top key stays at the stack bottom even when unguarded or keep_top is set, because it
      // is the ancestor every subtree key measures its hops from.
      std::vector<Level> stack = {{fold, top, guarded}};
      for (const Txn::KeyDescriptor& key : below) {
        // The stack only works if the subtree entries come ancestors first. The match adds a
        // trailing backslash, so "a\bc" is not taken to lie under "a\b".
        while (stack.size() > 1 && key.fold_path.compare(0, stack.back().path.size() + 1,
                                                         stack.back().path + "\\") != 0) {
          stack.pop_back();
        }
        const Level& above = stack.back();
        // For example, above at "software\x" (depth 2) and a key at "software\x\y\z" (depth 4)
        // give hops 2.
        const int hops = static_cast<int>(regpath::KeyDepth(key.fold_path)) -
                         static_cast<int>(regpath::KeyDepth(above.path));
        SecurityDescriptor sd;
        bool key_guarded = above.guarded;
        if (above.guarded) sd = InheritedDescriptor(above.sd, hops);
        if (key.has_sddl) {
          SecurityDescriptor own;
          if (!ParseSecurityDescriptor(key.sddl, &own)) {
            own = SecurityDescriptor();
            own.has_dacl = true;
          }
          if (!own.owner.empty()) sd.owner = own.owner;
          if (own.has_dacl) {
            sd.has_dacl = true;
            sd.dacl = std::move(own.dacl);
          }
          // A key with its own descriptor becomes the ancestor for its descendants, and the pushed
          // entry holds the combined owner and DACL.
          key_guarded = true;
          stack.push_back({key.fold_path, sd, true});
        }
        // Keys with no descriptor of their own and no guarded ancestor are not checked.
        if (key_guarded && Denied(sd, kDelete)) result = kErrorAccessDenied;
      }
      return kErrorSuccess;
    });
    if (error) return error;
  }
  return result;
}

std::vector<Hive> HivesOf(RegRoot root) {
  switch (root) {
    case RegRoot::kCurrentUser:
      return {Hive::kUser};
    case RegRoot::kLocalMachine:
      return {Hive::kMachine};
    case RegRoot::kClassesRoot:
      // The user hive comes first, which makes user classes win in every read that stops at the
      // first hit.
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
  // The path is cut at each backslash; an empty path gives no names. For example, HKCU "A\B" gives
  // {"A", "B"}.
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    names.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

bool Allows(const RegKey& key, uint32_t rights) {
  // This checks only the rights the handle was opened with, not the key's descriptor.
  return (MapGeneric(key.access()) & rights) == rights;
}

bool WantsWrite(uint32_t access) {
  // MAXIMUM_ALLOWED asks for what is granted, so it is never refused.
  return !(access & kMaximumAllowed) && (MapGeneric(access) & kWriteRights) != 0;
}

uint32_t CheckWritable(Hive hive) {
  // Only the machine hive is restricted; the user hive is always writable here.
  return hive == Hive::kMachine && !IsAdmin() ? kErrorAccessDenied : kErrorSuccess;
}

uint32_t ResolveSubkey(const RegKey& parent, std::string_view subkey, std::string* path) {
  if (!parent.is_open()) return kErrorInvalidHandle;
  std::vector<std::string_view> names;
  if (uint32_t error = regpath::SplitSubkey(subkey, &names)) return error;
  std::string joined(parent.path());
  for (std::string_view name : names) joined = regpath::JoinKeyPath(joined, name);
  // The depth limit is measured on the hive path, so an HKCR key also counts the Software\Classes
  // levels above it.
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
      // With creation refused, keys above the first missing one are left as they are.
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
    // Returning false makes both hives of HKCR be visited.
    return false;
  });
}

}  // namespace kst::platform::regview
