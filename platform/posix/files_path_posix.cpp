// Windows paths on the host: drive letters through <prefix>/dosdevices and
// component lookup without case.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/posix/files_host.h"
#include "platform/short_name.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace files_host {
namespace {

// Guards current_directory.
std::mutex current_directory_mutex;
// Windows spelling of the current directory, the base for relative paths; it starts at the C:
// root.
std::string current_directory = "C:\\";

// "a/b/../c" -> "a/c" for an absolute host path, without asking the host.
std::string NormalizeHost(const std::string& path) {
  // Each ".." drops the previous kept part and is ignored at the root; empty and "." parts are
  // skipped, so "/a//./b/../c/" gives "/a/c" and "/.." gives "/".
  std::vector<std::string> parts;
  size_t pos = 0;
  // Using <= lets the part after the last slash, or the whole text with no slash, be read too.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(pos, end - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    pos = end + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

// Sets the Windows last error and returns false, so callers can return its result directly.
bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

bool FailErrno(int err) { return Fail(Win32ErrorFromErrno(err)); }

std::string CurrentDirectory() {
  std::lock_guard<std::mutex> lock(current_directory_mutex);
  return current_directory;
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

std::string DriveDir(char letter) {
  // The lookup uses the lower-case letter, e.g. 'C' reads the entry "c:".
  char lower = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter + 0x20 : letter);
  std::string devices = PrefixDir() + "/dosdevices";
  std::string link = devices + "/" + lower + ":";
  char target[4096];
  // One byte of the buffer stays unused; readlink adds no terminator, so n gives the length.
  ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
  if (n < 0) {
    struct stat st;
    // EINVAL means the entry is no symlink, and a real folder there is taken as the drive root;
    // any other failure, such as no entry, gives "" for an unknown drive.
    return errno == EINVAL && stat(link.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? link : "";
  }
  std::string t(target, static_cast<size_t>(n));
  // A relative link target counts from the dosdevices folder, e.g. "../drive_c" becomes
  // "<prefix>/drive_c".
  return NormalizeHost(t[0] == '/' ? t : devices + "/" + t);
}

// "." and ".." are left out and names come in readdir order; if the folder cannot be opened, names
// is left as it was.
bool ListFolder(const std::string& dir, std::vector<std::string>* names) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  names->clear();
  while (struct dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  closedir(d);
  return true;
}

std::optional<std::string> FindEntry(const std::string& dir, std::string_view name) {
  std::vector<std::string> names;
  if (!ListFolder(dir, &names)) return std::nullopt;
  for (const auto& stored : names) {
    // An exact match wins over a match without case, and both come before a short alias.
    if (stored == name) return stored;
  }
  for (const auto& stored : names) {
    if (NamesEqualNoCase(stored, name)) return stored;
  }
  // Aliases are made only for a valid 8.3 name holding '~', and the entry whose alias matches is
  // returned under its stored name.
  if (IsShortNameValid(name) && name.find('~') != std::string_view::npos) {
    std::vector<std::string> aliases = ShortNamesOfFolder(names);
    for (size_t i = 0; i < names.size(); ++i) {
      if (!aliases[i].empty() && NamesEqualNoCase(aliases[i], name)) return names[i];
    }
  }
  return std::nullopt;
}

bool ResolveParsed(const WinPath& path, HostFile* out) {
  std::string root = DriveDir(path.drive);
  if (root.empty()) return Fail(kErrorPathNotFound);
  out->win = path;
  out->host = root;
  // parent_exists ends up telling whether the folder of the last component exists; for a bare
  // drive it follows the root.
  out->exists = stat(root.c_str(), &out->st) == 0;
  out->parent_exists = out->exists;
  for (size_t i = 0; i < path.parts.size(); ++i) {
    const std::string& part = path.parts[i];
    // Once a component is missing or is not a folder, the rest are joined as given and nothing
    // more is looked up.
    bool in_folder = out->exists && S_ISDIR(out->st.st_mode);
    out->parent_exists = in_folder;
    if (!in_folder) {
      // Below a missing component everything keeps the case it was given.
      out->exists = false;
      out->host = JoinHost(out->host, part);
      continue;
    }
    std::string exact = JoinHost(out->host, part);
    // Trying the exact spelling first avoids listing the folder in the common case.
    if (stat(exact.c_str(), &out->st) == 0) {
      out->host = std::move(exact);
      continue;
    }
    std::optional<std::string> stored;
    // Only a missing entry is searched without case; other stat errors keep the exact spelling and
    // mark it missing.
    if (errno == ENOENT) stored = FindEntry(out->host, part);
    if (stored) {
      out->host = JoinHost(out->host, *stored);
      out->exists = stat(out->host.c_str(), &out->st) == 0;
    } else {
      out->host = std::move(exact);
      out->exists = false;
    }
  }
  // A missing result always carries a zeroed stat.
  if (!out->exists) out->st = {};
  return true;
}

bool Resolve(std::string_view windows_path, HostFile* out) {
  WinPath parsed;
  // Relative paths are resolved against the current directory.
  if (uint32_t err = ParseWinPath(windows_path, CurrentDirectory(), false, &parsed)) {
    return Fail(err);
  }
  return ResolveParsed(parsed, out);
}

}  // namespace files_host

using files_host::Fail;

std::optional<std::string> ToHostPath(std::string_view windows_path) {
  files_host::HostFile file;
  if (!files_host::Resolve(windows_path, &file)) return std::nullopt;
  return file.host;
}

std::string ToWindowsPath(std::string_view host_path) {
  std::string host = files_host::NormalizeHost(std::string(host_path));
  // A path under no drive root maps to Z: followed by the whole host path.
  char best_letter = 'Z';
  size_t best_len = 0;
  // Only the letters that dosdevices holds ("c:", "z:" ...) can map anything.
  std::vector<std::string> devices;
  files_host::ListFolder(PrefixDir() + "/dosdevices", &devices);
  for (const std::string& device : devices) {
    if (device.size() != 2 || device[1] != ':') continue;
    char letter = static_cast<char>(UpperAscii(device.substr(0, 1))[0]);
    if (letter < 'A' || letter > 'Z') continue;
    std::string root = files_host::DriveDir(letter);
    // A drive pointing at "/" is skipped, so the host root is reached only through the Z:
    // fallback.
    if (root.empty() || root == "/") continue;
    // Each root is tried as given and with symlinks resolved by realpath, since host_path may use
    // either form.
    std::vector<std::string> roots = {root};
    if (char* real = realpath(root.c_str(), nullptr)) {
      roots.emplace_back(real);
      free(real);
    }
    for (const auto& r : roots) {
      bool under = host == r || (host.size() > r.size() && host.compare(0, r.size(), r) == 0 &&
                                 host[r.size()] == '/');
      // The longest root containing the path wins, e.g. with C: at "/p/drive_c" and D: at
      // "/p/drive_c/d", "/p/drive_c/d/x" gives "D:\x".
      if (under && r.size() > best_len) {
        best_len = r.size();
        best_letter = letter;
      }
    }
  }
  std::string tail =
      best_len == 0 ? host.substr(1) : host.substr(std::min(host.size(), best_len + 1));
  std::string out(1, best_letter);
  out += ":\\";
  for (char c : tail) out.push_back(c == '/' ? '\\' : c);
  return out;
}

std::string FullPathName(std::string_view windows_path) {
  WinPath parsed;
  // The path is only parsed and formatted; the host is never asked whether it exists.
  if (uint32_t err = ParseWinPath(windows_path, files_host::CurrentDirectory(), true, &parsed)) {
    SetLastError(err);
    return "";
  }
  return FormatWinPath(parsed, true);
}

std::string GetCurrentDirectory() { return files_host::CurrentDirectory(); }

bool SetCurrentDirectory(std::string_view path) {
  files_host::HostFile dir;
  if (!files_host::Resolve(path, &dir)) return false;
  if (!dir.exists) return Fail(dir.MissingError());
  if (!dir.is_dir()) return Fail(kErrorDirectory);
  std::lock_guard<std::mutex> lock(files_host::current_directory_mutex);
  // The stored directory keeps the caller's spelling from the parsed path, not the case found on
  // the host.
  files_host::current_directory = FormatWinPath(dir.win);
  return true;
}

}  // namespace kst::platform
