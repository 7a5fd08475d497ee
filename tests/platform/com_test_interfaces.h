// The interfaces of the test server library com_test_server.dll.
#pragma once

#include <string>

#include "platform/com.h"

namespace kst::platform::comtest {

inline constexpr Guid kClsidGreeter = GuidOf("{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A11}");

class IGreeter : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A12}");
  // The machine prefix that the server's own platform copy uses.
  virtual HResult MachinePrefix(std::string* out) = 0;

 protected:
  ~IGreeter() = default;
};

class IPoliteGreeter : public IGreeter {
 public:
  using Parent = IGreeter;
  static constexpr Guid kIid = GuidOf("{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A13}");
  virtual HResult Bow() = 0;

 protected:
  ~IPoliteGreeter() = default;
};

}  // namespace kst::platform::comtest
