// Services port: the service control manager of the machine prefix.
//
// Services are recorded where Windows keeps them, one key per service under
// HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services (values Type, Start,
// ErrorControl, ImagePath, DisplayName). Starting a service runs the program
// its ImagePath names as a process of the prefix; for a kernel driver that
// program is our user-mode substitute of the driver. The process outlives its
// starter, as a loaded driver outlives the program that loaded it, and is
// ended by a stop, by `StopAllServices` (what a restart does) or when its
// prefix disappears. Only a process that this port started and recorded is
// ever ended.
//
// Failures return false or null and set the calling thread's last error to
// the code Windows gives (the kError* codes below, 2 for a missing program,
// 5 without the administrator flag for rights that change services).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

inline constexpr uint32_t kErrorServiceRequestTimeout = 1053;
inline constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
inline constexpr uint32_t kErrorInvalidServiceControl = 1052;
inline constexpr uint32_t kErrorServiceDisabled = 1058;
inline constexpr uint32_t kErrorServiceDoesNotExist = 1060;
inline constexpr uint32_t kErrorServiceNotActive = 1062;
inline constexpr uint32_t kErrorServiceMarkedForDelete = 1072;
inline constexpr uint32_t kErrorServiceExists = 1073;
inline constexpr uint32_t kErrorGenFailure = 31;

// Service types.
inline constexpr uint32_t kServiceKernelDriver = 0x1;
inline constexpr uint32_t kServiceFileSystemDriver = 0x2;
inline constexpr uint32_t kServiceWin32OwnProcess = 0x10;
// Start types.
inline constexpr uint32_t kServiceAutoStart = 2;
inline constexpr uint32_t kServiceDemandStart = 3;
inline constexpr uint32_t kServiceDisabled = 4;
inline constexpr uint32_t kServiceErrorNormal = 1;
// Controls and states.
inline constexpr uint32_t kServiceControlStop = 1;
inline constexpr uint32_t kServiceStopped = 1;
inline constexpr uint32_t kServiceRunning = 4;
// Access rights.
inline constexpr uint32_t kScManagerConnect = 0x0001;
inline constexpr uint32_t kScManagerCreateService = 0x0002;
inline constexpr uint32_t kScManagerAllAccess = 0xF003F;
inline constexpr uint32_t kServiceAllAccess = 0xF01FF;

struct ServiceConfig {
  std::string name;  // key name; compared without case
  std::string display_name;
  uint32_t type = kServiceKernelDriver;
  uint32_t start_type = kServiceDemandStart;
  uint32_t error_control = kServiceErrorNormal;
  std::string binary_path;  // Windows path of the program (ImagePath)
};

struct ServiceStatus {
  uint32_t type = 0;
  uint32_t current_state = kServiceStopped;
  uint32_t controls_accepted = 0;
  uint32_t pid = 0;  // of the running substitute, 0 when stopped
};

class Service;

// OpenSCManager. A manager opened with rights beyond connecting needs the
// administrator flag of the machine (5 otherwise).
class ServiceManager {
 public:
  static std::unique_ptr<ServiceManager> Open(uint32_t access);

  // CreateService: 1073 when a service of that name exists, 1072 while one
  // is marked for deletion, 87 for an empty name or path.
  std::unique_ptr<Service> CreateService(const ServiceConfig& config, uint32_t access);
  // OpenService: 1060 when there is no such service, 1072 when marked for
  // deletion.
  std::unique_ptr<Service> OpenService(std::string_view name, uint32_t access);

  // Every recorded service with its state, in key order (EnumServicesStatus).
  struct Entry {
    ServiceConfig config;
    ServiceStatus status;
  };
  std::vector<Entry> List();

 private:
  ServiceManager() = default;
  uint32_t access_ = 0;
};

class Service {
 public:
  const std::string& name() const { return name_; }

  // StartService: runs the program and returns once it is ready to serve
  // (a substitute driver has made its device). 1056 when running, 1058 when
  // disabled, 2 when the program is missing, 31 when it ended before it was
  // ready, 1053 when it did not get ready in time.
  bool Start();
  // ControlService. Only kServiceControlStop is known (1052 otherwise); 1062
  // when the service is not running. Ends the recorded process and waits for
  // it; *status (optional) receives the state afterwards.
  bool Control(uint32_t control, ServiceStatus* status);
  // DeleteService: removes the record, or marks it for deletion while the
  // service runs (the record goes when it stops). 1072 when already marked.
  bool Delete();
  bool QueryStatus(ServiceStatus* out);

 private:
  friend class ServiceManager;
  Service() = default;
  std::string name_;  // as stored
};

// Host path of the file that receives a started service's standard output
// and error (appended across starts).
std::string ServiceLogPath(std::string_view name);

// Stops every running service of the prefix, as a restart does.
void StopAllServices();

// Variable handed to a started service: the number of an inherited
// descriptor on which the service writes one byte once it is ready.
inline constexpr char kServiceReadyFdVariable[] = "KESTREL_SERVICE_READY_FD";
// Called by a service program once it serves; harmless when not started as
// a service.
void ReportServiceReady();

}  // namespace kst::platform
