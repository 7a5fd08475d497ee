// Devices port: device names of the drives, and device objects that a
// driver serves and programs open as "\\.\NAME" and control with
// DeviceIoControl.
//
// A device is served by a process of the prefix (a driver's substitute) on a
// UNIX socket in <prefix>/run/; an open handle is one connection, and each
// control request travels as one request and one answer on it, so requests
// through one handle are answered in order. Device names compare without case.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kst::platform {

inline constexpr uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr uint32_t kErrorOperationAborted = 995;
inline constexpr uint32_t kFileDeviceUnknown = 0x22;
inline constexpr uint32_t kMethodBuffered = 0;
inline constexpr uint32_t kFileAnyAccess = 0;

constexpr uint32_t CtlCode(uint32_t device_type, uint32_t function, uint32_t method,
                           uint32_t access) {
  return (device_type << 16) | (access << 14) | (function << 2) | method;
}

// Largest input or output buffer one request may carry.
inline constexpr uint32_t kMaxIoControlBuffer = 1u << 20;

// An open device (CreateFile on "\\.\NAME"). One thread issues requests;
// another may Cancel them.
class DeviceHandle {
 public:
  ~DeviceHandle();
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;

  // DeviceIoControl with a buffered code: the driver sees `in_size` bytes of
  // `in` and may answer up to `out_size` bytes into `out`; *returned gets the
  // count. False with the driver's error (234 when the answer was cut to
  // fit), or 1167 once the driver has gone; the handle stays unusable then.
  bool IoControl(uint32_t code, const void* in, uint32_t in_size, void* out, uint32_t out_size,
                 uint32_t* returned);
  // CancelIoEx from another thread: a request the driver holds fails at once
  // with 995, and the handle is unusable from then on.
  void Cancel();

 private:
  friend std::unique_ptr<DeviceHandle> OpenDevice(std::string_view path);
  DeviceHandle() = default;
  std::mutex mu_;  // guards fd_ against Cancel from another thread
  int fd_ = -1;
  bool cancelled_ = false;
};

// CreateFile on a device path "\\.\NAME": 2 when no driver serves NAME, 123
// for a path of another form.
std::unique_ptr<DeviceHandle> OpenDevice(std::string_view path);

// QueryDosDeviceW for one name ("C:"): the native device of a drive,
// "\Device\HarddiskVolume<n>" for the n-th fixed drive in letter order,
// "\Device\CdRom<n>" / "\Device\Floppy<n>" for the others and a redirector
// path for network drives. The target and two NULs are stored; returns the
// units stored, 0 with 2 for an unknown name or 122 when it does not fit.
uint32_t QueryDosDevice(std::u16string_view name, char16_t* buffer, uint32_t max_units);
// The native device of a drive letter, "" when the letter is not a drive.
std::string NativeDriveDevice(char letter);

// The serving side, for a driver's substitute. The handler answers one
// request: a Win32 error code (0 for success) and the answer bytes, which the
// port cuts to the caller's size (reporting 234 when it had to).
using DeviceRequestHandler =
    std::function<uint32_t(uint32_t code, std::string_view in, uint32_t out_size, std::string* out)>;

class DeviceServer {
 public:
  // Makes the device NAME and serves it on threads of its own (one per open
  // handle) until destroyed. Null with last error when the name is taken by
  // a live server (183) or the socket cannot be made.
  static std::unique_ptr<DeviceServer> Create(std::string_view name, DeviceRequestHandler handler);
  ~DeviceServer();
  DeviceServer(const DeviceServer&) = delete;
  DeviceServer& operator=(const DeviceServer&) = delete;

  // False once the device's socket was removed or replaced behind our back
  // (the prefix was deleted, for one): the server can no longer be reached.
  bool Reachable() const;

 private:
  DeviceServer() = default;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kst::platform
