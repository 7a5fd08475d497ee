/*
 * Registers, starts, stops and deletes the qsfm kernel driver service through the platform service
 * manager. ManageDriver opens the manager and dispatches to Install or Stop, and Install treats an
 * existing or already running service as success. InstallMonitorDriver and UninstallMonitorDriver
 * first check that qsfm.sys sits beside the running program. A failed install is followed by a
 * remove.
 */
#include "qsscan/driver_control.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/processes.h"
#include "platform/services.h"
#include "platform/win_error.h"

namespace kst::qsscan {
namespace {

using platform::GetLastError;

bool Install(platform::ServiceManager& manager, const char* name, const char* path) {
  platform::ServiceConfig config;
  config.name = name;
  config.display_name = name;
  config.type = platform::kServiceKernelDriver;
  config.start_type = platform::kServiceDemandStart;
  config.error_control = platform::kServiceErrorNormal;
  config.binary_path = path;
  // A service that already exists keeps its registered settings and is opened below.
  if (!manager.CreateService(config, platform::kServiceAllAccess) &&
      GetLastError() != platform::kErrorServiceExists) {
    std::printf("CreateService failed!  Error = %u \n", GetLastError());
    return false;
  }
  auto service = manager.OpenService(name, platform::kServiceAllAccess);
  if (!service) {
    std::printf("OpenService failed!  Error = %u \n", GetLastError());
    return false;
  }
  // A start refused because the service is already running counts as success, so installing twice
  // returns true.
  if (!service->Start() && GetLastError() != platform::kErrorServiceAlreadyRunning) {
    std::printf("StartService failure! Error = %u \n", GetLastError());
    return false;
  }
  return true;
}

// Stops the service; false when it could not be opened.
bool Stop(platform::ServiceManager& manager, const char* name,
          std::unique_ptr<platform::Service>* opened) {
  auto service = manager.OpenService(name, platform::kServiceAllAccess);
  if (!service) {
    std::printf("OpenService failed!  Error = %u \n", GetLastError());
    return false;
  }
  platform::ServiceStatus status;
  // A failed stop is only reported; the opened service is still handed back, so removal goes on to
  // delete it.
  if (!service->Control(platform::kServiceControlStop, &status))
    std::printf("ControlService failed!  Error = %u \n", GetLastError());
  if (opened) *opened = std::move(service);
  return true;
}

}  // namespace

bool ManageDriver(const char* name, const char* path, int function) {
  if (!name || !path) {
    std::printf("Invalid Driver or Service provided to ManageDriver() \n");
    return false;
  }
  auto manager = platform::ServiceManager::Open(platform::kScManagerAllAccess);
  if (!manager) {
    std::printf("Open SC Manager failed! Error = %u \n", GetLastError());
    return false;
  }
  switch (function) {
    case kDriverInstall:
      return Install(*manager, name, path);
    case kDriverRemove: {
      std::unique_ptr<platform::Service> service;
      // Delete runs only when Stop opened the service, so service is non-null here.
      if (Stop(*manager, name, &service) && !service->Delete())
        std::printf("DeleteService failed!  Error = %u \n", GetLastError());
      return true;
    }
    case kDriverStop:
      Stop(*manager, name, nullptr);
      return true;
    default:
      std::printf("Unknown ManageDriver() function. \n");
      return false;
  }
}

std::string CheckedDriverPath() {
  std::string program = platform::OwnModulePath();
  // The folder is everything before the last backslash of the module path.
  size_t slash = program.rfind('\\');
  if (slash == std::string::npos) {
    std::printf("GetCurrentDirectory failed!  Error = %u \n", GetLastError());
    return "";
  }
  std::string path = program.substr(0, slash) + "\\" + kDriverName + ".sys";
  // The file is opened with share mode 0 only to test that it exists; a sharing violation shows
  // that it does.
  auto file = platform::File::Open(path, platform::kGenericRead, 0,
                                   platform::Disposition::kOpenExisting);
  // A driver file in use by its running service is there all the same.
  if (!file && GetLastError() != platform::kErrorSharingViolation) {
    std::printf("Driver: '%s' is not in the current directory. \n", kDriverName);
    return "";
  }
  return path;
}

int InstallMonitorDriver() {
  std::string path = CheckedDriverPath();
  if (path.empty()) return 0;
  if (ManageDriver(kDriverName, path.c_str(), kDriverInstall)) return 1;
  std::printf("Unable to install driver. \n");
  // Undoes a service that the failed install may have created or started, and returns 0 whatever
  // the remove did.
  ManageDriver(kDriverName, path.c_str(), kDriverRemove);
  return 0;
}

int UninstallMonitorDriver() {
  std::string path = CheckedDriverPath();
  if (path.empty()) return 0;
  return ManageDriver(kDriverName, path.c_str(), kDriverRemove) ? 1 : 0;
}

}  // namespace kst::qsscan
