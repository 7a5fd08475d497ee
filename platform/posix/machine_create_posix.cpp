// kst-machine create and TempPrefix: a new prefix that looks like a fresh
// installation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/machine.h"
#include "platform/machine_internal.h"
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

// Writes `text` to a temporary file beside `path`, flushes it, then either
// links it into place (fails when `path` exists) or renames it over `path`.
bool WriteFileAtomically(const std::string& path, const std::string& text, bool exclusive,
                         std::string* error) {
  const std::string tmp = path + ".new";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FailErrno(errno, "cannot write " + tmp, error);
  ssize_t written = write(fd, text.data(), text.size());
  int err = written == static_cast<ssize_t>(text.size()) ? 0 : (written < 0 ? errno : ENOSPC);
  if (!err && fsync(fd) != 0) err = errno;
  close(fd);
  if (!err && (exclusive ? link(tmp.c_str(), path.c_str()) : rename(tmp.c_str(), path.c_str())))
    err = errno;
  unlink(tmp.c_str());
  if (err == EEXIST) return Fail(kErrorAlreadyExists, path + ": already exists", error);
  if (err) return FailErrno(err, "cannot write " + path, error);
  return true;
}

bool IsValidUserName(const std::string& user) {
  if (user.empty() || user.size() > 20 || user == "." || user == "..") return false;
  for (unsigned char ch : user) {
    if (ch < 0x20 || std::strchr("\\/:*?\"<>|[]=;,+", ch)) return false;
  }
  return user.back() != '.' && user.back() != ' ';
}

}  // namespace

bool CreateMachine(const CreateMachineOptions& options, std::string* error) {
  MachineInfo info;
  if (!OsVersionFromName(options.os, &info.os))
    return Fail(kErrorInvalidParameter, "unknown OS \"" + options.os + "\"", error);
  if (!IsValidUserName(options.user))
    return Fail(kErrorInvalidParameter, "bad user name \"" + options.user + "\"", error);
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

  for (const char* sub : {"/dosdevices", "/drive_c", "/run"}) {
    if (!MakeFolder(prefix + sub, error)) return false;
  }
  for (const auto& [target, link] :
       {std::pair{"../drive_c", "/dosdevices/c:"}, std::pair{"/", "/dosdevices/z:"}}) {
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
