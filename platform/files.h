// Files port: the Windows file API over the host file system.
//
// Every path is a Windows path in UTF-8 ("C:\a\b" or "c:/a/b"); drive letters
// map to host folders through <prefix>/dosdevices. A component that does not
// exist under its exact name is found without case. Failures return false (or
// an invalid value) and set the calling thread's last error to the code
// Windows gives (win_error.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace kst::platform {

// --- Paths -----------------------------------------------------------------

// Host path for a Windows path. Existing components are matched without case
// (and by their 8.3 alias); the missing tail keeps the given case. ".." never
// climbs above the drive's root. Fails (nullopt) with last error 3 for an
// unmapped drive or an unsupported form (UNC, devices), 123 for characters
// Windows refuses in names, 206 for a name over 255 bytes. Relative paths are
// taken against the current directory of the emulated process, which is the
// drive root "C:\" unless changed.
std::optional<std::string> ToHostPath(std::string_view windows_path);

// Windows path for a host path: under a mapped drive folder as that drive,
// anything else under Z:. Absolute host paths only.
std::string ToWindowsPath(std::string_view host_path);

// Full Windows path with "\" separators, "." and ".." resolved (GetFullPathName).
std::string FullPathName(std::string_view windows_path);

// --- Attributes --------------------------------------------------------------

inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrHidden = 0x02;
inline constexpr uint32_t kAttrSystem = 0x04;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrNormal = 0x80;
// A host symbolic link (a junction, to Windows eyes). Tree walks must not
// descend into one: what it points at is not part of the tree.
inline constexpr uint32_t kAttrReparsePoint = 0x400;
inline constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

uint32_t GetFileAttributes(std::string_view path);
bool SetFileAttributes(std::string_view path, uint32_t attributes);

// --- Times and sizes -------------------------------------------------------------

// FILETIME: 100-ns intervals since 1601-01-01 UTC.
using FileTime = uint64_t;
FileTime FileTimeFromUnix(int64_t unix_seconds);
int64_t UnixFromFileTime(FileTime ft);

struct FileInfo {
  uint32_t attributes = 0;
  uint64_t size = 0;
  FileTime creation_time = 0;
  FileTime last_access_time = 0;
  FileTime last_write_time = 0;
};
bool GetFileInfo(std::string_view path, FileInfo* out);
bool SetFileTimes(std::string_view path, std::optional<FileTime> last_access,
                  std::optional<FileTime> last_write);

// --- Find first / next ---------------------------------------------------------

struct FindData {
  std::string name;        // long name as stored
  std::string short_name;  // 8.3 alias, empty when the name is already valid 8.3
  uint32_t attributes = 0;
  uint64_t size = 0;
  FileTime creation_time = 0;
  FileTime last_access_time = 0;
  FileTime last_write_time = 0;
};

// FindFirstFile/FindNextFile. The pattern's last component may hold * and ?
// matched as Windows does ("*" and "*.*" match every name, "*.txt", "a?c");
// "." and ".." are reported inside folders. First fails with 2 when nothing
// matches, 3 when the folder does not exist; Next fails with 18 at the end.
class FileFinder {
 public:
  FileFinder();
  ~FileFinder();
  FileFinder(const FileFinder&) = delete;
  FileFinder& operator=(const FileFinder&) = delete;
  bool First(std::string_view pattern, FindData* out);
  bool Next(FindData* out);
  void Close();

 private:
  std::vector<FindData> entries_;
  size_t next_ = 0;
};

// True when `name` matches the Windows wildcard `pattern` (without case).
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// --- Whole-file operations ---------------------------------------------------------

bool DeleteFile(std::string_view path);
bool CreateDirectory(std::string_view path);
bool RemoveDirectory(std::string_view path);
bool CopyFile(std::string_view from, std::string_view to, bool fail_if_exists);

inline constexpr uint32_t kMoveReplaceExisting = 0x1;
inline constexpr uint32_t kMoveCopyAllowed = 0x2;
inline constexpr uint32_t kMoveDelayUntilReboot = 0x4;
inline constexpr uint32_t kMoveWriteThrough = 0x8;
// MoveFileEx. With kMoveDelayUntilReboot (NT only, administrator only) the
// operation is queued in PendingFileRenameOperations; an empty `to` deletes.
// Windows 9x has no MoveFileEx: there it fails with 120 whatever the flags.
bool MoveFileEx(std::string_view from, std::string_view to, uint32_t flags);
// MoveFile: on every family; moves files across drives, never replaces (183).
bool MoveFile(std::string_view from, std::string_view to);

// Carries out the pending renames and deletions of a restart: the NT list in
// the registry and the [rename] section of the Windows folder's WININIT.INI.
// Returns the number of operations performed; failures are skipped.
int RunPendingFileOperations();

// --- Volumes and drives ---------------------------------------------------------------

bool GetDiskFreeSpace(std::string_view root, uint64_t* free_bytes_to_caller,
                      uint64_t* total_bytes, uint64_t* total_free_bytes);
// "C:\\\0Z:\\\0\0" as GetLogicalDriveStrings: each root NUL-terminated.
std::vector<std::string> LogicalDriveStrings();  // {"C:\\", "Z:\\"}
uint32_t GetLogicalDrives();                     // bit 0 = A:
DriveType GetDriveType(std::string_view root);

// --- Temporary files and names -------------------------------------------------------------

// GetTempPath: the TMP/TEMP folder of the emulated user, with a trailing "\".
std::string GetTempPath();
// GetTempFileName: "<dir>\<pre><hex>.TMP" with the first three characters of
// `prefix`; with unique 0 creates the (empty) file. Returns "" on failure.
std::string GetTempFileName(std::string_view dir, std::string_view prefix, uint32_t unique);
// GetShortPathName: every component's 8.3 alias. Fails (2) for unknown components.
bool GetShortPathName(std::string_view path, std::string* out);
// GetLongPathName: every component's stored name.
bool GetLongPathName(std::string_view path, std::string* out);

// --- Open files -------------------------------------------------------------------------------

inline constexpr uint32_t kGenericRead = 0x80000000;
inline constexpr uint32_t kGenericWrite = 0x40000000;
inline constexpr uint32_t kShareRead = 0x1;
inline constexpr uint32_t kShareWrite = 0x2;
inline constexpr uint32_t kShareDelete = 0x4;

enum class Disposition : uint32_t {
  kCreateNew = 1,         // fails with 80 when it exists
  kCreateAlways = 2,      // truncates
  kOpenExisting = 3,      // fails with 2 when missing
  kOpenAlways = 4,
  kTruncateExisting = 5,
};

enum class SeekFrom { kBegin, kCurrent, kEnd };

// An open file (CreateFile). Share modes are honoured between all processes
// of this product: opening fails with 32 when an open handle's share mode
// forbids the requested access, or the requested share mode forbids an open
// handle's access. An exclusive open (share 0) of an existing file also fails
// with 32 while any other process of the host has it open. Closed by the
// destructor.
class File {
 public:
  static std::unique_ptr<File> Open(std::string_view path, uint32_t access, uint32_t share,
                                    Disposition disposition, uint32_t attributes = 0);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Read/Write return false and set last error on failure; *done receives the
  // byte count (0 at end of file for Read).
  bool Read(void* buffer, size_t size, size_t* done);
  bool Write(const void* buffer, size_t size, size_t* done);
  bool Seek(int64_t offset, SeekFrom from, uint64_t* position = nullptr);
  bool Size(uint64_t* size);
  bool SetEndOfFile();
  // FlushFileBuffers: the data reaches the device (fsync).
  bool Flush();
  void Close();

 private:
  File() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True when any process (ours or another on the host) holds the file open.
// Cheap where the host grants file leases (one open and one lock call);
// elsewhere it asks every process.
bool IsFileInUse(std::string_view path);

// The files that the host's processes (this one included) hold open or run,
// taken in one look: for asking about many files at once, where
// IsFileInUse would look at every process for each of them.
class OpenFilesSnapshot {
 public:
  static OpenFilesSnapshot Take();
  // True when the file was held open at the moment of the snapshot.
  bool Holds(std::string_view path) const;

 private:
  std::vector<std::pair<uint64_t, uint64_t>> held_;  // device and file ids, sorted
};

// --- C-runtime streams -----------------------------------------------------------------------------

// fopen on a Windows path with the C-runtime modes the product uses ("rb",
// "wb", "r+b", "a+b", "ab", "r", "w", "a", "rt", "wt"); "t" and "b" are the
// same here. Returns nullptr and sets last error (and errno) on failure.
// A file opened for writing this way honours deny-write shares of our
// processes. Close with fclose.
std::FILE* OpenStream(std::string_view path, const char* mode);

// Flushes a stream's buffers and its data to the device (fflush + fsync).
bool FlushStreamToDisk(std::FILE* stream);

// Pushes everything written to the volume that holds `path` (contents and
// names, of every file) to the device in one go: for many writes that must
// all be durable before the next step, where a flush of each would wait for
// the device once per file.
bool FlushVolume(std::string_view path);

// --- Replacing a file whole ------------------------------------------------------------------

// What FileReplacement does with a target that exists but is not a regular
// file (a pipe, a device): renaming over it would turn it into one.
enum class SpecialTarget {
  kRefuse,        // fail with 5
  kWriteInPlace,  // open it and write straight into it
};

// New content for one file, written under a temporary name in the target's
// folder and renamed over the target only when complete: until Commit the
// target keeps its old content (or stays absent), and a crash at any moment
// leaves the old file or the new one under the target's name, never a part.
// The temporary is created exclusively, under a name no other writer can
// predict, without following a link planted in its place. A link under the
// target's own name is replaced, never written through. Abandon, or the
// destructor without Commit, removes the temporary. One thread at a time.
class FileReplacement {
 public:
  // Begins the replacement of `target` (a Windows path). Fails with 3 when
  // its folder is missing, 5 when it is a folder (or a special file that is
  // refused), or with the error of creating the temporary.
  static std::unique_ptr<FileReplacement> Begin(std::string_view target,
                                                SpecialTarget special = SpecialTarget::kRefuse);
  // The same for a host path, for tools that are given host paths.
  static std::unique_ptr<FileReplacement> BeginOnHost(
      std::string_view host_target, SpecialTarget special = SpecialTarget::kRefuse);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Appends to the new content; false with the last error set.
  bool Write(const void* data, size_t size);
  // Pushes the content to the device, renames it over the target and makes
  // the rename itself durable. Fails with 5 when the target has meanwhile
  // become read-only or a folder, 32 when an open of ours forbids deleting
  // it; the target is untouched then and the new content kept, so the caller
  // may remove the cause and commit again.
  bool Commit() { return Commit(true); }
  // The same; without `durable` nothing is pushed to the device, for many
  // new files that replace nothing (an extraction): a crash may then leave
  // the target empty or short, but never damages an older file. FlushVolume
  // makes many such commits durable at once.
  bool Commit(bool durable);
  // Drops the new content; the target stays as it was.
  void Abandon();
  // The temporary's host name in the folder ("" when writing in place).
  std::string TemporaryName() const;

 private:
  FileReplacement() = default;
  static std::unique_ptr<FileReplacement> Start(const std::string& host, SpecialTarget special,
                                                bool windows);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// True for the names that FileReplacement and the platform's other atomic
// writers give their temporaries (never a user's file name).
bool IsTemporaryFileName(std::string_view name);

// Temporaries in `folder` that no process holds open, left behind by writers
// that died: full Windows paths. They may hold a copy of user data.
std::vector<std::string> FindAbandonedTemporaries(std::string_view folder);

// Renames a file to a new temporary name in its folder and returns that
// path ("" on failure, last error set), so a file about to be wiped is never
// left half-wiped under its own name.
std::string MoveToTemporaryName(std::string_view path);

// --- Current directory -------------------------------------------------------------------------------------

std::string GetCurrentDirectory();  // Windows path, with no trailing "\" except at a root
bool SetCurrentDirectory(std::string_view path);

}  // namespace kst::platform
