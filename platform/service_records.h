// The registry records of services, shared by the Services port's backends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/services.h"

namespace kst::platform::service_records {

inline constexpr char kServicesKey[] = "System\\CurrentControlSet\\Services";

struct Record {
  ServiceConfig config;
  bool marked_for_delete = false;
};

// The record of a service (name without case); nullopt when missing.
std::optional<Record> Read(std::string_view name);
// Every record in key order.
std::vector<Record> ReadAll();
// Writes a new record; a Win32 error code.
uint32_t Write(const ServiceConfig& config);
uint32_t MarkForDelete(std::string_view name);
uint32_t Remove(std::string_view name);

}  // namespace kst::platform::service_records
