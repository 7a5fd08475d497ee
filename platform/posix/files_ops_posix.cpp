// Whole-file operations: delete, folders, copy and move.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace files_host {
namespace {

// Two stats are one file only when device and inode both match, so hard links compare equal.
bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes what the fallback attribute store keeps once the last name is gone.
void ForgetIfGone(const struct stat& st) {
  // st is taken before the unlink, so a link count of 1 means the removed name was the last one.
  if (st.st_nlink <= 1) ForgetDosState(st);
}

}  // namespace

uint32_t CopyHostFile(const HostFile& from, const std::string& to_host, bool replace,
                      bool write_through) {
  int in = open(from.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return Win32ErrorFromErrno(errno);
  // The source is registered as a reader that lets others read, write and delete, so only openers
  // that deny reading conflict with the copy.
  if (uint32_t err =
          RegisterShare(in, from.st, kAccessRead, kShareRead | kShareWrite | kShareDelete)) {
    close(in);
    return err;
  }
  HostReplacement copy;
  // The data goes to a replacement for to_host; a failing Begin stops the loop before any read.
  uint32_t result = copy.Begin(to_host);
  // Copies in 64 KiB chunks until read returns 0; EINTR retries, and a read error ends the loop
  // with that error.
  std::vector<char> buffer(1 << 16);
  while (!result) {
    ssize_t n = read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = Win32ErrorFromErrno(errno);
    if (n <= 0) break;
    result = copy.Write(buffer.data(), static_cast<size_t>(n));
  }
  close(in);
  // The last write time travels with the data; the copy is new, so it is
  // archive-worthy, and it keeps the hidden/system bits and read-only mode.
  struct timespec times[2] = {{0, UTIME_NOW}, from.st.st_mtim};
  if (!result && futimens(copy.fd(), times) != 0) result = Win32ErrorFromErrno(errno);
  struct stat out_st {};
  if (!result && fstat(copy.fd(), &out_st) != 0) result = Win32ErrorFromErrno(errno);
  if (!result) {
    DosState state;
    state.hidden_system = ReadDosState(from.host, from.st).hidden_system;
    // The hidden and system bits are written against the temporary's own stat, so they stay with
    // it once committed; nothing is written when the source has neither bit.
    if (state.hidden_system) result = WriteDosState(copy.temp(), out_st, state);
  }
  // The permission bits, read-only among them, are copied from the source.
  if (!result && fchmod(copy.fd(), from.st.st_mode & 07777) != 0) {
    result = Win32ErrorFromErrno(errno);
  }
  // Replacing user data: the new bytes reach the disk before the old go.
  // On failure the temporary goes with `copy`, and its attributes with it.
  if (!result) result = copy.Commit(replace || write_through, replace);
  return result;
}

}  // namespace files_host

using files_host::Fail;
using files_host::HostFile;

bool DeleteFile(std::string_view path) {
  HostFile file;
  if (!files_host::Resolve(path, &file)) return false;
  if (!file.exists) return Fail(file.MissingError());
  // Folders and read-only files are refused before the share check, which fails while the file is
  // open without delete sharing.
  if (file.is_dir() || files_host::IsReadOnlyMode(file.st)) return Fail(kErrorAccessDenied);
  if (uint32_t err = files_host::CheckShare(file.host, file.st, files_host::kAccessDelete)) {
    return Fail(err);
  }
  if (unlink(file.host.c_str()) != 0) return files_host::FailErrno(errno);
  files_host::ForgetIfGone(file.st);
  return true;
}

bool CreateDirectory(std::string_view path) {
  HostFile dir;
  if (!files_host::Resolve(path, &dir)) return false;
  // An existing name, file or folder, fails before mkdir runs.
  if (dir.exists) return Fail(kErrorAlreadyExists);
  if (!dir.parent_exists) return Fail(kErrorPathNotFound);
  if (mkdir(dir.host.c_str(), 0777) != 0) {
    // ENOENT here means the parent went away after the look.
    return Fail(errno == ENOENT ? kErrorPathNotFound : Win32ErrorFromErrno(errno));
  }
  struct stat st;
  // Dropping any fallback state filed under the new folder's inode makes it start without
  // attributes.
  if (stat(dir.host.c_str(), &st) == 0) files_host::ForgetDosState(st);
  return true;
}

bool RemoveDirectory(std::string_view path) {
  HostFile dir;
  if (!files_host::Resolve(path, &dir)) return false;
  if (!dir.exists) return Fail(dir.MissingError());
  if (!dir.is_dir()) return Fail(kErrorDirectory);
  // Drive roots and read-only folders cannot be removed.
  if (dir.win.parts.empty() || files_host::IsReadOnlyMode(dir.st) ||
      (files_host::ReadDosState(dir.host, dir.st).hidden_system & kAttrReadOnly))
    return Fail(kErrorAccessDenied);
  // A linked folder goes as a junction does: the link, never its target.
  struct stat link_st;
  // lstat looks at the name itself, so a symlink to a folder is unlinked and its target left in
  // place.
  if (lstat(dir.host.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) {
    if (unlink(dir.host.c_str()) != 0) return files_host::FailErrno(errno);
    return true;
  }
  if (rmdir(dir.host.c_str()) != 0) {
    // Both ENOTEMPTY and EEXIST mean the folder still holds entries.
    return Fail(errno == ENOTEMPTY || errno == EEXIST ? kErrorDirNotEmpty
                                                      : Win32ErrorFromErrno(errno));
  }
  files_host::ForgetDosState(dir.st);
  return true;
}

bool CopyFile(std::string_view from, std::string_view to, bool fail_if_exists) {
  HostFile source, target;
  if (!files_host::Resolve(from, &source) || !files_host::Resolve(to, &target)) return false;
  if (!source.exists) return Fail(source.MissingError());
  if (source.is_dir()) return Fail(kErrorAccessDenied);
  // A missing target needs an existing folder to be created in.
  if (!target.exists && !target.parent_exists) return Fail(kErrorPathNotFound);
  if (target.exists) {
    if (fail_if_exists) return Fail(kErrorFileExists);
    if (target.is_dir() || files_host::IsReadOnlyMode(target.st)) return Fail(kErrorAccessDenied);
    // Overwriting needs the target to itself: its own source would share it.
    if (files_host::SameInode(source.st, target.st)) return Fail(kErrorSharingViolation);
    uint32_t held = files_host::ReadDosState(target.host, target.st).hidden_system;
    uint32_t given = files_host::ReadDosState(source.host, source.st).hidden_system;
    // Hidden or system bits on the target that the source lacks block the overwrite; e.g. a hidden
    // target with a plain source is denied.
    if (held & ~given) return Fail(kErrorAccessDenied);
    if (uint32_t err = files_host::CheckShare(
            target.host, target.st, files_host::kAccessWrite | files_host::kAccessDelete)) {
      return Fail(err);
    }
  }
  // An overwrite asks for replace, and an existing target makes the copy write-through.
  uint32_t err = files_host::CopyHostFile(source, target.host, !fail_if_exists, target.exists);
  if (err) return Fail(err);
  // The replaced target's inode loses its fallback state if the overwritten name was its last.
  if (target.exists) files_host::ForgetIfGone(target.st);
  return true;
}

namespace {

// A move on this host: rename where it can, else copy and delete (files only).
bool MoveHost(std::string_view from, std::string_view to, uint32_t flags) {
  HostFile source, target;
  if (!files_host::Resolve(from, &source) || !files_host::Resolve(to, &target)) return false;
  if (!source.exists) return Fail(source.MissingError());
  // A drive root cannot be moved.
  if (source.win.parts.empty()) return Fail(kErrorAccessDenied);
  if (!target.exists && !target.parent_exists) return Fail(kErrorPathNotFound);
  // The source must allow delete sharing, since the move takes away its old name.
  if (uint32_t err = files_host::CheckShare(source.host, source.st, files_host::kAccessDelete)) {
    return Fail(err);
  }
  std::string to_host = target.host;
  bool replacing = false;
  if (target.exists && files_host::SameInode(source.st, target.st)) {
    // A new spelling of the same file (e.g. only the case changes).
    size_t slash = target.host.rfind('/');
    // The folder part keeps the host's spelling and the last part takes the caller's, e.g. moving
    // "a.txt" to "A.TXT" in one folder renames to ".../A.TXT"; if that equals the source name,
    // there is nothing to do.
    to_host = target.host.substr(0, slash + 1) + target.win.parts.back();
    if (to_host == source.host) return true;
  } else if (target.exists) {
    if (!(flags & kMoveReplaceExisting)) return Fail(kErrorAlreadyExists);
    if (target.is_dir() || source.is_dir() || files_host::IsReadOnlyMode(target.st)) {
      return Fail(kErrorAccessDenied);
    }
    if (uint32_t err = files_host::CheckShare(target.host, target.st, files_host::kAccessDelete)) {
      return Fail(err);
    }
    replacing = true;
  }
  // rename replaces the target when replacing is set; otherwise RENAME_NOREPLACE makes a name that
  // appeared after Resolve fail with EEXIST instead of being overwritten.
  int rc = replacing ? rename(source.host.c_str(), to_host.c_str())
                     : renameat2(AT_FDCWD, source.host.c_str(), AT_FDCWD, to_host.c_str(),
                                 RENAME_NOREPLACE);
  if (rc == 0) {
    if (replacing) files_host::ForgetIfGone(target.st);
    return true;
  }
  int err = errno;
  if (err == EEXIST) return Fail(kErrorAlreadyExists);
  if (err != EXDEV) return files_host::FailErrno(err);
  // Across devices only a file may be moved, by copying, and only with kMoveCopyAllowed.
  if (!(flags & kMoveCopyAllowed) || source.is_dir()) return Fail(kErrorNotSameDevice);
  // The source goes once the copy is in place, so the copy reaches the
  // device first, write-through asked for or not.
  if (uint32_t copy_err = files_host::CopyHostFile(source, to_host, replacing, true)) {
    return Fail(copy_err);
  }
  // If the unlink fails, the copy and the source both stay and the error is returned.
  if (unlink(source.host.c_str()) != 0) return files_host::FailErrno(errno);
  files_host::ForgetIfGone(source.st);
  if (replacing) files_host::ForgetIfGone(target.st);
  return true;
}

}  // namespace

bool MoveFileEx(std::string_view from, std::string_view to, uint32_t flags) {
  if (!IsNt()) return Fail(kErrorCallNotImplemented);
  // A delayed move is only queued; copy-allowed cannot go with it, and it needs admin rights.
  if (flags & kMoveDelayUntilReboot) {
    if (flags & kMoveCopyAllowed) return Fail(kErrorInvalidParameter);
    if (!IsAdmin()) return Fail(kErrorAccessDenied);
    if (from.empty()) return Fail(kErrorPathNotFound);
    uint32_t err = files_host::QueuePendingOperation(from, to, (flags & kMoveReplaceExisting) != 0);
    return err ? Fail(err) : true;
  }
  // An empty target is refused here; only the delayed form above accepts one.
  if (to.empty()) return Fail(kErrorInvalidParameter);
  return MoveHost(from, to, flags);
}

bool MoveFile(std::string_view from, std::string_view to) {
  if (to.empty()) return Fail(kErrorInvalidParameter);
  // MoveFile allows a copy across devices but never replaces an existing target.
  return MoveHost(from, to, kMoveCopyAllowed);
}

}  // namespace kst::platform
