// Profile files on the host: whole-file reads, and writes that replace the
// file by rename under a writer lock in <prefix>/run/.
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/name_case.h"
#include "platform/posix/files_host.h"
#include "platform/posix/run_files.h"
#include "platform/profile_file.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

bool Fail(int err) {
  SetLastError(Win32ErrorFromErrno(err));
  return false;
}

// The name in a form equal for names that compare equal without case.
std::string FoldedName(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    uint32_t c = UpcaseCodePoint(DecodeCodePoint(name, &i));
    out.append(reinterpret_cast<const char*>(&c), sizeof c);
  }
  return out;
}

// Closes a descriptor on scope exit.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

struct HostTarget {
  std::string path;  // the file itself, symbolic links followed
  std::string dir;
  std::string name;
};

bool ResolveTarget(std::string_view file, HostTarget* target) {
  std::optional<std::string> host = ToHostPath(ProfileFilePath(file));
  if (!host) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  target->path = *host;
  struct stat st;
  if (lstat(target->path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Rewrite the file a link names rather than replace the link by a copy.
    if (char* real = realpath(target->path.c_str(), nullptr)) {
      target->path = real;
      std::free(real);
    }
  }
  size_t slash = target->path.rfind('/');
  if (slash == std::string::npos) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  target->dir = slash == 0 ? "/" : target->path.substr(0, slash);
  target->name = target->path.substr(slash + 1);
  if (stat(target->dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  return true;
}

bool ReadAll(int fd, std::string* out) {
  out->clear();
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) out->reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out->append(buf, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Exclusive lock for the writers of one file, held until destruction. The
// key folds case because the file names compare without it.
class WriterLock {
 public:
  bool Lock(const HostTarget& target) {
    char* real_dir = realpath(target.dir.c_str(), nullptr);
    std::string key = real_dir ? real_dir : target.dir;
    std::free(real_dir);
    key += "/" + FoldedName(target.name);
    if (EnsureRunFolder()) {
      fd_.reset(open(RunObjectPath("profile", key).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    }
    if (fd_.get() < 0) {
      // Without a run folder, locking the file's folder still serialises us.
      fd_.reset(open(target.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (fd_.get() < 0) return Fail(errno);
    }
    while (flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) return Fail(errno);
    }
    return true;
  }

 private:
  Fd fd_;
};

// Writes `text` beside the target and renames it over the target, so the
// file is always either the old or the new content, even after a crash.
bool ReplaceFile(const HostTarget& target, std::string_view text, const struct stat* old_st) {
  const std::string tmp =
      target.dir + "/.~kst" + HashHex(FoldedName(target.name)).substr(0, 16) + ".tmp";
  // Only writers holding the lock use this name; a leftover is from a crash.
  unlink(tmp.c_str());
  Fd fd(open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (fd.get() < 0) return Fail(errno);
  bool ok = WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  struct stat new_st {};
  if (ok && old_st) {
    ok = fchmod(fd.get(), old_st->st_mode & 07777) == 0 && fstat(fd.get(), &new_st) == 0;
    if (geteuid() == 0) (void)!fchown(fd.get(), old_st->st_uid, old_st->st_gid);
    // Through the attribute store, so the bits also survive where the file
    // system keeps no extended attributes.
    files_host::DosState state;
    state.hidden_system = files_host::ReadDosState(target.path, *old_st).hidden_system;
    if (ok && state.hidden_system) {
      if (uint32_t error = files_host::WriteDosState(tmp, new_st, state)) {
        unlink(tmp.c_str());
        files_host::ForgetDosState(new_st);
        SetLastError(error);
        return false;
      }
    }
  }
  if (!ok || rename(tmp.c_str(), target.path.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    if (new_st.st_ino) files_host::ForgetDosState(new_st);
    return Fail(err);
  }
  if (old_st && old_st->st_nlink <= 1) files_host::ForgetDosState(*old_st);
  // The folder is not synced: after a crash the file is the old or the new
  // content, whole either way, and syncing it would cost tens of times the write.
  return true;
}

}  // namespace

bool LoadProfileDocument(std::string_view file, IniDocument* doc) {
  std::optional<std::string> host = ToHostPath(ProfileFilePath(file));
  if (!host) {
    SetLastError(kErrorPathNotFound);
    return false;
  }
  Fd fd(open(host->c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return Fail(errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) {
    SetLastError(kErrorAccessDenied);
    return false;
  }
  std::string text;
  if (!ReadAll(fd.get(), &text)) return Fail(errno);
  *doc = IniDocument::Parse(text);
  return true;
}

bool UpdateProfileDocument(std::string_view file, const std::function<bool(IniDocument&)>& edit) {
  HostTarget target;
  if (!ResolveTarget(file, &target)) return false;
  WriterLock lock;
  if (!lock.Lock(target)) return false;
  // A writer we waited for may have created the file under another case.
  if (!ResolveTarget(file, &target)) return false;

  IniDocument doc;
  Fd old_fd(open(target.path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat old_st;
  const bool exists = old_fd.get() >= 0;
  if (exists) {
    std::string text;
    if (fstat(old_fd.get(), &old_st) != 0 || !ReadAll(old_fd.get(), &text)) return Fail(errno);
    // Read-only files and folders refuse writes, as they do on Windows.
    if (S_ISDIR(old_st.st_mode) || (old_st.st_mode & 0222) == 0) {
      SetLastError(kErrorAccessDenied);
      return false;
    }
    doc = IniDocument::Parse(text);
  } else if (errno != ENOENT) {
    return Fail(errno);
  }
  if (!edit(doc)) {
    SetLastError(kErrorSuccess);
    return true;
  }
  if (!ReplaceFile(target, doc.Serialize(), exists ? &old_st : nullptr)) {
    return false;
  }
  SetLastError(kErrorSuccess);
  return true;
}

}  // namespace kst::platform
