/*
 * Moves files and folders into a recycle bin folder on each drive and empties it again. An INFO2
 * index file of fixed-size records keeps each stored item's original path. RecyclePath reads the
 * index, picks a free index number and moves the item under a name that StoredName builds from
 * drive, index and extension. It then appends a record and rewrites the whole index.
 * SHEmptyRecycleBin deletes everything in each bin except desktop.ini and INFO2, then rewrites
 * INFO2 with only the records whose stored files still exist, so index and folder stay in step.
 */
#include "platform/recycle_bin.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/security.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// INFO2 is a 20-byte header followed by 800-byte records: the ANSI path in bytes 0-259, then
// index, drive, deletion time and size at 260, 264, 268 and 276, and a UTF-16 path of 260 units
// from 280 (280 + 520 = 800).
constexpr size_t kInfo2HeaderSize = 20;
constexpr size_t kInfo2RecordSize = 800;
constexpr size_t kAnsiPathSize = 260;

struct Info2Record {
  std::string original;  // Windows path
  uint32_t index = 0;
  uint32_t drive = 0;  // 0 = A:
  FileTime deleted = 0;
  uint32_t size = 0;
};

std::string ReadFileText(const std::string& path) {
  std::string data;
  std::FILE* f = OpenStream(path, "rb");
  if (!f) return data;
  char buf[8192];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, got);
  std::fclose(f);
  return data;
}

std::vector<Info2Record> ReadInfo2(const std::string& bin) {
  std::vector<Info2Record> records;
  const std::string data = ReadFileText(bin + "\\INFO2");
  // A missing INFO2 reads as empty and yields no records; a trailing fragment shorter than a
  // record is ignored.
  for (size_t at = kInfo2HeaderSize; at + kInfo2RecordSize <= data.size(); at += kInfo2RecordSize) {
    Info2Record r;
    r.original.assign(data.data() + at, strnlen(data.data() + at, kAnsiPathSize));
    std::memcpy(&r.index, data.data() + at + 260, 4);
    std::memcpy(&r.drive, data.data() + at + 264, 4);
    std::memcpy(&r.deleted, data.data() + at + 268, 8);
    std::memcpy(&r.size, data.data() + at + 276, 4);
    records.push_back(std::move(r));
  }
  return records;
}

std::string Info2Bytes(const Info2Record& r) {
  std::string record(kInfo2RecordSize, '\0');
  // At most 259 bytes are copied, so the zero-filled record keeps a NUL at the end of the ANSI
  // path.
  std::memcpy(record.data(), r.original.data(), std::min(r.original.size(), kAnsiPathSize - 1));
  std::memcpy(record.data() + 260, &r.index, 4);
  std::memcpy(record.data() + 264, &r.drive, 4);
  std::memcpy(record.data() + 268, &r.deleted, 8);
  std::memcpy(record.data() + 276, &r.size, 4);
  // The UTF-16 copy of the path; ASCII and Latin-1 only, the rest as '?'.
  size_t out = 0;
  for (size_t i = 0; i < r.original.size() && out < kAnsiPathSize - 1;) {
    uint32_t cp = DecodeCodePoint(r.original, &i);
    uint16_t unit = cp < 0x10000 ? static_cast<uint16_t>(cp) : u'?';
    std::memcpy(record.data() + 280 + 2 * out++, &unit, 2);
  }
  return record;
}

bool WriteInfo2(const std::string& bin, const std::vector<Info2Record>& records) {
  std::string data(kInfo2HeaderSize, '\0');
  const uint32_t header[5] = {5, 0, 0, kInfo2RecordSize, 0};
  std::memcpy(data.data(), header, sizeof header);
  for (const Info2Record& r : records) data += Info2Bytes(r);
  // Whole or not at all: a cut-short index would hide every recycled file.
  auto out = FileReplacement::Begin(bin + "\\INFO2");
  return out && out->Write(data.data(), data.size()) && out->Commit();
}

std::string StoredName(const Info2Record& r, std::string_view original) {
  std::string name = "D";
  // Drive 2 and index 7 for C:\dir\a.txt give "Dc7.txt"; for C:\d.x\file the dot lies before the
  // last backslash, so no extension is added and the name is "Dc7".
  name.push_back(static_cast<char>('a' + r.drive));
  name += std::to_string(r.index);
  const size_t slash = original.rfind('\\');
  const size_t dot = original.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
    name += original.substr(dot);
  return name;
}

// Deletes everything below `folder` except desktop.ini and INFO2 at its top;
// a link goes as itself. Returns the first error of what stayed.
uint32_t EmptyFolder(const std::string& folder, bool top) {
  uint32_t first_error = kErrorSuccess;
  FileFinder finder;
  FindData d;
  for (bool more = finder.First(folder + "\\*", &d); more; more = finder.Next(&d)) {
    if (d.name == "." || d.name == "..") continue;
    if (top && (NamesEqualNoCase(d.name, "desktop.ini") || NamesEqualNoCase(d.name, "INFO2")))
      continue;
    const std::string path = folder + "\\" + d.name;
    bool ok;
    // A real folder is emptied first and has its attributes reset before removal; its inner error
    // counts only when nothing failed earlier.
    if ((d.attributes & kAttrDirectory) && !(d.attributes & kAttrReparsePoint)) {
      uint32_t inner = EmptyFolder(path, false);
      if (inner && !first_error) first_error = inner;
      SetFileAttributes(path, kAttrNormal);
      ok = RemoveDirectory(path);
    } else if (d.attributes & kAttrReparsePoint) {
      ok = (d.attributes & kAttrDirectory) ? RemoveDirectory(path) : DeleteFile(path);
    } else if (IsFileInUse(path)) {
      SetLastError(kErrorSharingViolation);
      ok = false;
    } else {
      SetFileAttributes(path, kAttrNormal);
      ok = DeleteFile(path);
    }
    if (!ok && !first_error) first_error = GetLastError();
  }
  return first_error;
}

}  // namespace

std::string RecycleBinFolder(char drive_letter) {
  const std::string root = std::string(1, static_cast<char>(std::toupper(drive_letter))) + ":\\";
  // Windows 9x uses one RECYCLED folder per drive; the NT family keeps a folder per user SID under
  // RECYCLER.
  if (!IsNt()) return root + "RECYCLED";
  Sid sid;
  GetTokenUserSid(&sid);
  return root + "RECYCLER\\" + SidToString(sid);
}

bool RecyclePath(std::string_view path) {
  const std::string full = FullPathName(path);
  FileInfo info;
  // A full path shorter than four characters, such as the root C:\, is refused with access denied.
  if (full.size() < 4 || !GetFileInfo(full, &info)) {
    if (full.size() < 4) SetLastError(kErrorAccessDenied);
    return false;
  }
  if (!(info.attributes & kAttrDirectory) && IsFileInUse(full)) {
    SetLastError(kErrorSharingViolation);
    return false;
  }
  const std::string bin = RecycleBinFolder(full[0]);
  // For C:\RECYCLER\<sid> the cut falls at the backslash after RECYCLER; C:\RECYCLED has none and
  // is kept whole. Hidden and system are set only on a newly made folder.
  const std::string top = bin.substr(0, bin.find('\\', 3));
  if (CreateDirectory(top)) SetFileAttributes(top, kAttrHidden | kAttrSystem);
  CreateDirectory(bin);
  std::vector<Info2Record> records = ReadInfo2(bin);
  Info2Record r;
  r.original = full;
  r.drive = static_cast<uint32_t>(std::toupper(full[0]) - 'A');
  // The index starts one past the highest recorded index, then skips numbers whose stored name
  // already exists, so a file left without a record is not overwritten.
  for (const Info2Record& old : records) r.index = std::max(r.index, old.index + 1);
  while (GetFileAttributes(bin + "\\" + StoredName(r, full)) != kInvalidFileAttributes) ++r.index;
  using namespace std::chrono;
  r.deleted =
      FileTimeFromUnix(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
  r.size = static_cast<uint32_t>(std::min<uint64_t>(info.size, UINT32_MAX));
  // A failed move returns before the index is touched, keeping MoveFile's last error.
  if (!MoveFile(full, bin + "\\" + StoredName(r, full))) return false;
  records.push_back(r);
  WriteInfo2(bin, records);
  return true;
}

uint32_t SHEmptyRecycleBin(std::string_view root, uint32_t /*flags*/) {
  std::vector<char> drives;
  // Only the first character of root is used as the drive letter; an empty root means every fixed
  // drive.
  if (!root.empty()) {
    drives.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(root[0]))));
  } else {
    for (const std::string& drive : LogicalDriveStrings()) {
      if (GetDriveType(drive) == DriveType::kFixed) drives.push_back(drive[0]);
    }
  }
  uint32_t first_error = kErrorSuccess;
  for (char letter : drives) {
    const std::string bin = RecycleBinFolder(letter);
    if (!(GetFileAttributes(bin) & kAttrDirectory) ||
        GetFileAttributes(bin) == kInvalidFileAttributes) {
      continue;
    }
    uint32_t error = EmptyFolder(bin, true);
    if (error && !first_error) first_error = error;
    // INFO2 keeps the records of the files that stayed.
    std::vector<Info2Record> kept;
    for (const Info2Record& r : ReadInfo2(bin)) {
      if (GetFileAttributes(bin + "\\" + StoredName(r, r.original)) != kInvalidFileAttributes)
        kept.push_back(r);
    }
    // INFO2 is rewritten only when it exists, so emptying never creates one.
    if (GetFileAttributes(bin + "\\INFO2") != kInvalidFileAttributes) WriteInfo2(bin, kept);
  }
  return first_error;
}

}  // namespace kst::platform
