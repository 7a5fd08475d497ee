// Pieces of the Files port shared by its Linux files: Windows paths resolved
// on the host, the DOS attribute store, and share-mode registration.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/win_path.h"

namespace kst::platform::files_host {

// SetLastError(code) and false, so failures read as one statement.
bool Fail(uint32_t code);
bool FailErrno(int err);

// --- Paths (files_path_posix.cpp) ---

// The current folder of this process as a full Windows path ("C:\" at first).
std::string CurrentDirectory();

// Host folder that a drive letter maps to through <prefix>/dosdevices; ""
// when the letter is not mapped.
std::string DriveDir(char letter);

// host + "/" + name, without doubling the separator at "/".
std::string JoinHost(const std::string& dir, std::string_view name);

struct HostFile {
  WinPath win;       // the full Windows path, parsed
  std::string host;  // host path; its missing tail keeps the given case
  bool exists = false;
  bool parent_exists = false;  // the folder that holds it exists
  struct stat st {};           // valid when exists (symlinks followed)
  bool is_dir() const { return exists && S_ISDIR(st.st_mode); }
  // 2 when only the last component is missing, else 3.
  uint32_t MissingError() const { return parent_exists ? 2u : 3u; }
};

// Windows path -> host. False, with last error set, for a malformed path or
// an unmapped drive; a missing file is not a failure (see `exists`).
bool Resolve(std::string_view windows_path, HostFile* out);
bool ResolveParsed(const WinPath& path, HostFile* out);

// Names in a host folder without "." and ".."; false when it cannot be read.
bool ListFolder(const std::string& dir, std::vector<std::string>* names);

// Stored name of `name` in the host folder `dir`: exact, else the first
// found without case, else the entry whose 8.3 alias it is.
std::optional<std::string> FindEntry(const std::string& dir, std::string_view name);

// --- DOS attributes (files_attributes_posix.cpp) ---

bool IsReadOnlyMode(const struct stat& st);

// Hidden and system bits (attributes & 6) and whether the archive bit was
// cleared; the latter holds only while the file keeps the modification time
// it had then, since writing sets the archive bit again on Windows.
struct DosState {
  uint32_t hidden_system = 0;
  std::optional<int64_t> archive_cleared_at;  // st_mtim in ns
};
DosState ReadDosState(const std::string& host, const struct stat& st);
// 0 or the Win32 error.
uint32_t WriteDosState(const std::string& host, const struct stat& st, const DosState& state);
// Drops what the fallback store keeps for a file that is gone.
void ForgetDosState(const struct stat& st);
uint32_t AttributesOf(const std::string& host, const struct stat& st);
// Makes the store behave as on a file system without extended attributes,
// so tests reach the fallback on any host.
void ForceAttributeFallbackForTesting(bool on);
int64_t MtimeNs(const struct stat& st);

// --- Times (files_info_posix.cpp) ---

struct HostTimes {
  FileTime creation = 0;  // birth time where the file system keeps one
  FileTime last_access = 0;
  FileTime last_write = 0;
};
HostTimes TimesOf(const std::string& host, const struct stat& st);

// --- Share modes (files_share_posix.cpp) ---

// Data access an open asks for, in the bit positions of the share flags.
inline constexpr uint32_t kAccessRead = kShareRead;
inline constexpr uint32_t kAccessWrite = kShareWrite;
inline constexpr uint32_t kAccessDelete = kShareDelete;
uint32_t AccessBits(uint32_t desired_access);

// Serialises check-and-register for one inode across our processes (a lock
// in <prefix>/run/share.lock); without a run/ folder it serialises nothing.
class ShareGuard {
 public:
  explicit ShareGuard(const struct stat& st);
  ~ShareGuard();
  ShareGuard(const ShareGuard&) = delete;
  ShareGuard& operator=(const ShareGuard&) = delete;

 private:
  int fd_ = -1;
};

// Checks an open of `fd` (access bits, share flags) against every open
// registered on the same file by any of our processes, and registers it on
// `fd` when it fits: the registration lives exactly as long as fd's open file
// description. Returns 0 or 32. `fd` must be open for reading. `guarded`:
// the caller already holds the ShareGuard of the file.
uint32_t RegisterShare(int fd, const struct stat& st, uint32_t access, uint32_t share,
                       bool guarded = false);

// Whether a process of the host other than this one has the file open (or
// runs it): an exclusive open must fail then, as it does on Windows, even
// though such a process knows nothing of our share modes.
bool HeldByOtherProcess(const struct stat& st);

// Widens the gap between check and registration, so tests can show that
// racing opens of several processes are still decided one at a time.
void SetShareRegisterDelayForTesting(uint32_t ms);

// 32 when an open of ours forbids `access` on the host file, else 0. For
// deleting and renaming, which need no registration of their own.
uint32_t CheckShare(const std::string& host, const struct stat& st, uint32_t access);

// --- Opening (files_open_posix.cpp) ---

struct OpenedFile {
  int fd = -1;
  uint32_t access = 0;  // kAccess* bits
};
// CreateFile on the host: dispositions, read-only and hidden rules, share
// modes; the last error is set as CreateFile sets it (183 after opening an
// existing file with kCreateAlways / kOpenAlways).
bool OpenHostFile(std::string_view path, uint32_t access, uint32_t share, Disposition disposition,
                  uint32_t attributes, bool append, OpenedFile* out);

// --- Copying (files_ops_posix.cpp) ---

// Copies a resolved regular file to `to_host` through a temporary file in the
// target folder: data, mode, times and hidden/system bits. 0 or the error.
uint32_t CopyHostFile(const HostFile& from, const std::string& to_host, bool replace,
                      bool write_through);

// --- Atomic replacement (files_replace_posix.cpp) ---

// New content for a host file, written beside it under a temporary name of
// the form IsTemporaryFileName knows and renamed over it when complete. A
// temporary on an emulated drive is registered as open for writing, so "in
// use" sees it and our own deletes leave it alone while its writer lives.
class HostReplacement {
 public:
  HostReplacement() = default;
  ~HostReplacement() { Abandon(); }
  HostReplacement(const HostReplacement&) = delete;
  HostReplacement& operator=(const HostReplacement&) = delete;

  // Creates the temporary beside `target`, exclusively and without following
  // links. With `fixed_tag` (16 hex digits) the name is fixed: the caller
  // serialises the writers of that name, and a leftover of a crash goes
  // first. `registered`: a file of the emulated drives, which takes part in
  // share modes and the attribute store (not the prefix's own files, which
  // may be written before any prefix is in force). 0 or the Win32 error.
  uint32_t Begin(const std::string& target, std::string_view fixed_tag = {},
                 bool registered = true);
  uint32_t Write(const void* data, size_t size);
  // With `durable`, the data reaches the device before the rename and the
  // rename before the return. Without `replace`, an existing target fails
  // it with 80. On failure the temporary stays for another try or Abandon.
  // 0 or the Win32 error.
  uint32_t Commit(bool durable, bool replace = true);
  void Abandon();

  int fd() const { return fd_; }
  const std::string& temp() const { return temp_; }

  // Begin, Write and Commit in one, for the prefix's own small files (not
  // registered). 0 or the Win32 error; 80 for an existing target when
  // `replace` is false.
  static uint32_t WriteWhole(const std::string& target, std::string_view bytes, bool durable,
                             bool replace = true);

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  uint64_t written_ = 0;
  uint64_t flushing_from_ = 0;  // where the writeback not yet started begins
  bool registered_ = true;
};

// --- Operations at the next restart (files_pending_posix.cpp) ---

// Appends one operation to PendingFileRenameOperations; an empty `to`
// deletes. 0 or the registry's error.
uint32_t QueuePendingOperation(std::string_view from, std::string_view to, bool replace);

}  // namespace kst::platform::files_host
