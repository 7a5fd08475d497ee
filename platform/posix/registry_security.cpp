// Key security descriptors, kept as SDDL text with the key.
#include "platform/posix/registry_hive.h"
#include "platform/posix/registry_view.h"
#include "platform/registry.h"
#include "platform/registry_sddl.h"
#include "platform/security.h"
#include "platform/win_error.h"

namespace kst::platform {

using regview::Hive;
using regview::Txn;

uint32_t RegGetKeySecurity(const RegKey& key, std::string* sddl) {
  if (!key.is_open()) return kErrorInvalidHandle;
  // The default text is set first so that a key with no stored descriptor reports it; a hive copy
  // with a descriptor overwrites it below.
  if (!regview::Allows(key, kReadControl)) return kErrorAccessDenied;
  *sddl = regsddl::kDefaultKeySddl;
  bool found = false;
  // ReadHives stops at the first hive that holds the key, and for the classes root it looks at the
  // user hive first, so the user's copy decides.
  uint32_t error = regview::ReadHives(key.root(), key.path(), [&](Hive, Txn& txn, int64_t id) {
    if (id == Txn::kNoKey) return false;
    found = true;
    txn.GetSddl(id, sddl);
    return true;
  });
  if (error) return error;
  // A key found in no hive is reported as deleted, except the root path, which succeeds with the
  // default text.
  return found ? kErrorSuccess : regview::MissingKey(key.path(), kErrorSuccess);
}

uint32_t RegSetKeySecurity(const RegKey& key, std::string_view sddl) {
  if (!key.is_open()) return kErrorInvalidHandle;
  if (!regview::Allows(key, kWriteDac)) return kErrorAccessDenied;
  std::string merged;
  SecurityDescriptor parsed;
  // Merging onto an empty base checks that the text is usable, and the parse must also succeed;
  // the merge result made here is replaced inside the transaction.
  if (!regsddl::MergeSddl("", sddl, &merged) || !ParseSecurityDescriptor(sddl, &parsed))
    return kErrorInvalidParameter;
  regview::Presence where;
  if (uint32_t error = regview::Locate(key.root(), key.path(), &where)) return error;
  if (!where.any()) return regview::MissingKey(key.path(), kErrorFileNotFound);
  // Through the merged classes view, the copy that reads see.
  const Hive hive = where.in_user ? Hive::kUser : Hive::kMachine;
  if (uint32_t error = regview::CheckWritable(hive)) return error;
  const std::string fold_path = regview::HiveFoldPath(key.root(), key.path());
  return reghive::Run(hive, true, [&](Txn& txn) {
    int64_t id = txn.FindKey(fold_path);
    // The key can vanish between Locate and this write transaction.
    if (id == Txn::kNoKey) return kErrorKeyDeleted;
    std::string stored;
    txn.GetSddl(id, &stored);
    // The stored descriptor is the base the new text is merged onto, so the merge happens inside
    // the same write transaction as the store.
    regsddl::MergeSddl(stored, sddl, &merged);
    txn.SetSddl(id, merged);
    return kErrorSuccess;
  });
}

}  // namespace kst::platform
