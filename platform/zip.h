// Zip port: ZIP archives (PKWARE APPNOTE, stored and deflated entries). The
// skin archive is read through it; archives are written at a chosen deflate
// level.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

struct ZipEntry {
  std::string name;  // stored name, e.g. "bkimage/bg_clean.bmp"
  std::string data;
};

// What the archive says of one entry.
struct ZipEntryInfo {
  std::string name;   // stored name, "/" between folders; a folder's ends in "/"
  uint64_t size = 0;  // bytes once extracted
  bool folder = false;
  bool link = false;  // a symbolic link, as a Unix archiver marks one
};

// An archive open for reading. Not safe for use by two threads at once.
class ZipReader {
 public:
  // Receives an entry's content piece by piece; false stops the reading.
  using Sink = std::function<bool(const char* data, size_t size)>;

  // The archive at a Windows path; nullptr with last error 2 when it does not
  // exist, 13 (ERROR_INVALID_DATA) when it is not a readable archive.
  static std::unique_ptr<ZipReader> Open(std::string_view windows_path);
  // An archive held in memory; nullptr when it is not one.
  static std::unique_ptr<ZipReader> FromBytes(std::string bytes);
  // The archive stored in `length` bytes from `offset` of the file at a
  // Windows path, read as if its last `last_bytes.size()` bytes were
  // `last_bytes` (an archive inside a larger file whose end was changed).
  // nullptr as Open.
  static std::unique_ptr<ZipReader> OpenPart(std::string_view windows_path, uint64_t offset,
                                             uint64_t length, std::string last_bytes);
  virtual ~ZipReader() = default;

  // The stored names, in archive order.
  virtual std::vector<std::string> Names() const = 0;
  // True when an entry answers to `name`: its stored name exactly, or else
  // the first whose name matches with "\" and "/" alike and without case.
  bool Has(std::string_view name) const { return Find(name) >= 0; }
  // The contents of the entry that answers to `name`; nullopt when there is
  // none, when it is damaged (its checksum fails), encrypted, a folder, or
  // larger than `max_bytes`.
  virtual std::optional<std::string> Read(std::string_view name, uint64_t max_bytes) = 0;
  // Every entry, in archive order.
  virtual std::vector<ZipEntryInfo> Entries() const = 0;
  // The content of entry `index` (its place in Entries()) through `sink`,
  // never held whole. False when it is damaged (checksum, length),
  // encrypted, a folder, or the sink said stop.
  virtual bool ReadTo(size_t index, const Sink& sink) = 0;

 protected:
  // Index of the entry that answers to `name`, or -1.
  virtual int64_t Find(std::string_view name) const = 0;
};

// Writes the entry that answers to `name` to the file `destination` (a
// Windows path whose folder exists), replacing it. False, with no file left
// behind, when the entry cannot be read (see Read) or the file not written.
bool ExtractZipEntry(ZipReader& archive, std::string_view name, std::string_view destination,
                     uint64_t max_bytes);

// An archive of `entries` in memory, each deflated at `level` (0 stores,
// 1 fastest .. 9 smallest, -1 the library's default); nullopt on failure.
std::optional<std::string> ZipArchiveBytes(const std::vector<ZipEntry>& entries, int level);
// The same, written to a Windows path (replaced whole).
bool WriteZipArchive(std::string_view windows_path, const std::vector<ZipEntry>& entries,
                     int level);
struct ZipFolderOptions {
  // Every folder is stored as an entry of its own ("sub/"), so empty ones
  // come back too.
  bool keep_folders = false;
  // Asked now and then while the archive is written; true abandons it.
  std::function<bool()> cancelled;
  // Told the stored name of each file as its compression begins.
  std::function<void(const std::string& stored_name)> compressing;
};

// A file or folder tree to store, and the name it is stored under ("Photos",
// "tax/2024.xls"); an empty name stores a folder's content at the top.
struct ZipRoot {
  std::string path;  // Windows path
  std::string name;
};

// Every file below the Windows folder `folder`, each stored under its path
// below it with "/" between names ("sub/file.txt"), written to a Windows path
// at `level`. Files are read from disk as they are compressed, never held
// whole. Empty folders are kept only with `keep_folders`. False, with no
// archive left, when a file cannot be read, the archive not written, or the
// writing was cancelled.
bool WriteZipFolder(std::string_view folder, std::string_view windows_path, int level,
                    const ZipFolderOptions& options = {});

// The same for several roots, each file stored under its root's name and its
// path below the root; with `keep_folders` the folders that lead to a root's
// name are stored too. False, with last error 80 (ERROR_FILE_EXISTS) and no
// archive, when two files would be stored under one name; with last error 3
// when a root does not exist.
bool WriteZipTrees(const std::vector<ZipRoot>& roots, std::string_view windows_path, int level,
                   const ZipFolderOptions& options = {});

}  // namespace kst::platform
