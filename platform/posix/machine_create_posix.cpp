// kst-machine create and TempPrefix: a new prefix that looks like a fresh
// installation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {
namespace fs = std::filesystem;

bool Fail(uint32_t code, const std::string& text, std::string* error) {
  if (error) *error = text;
  SetLastError(code);
  return false;
}

bool FailErrno(int err, const std::string& what, std::string* error) {
  return Fail(Win32ErrorFromErrno(err), what + ": " + std::strerror(err), error);
}

// Host folder of a "C:\..." path of the new machine; the prefix is not in
// force yet, so the Files port cannot map it.
std::string HostOfDriveC(const std::string& prefix, const std::string& windows_path) {
  std::string tail = windows_path.substr(2);
  for (char& ch : tail) {
    if (ch == '\\') ch = '/';
  }
  return prefix + "/drive_c" + tail;
}

bool MakeFolder(const std::string& path, std::string* error) {
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    return Fail(kErrorAlreadyExists, path + ": exists and is not a folder", error);
  }
  return FailErrno(errno, "cannot create folder " + path, error);
}

bool MakeLink(const std::string& target, const std::string& link, std::string* error) {
  if (symlink(target.c_str(), link.c_str()) == 0) return true;
  return FailErrno(errno, "cannot create link " + link, error);
}

// Writes `text` under a temporary name beside `path` and puts it in place
// when complete: only where nothing is yet (`exclusive`), or over the old file.
bool WriteFileAtomically(const std::string& path, const std::string& text, bool exclusive,
                         std::string* error) {
  const uint32_t code = files_host::HostReplacement::WriteWhole(path, text, true, !exclusive);
  if (code == kErrorFileExists) return Fail(kErrorAlreadyExists, path + ": already exists", error);
  if (code) return Fail(code, "cannot write " + path + ": " + SystemErrorMessage(code), error);
  return true;
}

}  // namespace

bool CreateMachine(const CreateMachineOptions& options, std::string* error) {
  MachineInfo info;
  if (!OsVersionFromName(options.os, &info.os))
    return Fail(kErrorInvalidParameter, "unknown OS \"" + options.os + "\"", error);
  if (!IsValidUserName(options.user)) {
    return Fail(kErrorInvalidParameter,
                "bad user name \"" + options.user + "\": " + kUserNameRule, error);
  }
  if (options.prefix.empty()) return Fail(kErrorInvalidParameter, "no prefix folder given", error);

  std::error_code ec;
  std::string prefix = fs::absolute(options.prefix, ec).lexically_normal().string();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  const std::string ini_path = prefix + "/" + machine_internal::kMachineIniName;
  if (fs::exists(fs::symlink_status(ini_path, ec)))
    return Fail(kErrorAlreadyExists, ini_path + ": already exists", error);
  fs::create_directories(prefix, ec);
  if (ec) return FailErrno(ec.value(), "cannot create folder " + prefix, error);

  info.prefix = prefix;
  info.user_name = options.user;
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  info.computer_name = machine_internal::NetbiosName(host);
  info.admin = true;  // the fresh keys include HKLM ones
  // Z: is the whole host. As a network drive it stays out of the walks that
  // visit every fixed drive (recycle bins, full scans).
  info.drives = {{'C', DriveType::kFixed}, {'Z', DriveType::kRemote}};
  for (const ExtraDrive& extra : options.drives) {
    for (const DriveInfo& known : info.drives) {
      if (known.letter == extra.drive.letter)
        return Fail(kErrorInvalidParameter,
                    std::string("drive ") + extra.drive.letter + ": given twice", error);
    }
    info.drives.push_back(extra.drive);
  }
  std::sort(info.drives.begin(), info.drives.end(),
            [](const DriveInfo& a, const DriveInfo& b) { return a.letter < b.letter; });

  for (const char* sub : {"/dosdevices", "/drive_c", "/run"}) {
    if (!MakeFolder(prefix + sub, error)) return false;
  }
  std::vector<std::pair<std::string, std::string>> links = {{"../drive_c", "/dosdevices/c:"},
                                                             {"/", "/dosdevices/z:"}};
  for (const ExtraDrive& extra : options.drives) {
    const char lower = static_cast<char>(extra.drive.letter - 'A' + 'a');
    std::string target = extra.host_folder;
    if (target.empty()) {
      target = std::string("../drive_") + lower;
      if (!MakeFolder(prefix + "/drive_" + lower, error)) return false;
    } else if (!fs::is_directory(target, ec)) {
      return Fail(kErrorPathNotFound, target + ": no such folder", error);
    }
    links.push_back({target, std::string("/dosdevices/") + lower + ":"});
  }
  for (const auto& [target, link] : links) {
    if (!fs::is_symlink(prefix + link, ec) && !MakeLink(target, prefix + link, error)) return false;
  }
  for (const std::string& folder : machine_internal::FreshInstallFolders(info)) {
    if (!MakeFolder(HostOfDriveC(prefix, folder), error)) return false;
  }
  if (!WriteFileAtomically(ini_path, machine_internal::SerializeMachineIni(info), true, error))
    return false;

  const std::string previous = machine_internal::CurrentPrefixOverride();
  UsePrefix(prefix);
  std::string key_error;
  uint32_t status = machine_internal::WriteFreshInstallKeys(info, &key_error);
  if (status == 0 && !options.admin) {
    info.admin = false;
    if (!WriteFileAtomically(ini_path, machine_internal::SerializeMachineIni(info), false,
                             &key_error))
      status = GetLastError();
  }
  if (status != 0) {
    // Without its keys the prefix is unusable: take machine.ini back so that
    // a second attempt can start over.
    unlink(ini_path.c_str());
    UsePrefix(previous);
    return Fail(status, key_error, error);
  }
  UsePrefix(prefix);
  return true;
}

}  // namespace kst::platform
