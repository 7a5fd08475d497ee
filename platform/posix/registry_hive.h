// The hive store behind the Registry port: one SQLite database per hive in
// the machine prefix, shared by every process of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry.h"

namespace kst::platform::reghive {

enum class Hive { kMachine = 0, kUser = 1 };

struct Connection;
class Query;

// Host path of the hive's database in the prefix in force.
std::string HiveFile(Hive hive);

// What keeps the hive's file from being used, for tools to report: "" when
// it reads, else "registry hive missing", "damaged registry hive" (an empty
// file, not a file, or not our database) or "registry hive unreadable". The
// ports themselves read a missing hive as empty.
std::string HiveFileProblem(Hive hive);

// One transaction on one hive. Keys are found by their folded path ("" is
// the hive's root key). A failing call records the first error and returns an
// empty result; Run() then reports that error instead of the body's result.
class Txn {
 public:
  // FindKey results: a missing key, and the root of a hive that has no file
  // yet (it exists but holds nothing).
  static constexpr int64_t kNoKey = 0;
  static constexpr int64_t kEmptyRoot = -1;

  // False when the hive file does not exist: a read sees an empty hive.
  bool present() const { return conn_ != nullptr; }
  uint32_t error() const { return error_; }

  int64_t FindKey(std::string_view fold_path);
  int64_t AddKey(int64_t parent, std::string_view name, std::string_view fold_path);
  bool HasSubkeys(int64_t key);
  // Subkey names in creation order: the index-th one (false past the end), or all.
  bool SubkeyAt(int64_t key, uint32_t index, std::string* name);
  std::vector<std::string> Subkeys(int64_t key);
  // Removes the key with its values; it must have no subkeys.
  void DeleteKey(int64_t key);
  // Removes every key below fold_path (and the key itself unless keep_top),
  // with their values.
  void DeleteSubtree(std::string_view fold_path, bool keep_top);
  // False when the key has no descriptor of its own.
  bool GetSddl(int64_t key, std::string* sddl);
  void SetSddl(int64_t key, std::string_view sddl);
  // The descriptors of the key and its ancestors that have one, nearest
  // first, with their distance from the key (0: its own).
  std::vector<std::pair<int, std::string>> DescriptorChain(int64_t key);
  // Every key below fold_path with its descriptor, parents before children;
  // empty when none of them has a descriptor of its own.
  struct KeyDescriptor {
    std::string fold_path;
    bool has_sddl = false;
    std::string sddl;
  };
  std::vector<KeyDescriptor> SubtreeDescriptors(std::string_view fold_path);

  bool GetValue(int64_t key, std::string_view fold, RegValue* out);
  // Values in creation order: the index-th one (false past the end), or all.
  bool ValueAt(int64_t key, uint32_t index, RegValue* out);
  std::vector<RegValue> Values(int64_t key);
  // Creates the value or replaces its type and data; it keeps its place
  // in the enumeration and the case of its name.
  void PutValue(int64_t key, std::string_view name, std::string_view fold, uint32_t type,
                const void* data, size_t size);
  bool RemoveValue(int64_t key, std::string_view fold);  // false when missing
  void RemoveValues(int64_t key);

 private:
  friend struct Connection;
  friend class Query;
  friend uint32_t Run(Hive hive, bool write, const std::function<uint32_t(Txn&)>& body);
  explicit Txn(Connection* conn) : conn_(conn) {}

  Connection* conn_;  // null for a hive without a file
  uint32_t error_ = 0;
};

// Runs `body` as one transaction on the hive of the prefix in force. A write
// creates a missing hive file; a read of a missing one sees an empty hive.
// On any non-zero result the transaction is rolled back.
uint32_t Run(Hive hive, bool write, const std::function<uint32_t(Txn&)>& body);

// Closes this process's connections (they reopen on the next call).
void CloseAll();

}  // namespace kst::platform::reghive
