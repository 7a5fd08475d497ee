// DOS attributes on the host. Read-only is the absence of write bits; hidden
// and system live in the "user.DOSATTRIB" extended attribute as "0x" plus hex
// of (attributes & 6); a cleared archive bit is kept in "user.kst.archive"
// as the modification time it was cleared at. Where the file system has no
// extended attributes, the same texts go to a small file per inode in
// <prefix>/run/dosattrib/, which deleting through this port removes.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/posix/files_host.h"
#include "platform/posix/run_files.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace files_host {
namespace {

constexpr char kDosAttribName[] = "user.DOSATTRIB";
constexpr char kArchiveName[] = "user.kst.archive";
constexpr uint32_t kSettable = kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrArchive;

std::atomic<bool> force_fallback{false};

bool NoXattrSupport(int err) { return err == ENOTSUP || err == EOPNOTSUPP; }

std::string SidecarPath(const struct stat& st) {
  char name[64];
  std::snprintf(name, sizeof name, "/%" PRIx64 "-%" PRIx64, static_cast<uint64_t>(st.st_dev),
                static_cast<uint64_t>(st.st_ino));
  return PrefixDir() + "/run/dosattrib" + name;
}

std::optional<std::string> GetText(const std::string& host, const char* name, bool* unsupported) {
  if (force_fallback) {
    *unsupported = true;
    return std::nullopt;
  }
  char buf[64];
  ssize_t n = getxattr(host.c_str(), name, buf, sizeof buf);
  if (n < 0) {
    if (NoXattrSupport(errno)) *unsupported = true;
    return std::nullopt;
  }
  return std::string(buf, static_cast<size_t>(n));
}

uint32_t ParseHiddenSystem(const std::string& text) {
  return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16)) &
         (kAttrReadOnly | kAttrHidden | kAttrSystem);
}

DosState ReadSidecar(const struct stat& st) {
  DosState state;
  std::ifstream in(SidecarPath(st));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0x", 0) == 0) state.hidden_system = ParseHiddenSystem(line);
    if (line.rfind("archive=", 0) == 0) state.archive_cleared_at = std::atoll(line.c_str() + 8);
  }
  return state;
}

uint32_t WriteSidecar(const struct stat& st, const DosState& state) {
  std::string path = SidecarPath(st);
  if (state.hidden_system == 0 && !state.archive_cleared_at) {
    unlink(path.c_str());
    return kErrorSuccess;
  }
  if (!EnsureRunFolder()) return GetLastError();
  mkdir((PrefixDir() + "/run/dosattrib").c_str(), 0777);
  std::ostringstream text;
  if (state.hidden_system) text << "0x" << std::hex << state.hidden_system << std::dec << "\n";
  if (state.archive_cleared_at) text << "archive=" << *state.archive_cleared_at << "\n";
  return HostReplacement::WriteWhole(path, text.str(), false);
}

// Sets or removes one attribute text; -1 when the file system has none.
int PutText(const std::string& host, const char* name, const std::optional<std::string>& text) {
  if (force_fallback) return -1;
  int rc = text ? setxattr(host.c_str(), name, text->data(), text->size(), 0)
                : removexattr(host.c_str(), name);
  if (rc == 0 || (!text && errno == ENODATA)) return 0;
  if (NoXattrSupport(errno)) return -1;
  return static_cast<int>(Win32ErrorFromErrno(errno));
}

}  // namespace

int64_t MtimeNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

bool IsReadOnlyMode(const struct stat& st) { return (st.st_mode & 0222) == 0; }

DosState ReadDosState(const std::string& host, const struct stat& st) {
  bool unsupported = false;
  DosState state;
  if (auto text = GetText(host, kDosAttribName, &unsupported)) {
    state.hidden_system = ParseHiddenSystem(*text);
  }
  if (unsupported) return ReadSidecar(st);
  if (auto text = GetText(host, kArchiveName, &unsupported)) {
    state.archive_cleared_at = std::atoll(text->c_str());
  }
  return state;
}

uint32_t WriteDosState(const std::string& host, const struct stat& st, const DosState& state) {
  std::optional<std::string> bits;
  if (state.hidden_system) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", state.hidden_system);
    bits = text;
  }
  std::optional<std::string> archive;
  if (state.archive_cleared_at) archive = std::to_string(*state.archive_cleared_at);
  int rc = PutText(host, kDosAttribName, bits);
  if (rc == 0) rc = PutText(host, kArchiveName, archive);
  if (rc < 0) return WriteSidecar(st, state);
  return static_cast<uint32_t>(rc);
}

void ForceAttributeFallbackForTesting(bool on) { force_fallback = on; }

void ForgetDosState(const struct stat& st) { unlink(SidecarPath(st).c_str()); }

uint32_t AttributesOf(const std::string& host, const struct stat& st) {
  DosState state = ReadDosState(host, st);
  uint32_t attributes = state.hidden_system;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kAttrDirectory;
  } else if (state.archive_cleared_at != MtimeNs(st)) {
    attributes |= kAttrArchive;
  }
  if (IsReadOnlyMode(st)) attributes |= kAttrReadOnly;
  struct stat link_st;
  if (lstat(host.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) attributes |= kAttrReparsePoint;
  return attributes ? attributes : kAttrNormal;
}

}  // namespace files_host

using files_host::Fail;

uint32_t GetFileAttributes(std::string_view path) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return kInvalidFileAttributes;
  if (!file.exists) {
    SetLastError(file.MissingError());
    return kInvalidFileAttributes;
  }
  return files_host::AttributesOf(file.host, file.st);
}

bool SetFileAttributes(std::string_view path, uint32_t attributes) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  if (!file.exists) return Fail(file.MissingError());
  attributes &= files_host::kSettable | kAttrNormal;
  const struct stat& st = file.st;
  // Extended attributes need write permission for anyone but root, so a
  // read-only file is opened up first and closed again at the end.
  mode_t final_mode = st.st_mode & 07777;
  // A folder's read-only bit marks it for the shell and never stops files
  // being made in it, so it is kept with the other DOS bits, not as a mode.
  const bool folder = S_ISDIR(st.st_mode);
  if ((attributes & kAttrReadOnly) && !folder) {
    final_mode &= ~static_cast<mode_t>(0222);
  } else if (files_host::IsReadOnlyMode(st)) {
    final_mode |= S_IWUSR;
  }
  if (files_host::IsReadOnlyMode(st) &&
      chmod(file.host.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
    return files_host::FailErrno(errno);
  }
  files_host::DosState state;
  state.hidden_system = attributes & (kAttrHidden | kAttrSystem | (folder ? kAttrReadOnly : 0));
  if (!S_ISDIR(st.st_mode) && !(attributes & kAttrArchive)) {
    state.archive_cleared_at = files_host::MtimeNs(st);
  }
  uint32_t err = files_host::WriteDosState(file.host, st, state);
  if (chmod(file.host.c_str(), final_mode) != 0 && err == 0) err = Win32ErrorFromErrno(errno);
  return err == 0 ? true : Fail(err);
}

}  // namespace kst::platform
