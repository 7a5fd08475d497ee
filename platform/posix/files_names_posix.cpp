// Temporary file names and the short (8.3) and long forms of paths.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/posix/files_host.h"
#include "platform/short_name.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// The first `count` characters (not bytes) of a UTF-8 text.
std::string FirstChars(std::string_view text, size_t count) {
  // Each DecodeCodePoint call moves i past one whole code point, so i ends at the byte just after
  // the count-th character, or at the end of a shorter text.
  size_t i = 0;
  for (size_t n = 0; n < count && i < text.size(); ++n) DecodeCodePoint(text, &i);
  return std::string(text.substr(0, i));
}

// Walks an existing path component by component, giving each stored name and
// its folder's listing to `pick`. Fails with 2 at the first unknown component.
template <typename Pick>
bool MapComponents(std::string_view path, std::string* out, Pick pick) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  if (!file.exists) return files_host::Fail(kErrorFileNotFound);
  // host follows the stored spelling of each component, so the next FindEntry lists the real
  // folder.
  std::string host = files_host::DriveDir(file.win.drive);
  // The result starts at the drive root, e.g. "C:\", and gets each component in the form pick
  // returns.
  std::string result(1, file.win.drive);
  result += ":\\";
  for (size_t i = 0; i < file.win.parts.size(); ++i) {
    std::optional<std::string> stored = files_host::FindEntry(host, file.win.parts[i]);
    if (!stored) return files_host::Fail(kErrorFileNotFound);
    if (i > 0) result.push_back('\\');
    result += pick(host, *stored);
    host = files_host::JoinHost(host, *stored);
  }
  // A trailing separator on the input is kept, except on a bare drive root, which already ends in
  // one.
  if (file.win.trailing_separator && !file.win.parts.empty()) result.push_back('\\');
  *out = std::move(result);
  return true;
}

}  // namespace

std::string GetTempPath() {
  std::string dir;
  // The first non-empty of TMP, TEMP and USERPROFILE wins; with none of them set, the Windows
  // folder is used.
  for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
    dir = GetEnvironmentVariable(name);
    if (!dir.empty()) break;
  }
  if (dir.empty()) dir = WindowsFolder();
  std::string full = FullPathName(dir);
  // If no full form can be made the raw value is kept; either way the result ends in a backslash.
  if (full.empty()) full = dir;
  if (full.back() != '\\') full.push_back('\\');
  return full;
}

std::string GetTempFileName(std::string_view dir, std::string_view prefix, uint32_t unique) {
  std::string base(dir);
  if (base.empty()) {
    SetLastError(kErrorPathNotFound);
    return "";
  }
  if (base.back() != '\\' && base.back() != '/') base.push_back('\\');
  // Only the first three characters of the prefix are used, counted as UTF-8 characters, giving
  // dir + prefix + hex number + ".TMP".
  base += FirstChars(prefix, 3);
  auto name_for = [&](uint32_t number) {
    char hex[8];
    // Only the low 16 bits go into the name, as unpadded upper-case hex; e.g. 0x1A2B3 gives
    // "A2B3".
    std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
    return base + hex + ".TMP";
  };
  // With a caller's number the name is only formed: nothing on disk is checked or created.
  if (unique != 0) {
    SetLastError(kErrorSuccess);
    return name_for(unique);
  }
  files_host::HostFile folder;
  if (!files_host::Resolve(dir, &folder)) return "";
  if (!folder.is_dir()) {
    SetLastError(kErrorDirectory);
    return "";
  }
  // The search starts at the low 16 bits of the tick count, never 0, and steps through 1..0xFFFF,
  // wrapping from 0xFFFF to 1, until it comes back to the start.
  uint32_t start = CurrentClock().TickCount() & 0xFFFF;
  if (start == 0) start = 1;
  uint32_t number = start;
  do {
    std::string name = name_for(number);
    files_host::HostFile file;
    if (!files_host::Resolve(name, &file)) return "";
    // O_EXCL makes the check and the creation one step, and the empty file left behind holds the
    // name for the caller.
    int fd = open(file.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      SetLastError(kErrorSuccess);
      return name;
    }
    // A name that exists under another case is taken too.
    if (errno != EEXIST) {
      SetLastError(Win32ErrorFromErrno(errno));
      return "";
    }
    number = number == 0xFFFF ? 1 : number + 1;
  } while (number != start);
  // Every number in the cycle was already taken.
  SetLastError(kErrorFileExists);
  return "";
}

bool GetShortPathName(std::string_view path, std::string* out) {
  return MapComponents(path, out, [](const std::string& folder, const std::string& stored) {
    // A stored name that is already valid 8.3 is its own short form; otherwise the folder's
    // aliases are made and the one at the stored name's index is used.
    if (IsShortNameValid(stored)) return stored;
    std::vector<std::string> names;
    files_host::ListFolder(folder, &names);
    std::vector<std::string> aliases = ShortNamesOfFolder(names);
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == stored) return aliases[i];
    }
    return stored;
  });
}

bool GetLongPathName(std::string_view path, std::string* out) {
  // The long form is the stored spelling of every component, which also replaces the case the
  // caller gave.
  return MapComponents(path, out,
                       [](const std::string&, const std::string& stored) { return stored; });
}

}  // namespace kst::platform
