/*
 * Confirms a threat-database name match by comparing the entry's stored samples with the opening
 * bytes of the object file. SampleTest reads the block that the entry's offset points at: an int32
 * count that must equal the entry's count, then size-prefixed samples. Each sample is deciphered
 * with ApplyDatabaseCipher before the comparison. ObjectPrefix reads the object only as far as the
 * longest sample tried so far, so the file is read once however many samples it is tested against.
 */
#include "scan/sample_test.h"

#include <cstring>
#include <string>

#include "scan/database_body.h"
#include "scan/threat_database.h"

namespace kst::scan {
namespace {

// The object's leading bytes, read once and extended as longer samples ask.
class ObjectPrefix {
 public:
  explicit ObjectPrefix(std::unique_ptr<platform::File> file) : file_(std::move(file)) {}

  // True when the object has at least `size` bytes and they equal `sample`.
  bool StartsWith(std::string_view sample) {
    // Bytes already read are reused, and after a short read the object is known to be smaller, so
    // it is not read again.
    if (sample.size() > bytes_.size() && !at_end_) Extend(sample.size());
    return bytes_.size() >= sample.size() &&
           std::memcmp(bytes_.data(), sample.data(), sample.size()) == 0;
  }

 private:
  void Extend(size_t size) {
    const size_t old = bytes_.size();
    bytes_.resize(size);
    FileSource source(file_.get());
    // Reads only the missing tail: with 16 bytes held and a 64-byte sample, bytes 16 to 63 are
    // read.
    const size_t got = source.ReadAt(old, bytes_.data() + old, size - old);
    bytes_.resize(old + got);
    if (got < size - old) at_end_ = true;
  }

  std::unique_ptr<platform::File> file_;
  std::string bytes_;
  bool at_end_ = false;
};

}  // namespace

std::unique_ptr<platform::File> OpenThreatDatabaseFile() {
  const std::string path = ThreatDatabasePath();
  if (path.empty()) return nullptr;
  return platform::File::Open(path, platform::kGenericRead,
                              platform::kShareRead | platform::kShareWrite,
                              platform::Disposition::kOpenExisting);
}

bool SampleTest(ByteSource& database, std::string_view object_path, const ThreatRecord& entry) {
  const int32_t count = entry.sample_count;
  // With no samples, the name match alone decides.
  if (count == 0) return true;
  if (count < 1 || entry.sample_offset < 0) return false;
  uint64_t db_size = 0;
  if (!database.Size(&db_size)) return false;
  uint64_t at = static_cast<uint64_t>(entry.sample_offset);
  int32_t stored_count = 0;
  if (!database.ReadInt32(at, &stored_count) || stored_count != count) return false;
  at += 4;

  auto file = platform::File::Open(object_path, platform::kGenericRead,
                                   platform::kShareRead | platform::kShareWrite,
                                   platform::Disposition::kOpenExisting);
  // The object is opened only after the block's count agrees, and a missing file or a folder fails
  // here.
  if (!file) return false;
  ObjectPrefix object(std::move(file));

  // The walk also stops when the offset reaches the end of the database, so a count larger than
  // the data present ends in false.
  for (int32_t i = 0; i < count && at < db_size; ++i) {
    int32_t size = 0;
    if (!database.ReadInt32(at, &size)) return false;
    at += 4;
    if (size == 0) continue;  // an empty slot
    // A negative size or a block running past the end cannot be a sample;
    // nothing behind it can be located either.
    if (size < 0 || static_cast<uint64_t>(size) > db_size - at) return false;
    std::string sample(static_cast<size_t>(size), '\0');
    if (database.ReadAt(at, sample.data(), sample.size()) != sample.size()) return false;
    at += sample.size();
    ApplyDatabaseCipher(&sample);
    // The first sample equal to the object's opening bytes confirms the match, and later samples
    // are not read.
    if (object.StartsWith(sample)) return true;
  }
  return false;
}

bool SampleTest(platform::File* database, std::string_view object_path, const ThreatRecord& entry) {
  if (entry.sample_count == 0) return true;
  if (database == nullptr) return false;
  FileSource source(database);
  return SampleTest(source, object_path, entry);
}

}  // namespace kst::scan
