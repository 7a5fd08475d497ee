/*
 * Reads, writes and removes the per-service keys under the local machine's Services key, turning
 * their values into a ServiceConfig plus a pending-delete mark. Each call opens the Services key
 * afresh and keeps no state between calls. Deletion is two-step: MarkForDelete sets the DeleteFlag
 * value, which Read and ReadAll report as marked_for_delete, and Remove deletes the whole key
 * tree.
 */
#include "platform/service_records.h"

namespace kst::platform::service_records {
namespace {

constexpr char kDeleteFlag[] = "DeleteFlag";

// A missing value, or one that is not string-typed, reads as "".
std::string StringValue(const RegKey& key, std::string_view name) {
  RegValue value;
  std::string text;
  if (RegQueryValue(key, name, &value) == 0 && RegValueAsString(value, &text)) return text;
  return "";
}

uint32_t DwordValue(const RegKey& key, std::string_view name, uint32_t fallback) {
  RegValue value;
  uint32_t number = 0;
  if (RegQueryValue(key, name, &value) == 0 && RegValueAsDword(value, &number)) return number;
  return fallback;
}

// A subkey that cannot be opened yields nullopt. Missing values take defaults: Type is a kernel
// driver, Start is demand start, ErrorControl is normal, and there is no delete mark.
std::optional<Record> ReadKey(const RegKey& services, std::string_view name) {
  RegKey key;
  if (RegOpenKey(services, name, kKeyRead, &key) != 0) return std::nullopt;
  Record record;
  // The key keeps the case it was made with; report that one.
  const std::string& path = key.path();
  // Only the last path component is kept. For a path ending "Services\\MyDrv", slash points before
  // "MyDrv", so the name is "MyDrv" even when the caller asked for "mydrv".
  size_t slash = path.rfind('\\');
  record.config.name = slash == std::string::npos ? path : path.substr(slash + 1);
  record.config.display_name = StringValue(key, "DisplayName");
  record.config.binary_path = StringValue(key, "ImagePath");
  record.config.type = DwordValue(key, "Type", kServiceKernelDriver);
  record.config.start_type = DwordValue(key, "Start", kServiceDemandStart);
  record.config.error_control = DwordValue(key, "ErrorControl", kServiceErrorNormal);
  record.marked_for_delete = DwordValue(key, kDeleteFlag, 0) != 0;
  return record;
}

}  // namespace

std::optional<Record> Read(std::string_view name) {
  RegKey services;
  // A name containing a backslash would open a deeper key than a direct child of Services, so it
  // is refused up front, as is an empty name.
  if (name.empty() || name.find('\\') != std::string_view::npos) return std::nullopt;
  if (RegOpenKey(RootKey(RegRoot::kLocalMachine), kServicesKey, kKeyRead, &services) != 0)
    return std::nullopt;
  return ReadKey(services, name);
}

std::vector<Record> ReadAll() {
  std::vector<Record> out;
  RegKey services;
  if (RegOpenKey(RootKey(RegRoot::kLocalMachine), kServicesKey, kKeyRead, &services) != 0)
    return out;
  std::string name;
  // Enumeration stops at the first nonzero return. A subkey that fails to open is skipped rather
  // than ending the list.
  for (uint32_t i = 0; RegEnumKey(services, i, &name) == 0; ++i) {
    if (std::optional<Record> record = ReadKey(services, name)) out.push_back(std::move(*record));
  }
  return out;
}

// Creates both keys if absent and writes the values in this order, stopping at the first failure.
// Values written before a failure stay in place. ImagePath is stored as an expandable string.
uint32_t Write(const ServiceConfig& config) {
  RegKey services;
  if (uint32_t rc = RegCreateKey(RootKey(RegRoot::kLocalMachine), kServicesKey, kKeyAllAccess,
                                 &services))
    return rc;
  RegKey key;
  if (uint32_t rc = RegCreateKey(services, config.name, kKeyAllAccess, &key)) return rc;
  uint32_t rc = RegSetDword(key, "Type", config.type);
  if (!rc) rc = RegSetDword(key, "Start", config.start_type);
  if (!rc) rc = RegSetDword(key, "ErrorControl", config.error_control);
  if (!rc) rc = RegSetString(key, "ImagePath", config.binary_path, kRegExpandSz);
  if (!rc) rc = RegSetString(key, "DisplayName", config.display_name);
  return rc;
}

uint32_t MarkForDelete(std::string_view name) {
  RegKey key;
  std::string path = std::string(kServicesKey) + "\\" + std::string(name);
  if (uint32_t rc = RegOpenKey(RootKey(RegRoot::kLocalMachine), path, kKeyAllAccess, &key))
    return rc;
  // Any nonzero DeleteFlag counts as marked when read back.
  return RegSetDword(key, kDeleteFlag, 1);
}

uint32_t Remove(std::string_view name) {
  RegKey services;
  if (uint32_t rc =
          RegOpenKey(RootKey(RegRoot::kLocalMachine), kServicesKey, kKeyAllAccess, &services))
    return rc;
  return RegDeleteTree(services, name);
}

}  // namespace kst::platform::service_records
