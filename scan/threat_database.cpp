/*
 * Reads the threat database image from a file or memory, checks its framing, splits the body into
 * records and sorts them into three lists by entry type. A loaded database also keeps an index
 * from case-folded threat names to their positions, which ThreatNamesFor uses instead of scanning
 * the list. LoadFrom holds the same mutex a scan takes through ScanLock(), so a reload waits for a
 * running scan and rebuilds the lists and the index together.
 */
#include "scan/threat_database.h"

#include <array>
#include <memory>

#include "core/no_case.h"
#include "core/paths.h"
#include "platform/name_case.h"
#include "scan/byte_source.h"
#include "scan/database_body.h"
#include "scan/record_tokens.h"

namespace kst::scan {
namespace {

// The record's fields in the order the field filling rule visits them.
enum class Field { kText, kInteger };
// One slot names either a text or an integer member of ThreatRecord; its other pointer is null.
struct FieldSlot {
  Field form;
  std::string ThreatRecord::*text;
  int32_t ThreatRecord::*integer;
};
constexpr std::array<FieldSlot, 10> kFields = {{
    {Field::kText, &ThreatRecord::name, nullptr},
    {Field::kText, &ThreatRecord::kind, nullptr},
    {Field::kInteger, nullptr, &ThreatRecord::entry_type},
    {Field::kText, &ThreatRecord::category, nullptr},
    {Field::kText, &ThreatRecord::threat, nullptr},
    {Field::kText, &ThreatRecord::action, nullptr},
    {Field::kText, &ThreatRecord::description, nullptr},
    {Field::kInteger, nullptr, &ThreatRecord::reserved},
    {Field::kInteger, nullptr, &ThreatRecord::sample_count},
    {Field::kInteger, nullptr, &ThreatRecord::sample_offset},
}};

// A token fills the first field still unset, so an empty text or a -1 leaves
// that field open for the next token.
void FillNextField(ThreatRecord* record, std::string_view token) {
  // Fields are tried in kFields order, so tokens "x", "y", "1" set name, kind and then entry_type;
  // once all ten are set, any further tokens are dropped.
  for (const FieldSlot& slot : kFields) {
    if (slot.form == Field::kText) {
      std::string& field = record->*slot.text;
      if (field.empty()) {
        field = TextField(token);
        return;
      }
    } else {
      int32_t& field = record->*slot.integer;
      if (field == kUnsetField) {
        field = IntegerField(token);
        return;
      }
    }
  }
}

// The image is framed in two hops: the trailer in the last 69 bytes starts with a marker and the
// body header's offset, and that header holds a second marker and the body length, with the body
// right behind it. For a 1000-byte file the trailer starts at 931 and the offset sits at 932.
ThreatLists ParseImage(ByteSource& source, bool* framed = nullptr) {
  uint64_t size = 0;
  if (!source.Size(&size) || size < kThreatTrailerSize) return {};
  const uint64_t trailer = size - kThreatTrailerSize;
  uint8_t marker = 0;
  int32_t body_header = 0;
  if (!source.ReadByte(trailer, &marker) || marker != kDatabaseMarker) return {};
  // An offset below 1 is refused, so the body header is never read from the file's first byte.
  if (!source.ReadInt32(trailer + 1, &body_header) || body_header < 1) return {};
  int32_t length = 0;
  const auto at = static_cast<uint64_t>(body_header);
  if (!source.ReadByte(at, &marker) || marker != kDatabaseMarker) return {};
  if (!source.ReadInt32(at + 1, &length)) return {};
  // Set only once both markers are found; a body that then parses to nothing still counts as
  // framed.
  if (framed) *framed = true;
  return ParseThreatBody(ReadDatabaseBody(source, at + 5, length));
}

// Every letter upper-cased as the file system compares names.
std::u32string FoldedName(std::string_view name) {
  std::u32string folded;
  folded.reserve(name.size());
  // DecodeCodePoint advances i past each character it reads, so the loop moves by whole
  // characters, not bytes.
  for (size_t i = 0; i < name.size();) {
    folded.push_back(platform::UpcaseCodePoint(platform::DecodeCodePoint(name, &i)));
  }
  return folded;
}

}  // namespace

ThreatLists ParseThreatBody(std::string_view body) {
  ThreatLists lists;
  ForEachRecord(body, [&lists](std::span<const std::string_view> tokens) {
    ThreatRecord record;
    for (std::string_view token : tokens) FillNextField(&record, token);
    // Entry type 1 goes to the cookie list and 2 to the registry list; any other value, including
    // an entry type never set, makes a threat name.
    switch (record.entry_type) {
      case kEntryTrackingCookie:
        lists.tracking_cookies.push_back(std::move(record));
        break;
      case kEntryRegistry:
        lists.registry.push_back(std::move(record));
        break;
      default:
        lists.threat_names.push_back(std::move(record));
    }
  });
  return lists;
}

ThreatLists ParseThreatImage(std::string_view image, bool* framed) {
  if (framed) *framed = false;
  MemorySource source(image);
  return ParseImage(source, framed);
}

std::string ThreatDatabasePath() { return core::InstallPath("kgdownload/kgseed.dat"); }

void ThreatDatabase::Load() { LoadFrom(ThreatDatabasePath()); }

void ThreatDatabase::LoadFrom(std::string_view path) {
  std::lock_guard lock(mutex_);
  // Cleared first, so a missing or malformed file leaves an empty database rather than the
  // previous one.
  lists_ = {};
  name_index_.clear();
  if (path.empty()) return;
  auto file = platform::File::Open(path, platform::kGenericRead,
                                   platform::kShareRead | platform::kShareWrite,
                                   platform::Disposition::kOpenExisting);
  if (!file) return;
  FileSource source(file.get());
  lists_ = ParseImage(source);
  IndexNames();
}

void ThreatDatabase::IndexNames() {
  name_index_.clear();
  for (size_t i = 0; i < lists_.threat_names.size(); ++i) {
    name_index_[FoldedName(lists_.threat_names[i].name)].push_back(i);
  }
}

std::vector<const ThreatRecord*> ThreatDatabase::ThreatNamesFor(std::string_view name,
                                                                NameRule rule) const {
  std::vector<const ThreatRecord*> found;
  const auto it = name_index_.find(FoldedName(name));
  if (it == name_index_.end()) return found;
  for (size_t i : it->second) {
    const ThreatRecord& entry = lists_.threat_names[i];
    // Only ASCII letters fold for process names; the index folds more.
    if (rule == NameRule::kProcessName && !core::EqualNoCase(entry.name, name)) continue;
    found.push_back(&entry);
  }
  return found;
}

}  // namespace kst::scan
