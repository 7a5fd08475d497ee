/*
 * Converts the threat source into the kgseed.dat image and back. ParseThreatSource reads
 * blank-line-separated blocks of "key: value" lines through ApplySourceLine and CloseEntry.
 * BuildThreatImage lays out a sample area, then a marker, the body size, the ciphered
 * ';'-separated records, a second marker, the body offset and 64 NULs. ReadThreatImage takes
 * records from scan::ParseThreatImage and pulls each one's samples from its stored offset.
 * FormatThreatSource prints entries in the form ParseThreatSource reads, and the kTextKeys table
 * fixes the text fields and their order for all four.
 */
#include "tools/kst-dbtool/threat_format.h"

#include <array>

#include "scan/byte_source.h"
#include "scan/database_body.h"
#include "scan/threat_database.h"
#include "tools/kst-dbtool/field_checks.h"

namespace kst::dbtool {
namespace {

using scan::ThreatRecord;

// Pairs a source key with the ThreatRecord text member it fills, so parsing, checking, formatting
// and the body's field order all run from one table.
struct TextKey {
  const char* key;
  std::string ThreatRecord::*field;
};
constexpr std::array<TextKey, 6> kTextKeys = {{
    {"name", &ThreatRecord::name},
    {"kind", &ThreatRecord::kind},
    {"category", &ThreatRecord::category},
    {"threat", &ThreatRecord::threat},
    {"action", &ThreatRecord::action},
    {"description", &ThreatRecord::description},
}};

// Smallest image BuildThreatImage writes; NUL padding in the sample area brings smaller ones up to
// it.
constexpr size_t kMinimumFileSize = 1024;

bool ParseType(std::string_view value, int32_t* out) {
  // "name" is type 0; any value that is not a keyword must be a whole integer.
  if (value == "name")
    *out = 0;
  else if (value == "cookie")
    *out = scan::kEntryTrackingCookie;
  else if (value == "registry")
    *out = scan::kEntryRegistry;
  else
    return ParseInt32(value, out);
  return true;
}

// Inverse of ParseType, so a dumped type reads back as the same value.
std::string TypeText(int32_t type) {
  if (type == 0) return "name";
  if (type == scan::kEntryTrackingCookie) return "cookie";
  if (type == scan::kEntryRegistry) return "registry";
  return std::to_string(type);
}

ThreatEntry NewEntry() {
  ThreatEntry entry;
  // Type and reserved start at 0, so an entry that leaves them out gets 0.
  entry.record.entry_type = 0;
  entry.record.reserved = 0;
  return entry;
}

// Applies one "key: value" line to the entry being read.
bool ApplySourceLine(std::string_view key, std::string_view value, ThreatEntry* entry,
                     std::string* error) {
  const std::string named = std::string(key) + ": ";
  // A repeated text key overwrites the earlier value, and an empty value fails TextFieldProblem.
  for (const TextKey& text : kTextKeys) {
    if (key != text.key) continue;
    if (std::string problem = TextFieldProblem(value); !problem.empty()) {
      *error = named + problem;
      return false;
    }
    entry->record.*text.field = std::string(value);
    return true;
  }
  if (key == "type" || key == "reserved") {
    int32_t* field = key == "type" ? &entry->record.entry_type : &entry->record.reserved;
    // Values get the same integer checks the image needs: "type: 10" parses but then fails
    // IntegerFieldProblem.
    if (!(key == "type" ? ParseType(value, field) : ParseInt32(value, field))) {
      *error = (key == "type" ? "bad type '" : "bad reserved value '") + std::string(value) + "'";
      return false;
    }
    if (std::string problem = IntegerFieldProblem(*field); !problem.empty()) {
      *error = named + problem;
      return false;
    }
    return true;
  }
  if (key == "sample") {
    std::string bytes;
    // "empty" adds a zero-length slot. Hex that decodes to nothing, such as a blank value, is
    // refused, so only "empty" makes a zero-length sample.
    if (value == "empty") {
      entry->samples.emplace_back();
      return true;
    }
    if (ParseHexBytes(value, &bytes) && !bytes.empty()) {
      entry->samples.push_back(std::move(bytes));
      return true;
    }
    *error = "bad sample hex";
    return false;
  }
  *error = "unknown key '" + std::string(key) + "'";
  return false;
}

// What a whole entry needs besides its lines' own values: every text field,
// and a sample count the record can carry.
bool CloseEntry(const ThreatEntry& entry, int first_line, int last_sample_line,
                std::string* error) {
  // Goes through the text members in kTextKeys order, so the message names the first missing one.
  for (const TextKey& text : kTextKeys) {
    if ((entry.record.*text.field).empty()) {
      *error = LinePrefix(first_line) + "the entry has no " + text.key;
      return false;
    }
  }
  const auto count = static_cast<int32_t>(entry.samples.size());
  // The count becomes an integer field, so 10 samples (byte 0x0A) or 59 (0x3B) are refused; the
  // message points at the last sample line.
  if (std::string problem = IntegerFieldProblem(count); !problem.empty()) {
    *error = LinePrefix(last_sample_line) + "sample count: " + problem;
    return false;
  }
  return true;
}

// The entry's block: count, then each sample's size and enciphered bytes.
std::string SampleBlock(const std::vector<std::string>& samples) {
  // Layout: a 4-byte count, then for each sample a 4-byte size and the ciphered bytes. These sizes
  // sit outside the ';' body and are not checked.
  std::string block = IntegerBytes(static_cast<int32_t>(samples.size()));
  for (const std::string& sample : samples) {
    std::string enciphered = sample;
    scan::ApplyDatabaseCipher(&enciphered);
    block += IntegerBytes(static_cast<int32_t>(sample.size()));
    block += enciphered;
  }
  return block;
}

std::vector<std::string> ReadSamples(std::string_view image, const ThreatRecord& record) {
  std::vector<std::string> samples;
  // A record with no samples or a negative offset yields none.
  if (record.sample_count < 1 || record.sample_offset < 0) return samples;
  scan::MemorySource source(image);
  uint64_t at = static_cast<uint64_t>(record.sample_offset);
  int32_t count = 0;
  // The count stored at the offset must equal the record's; otherwise no samples are returned.
  if (!source.ReadInt32(at, &count) || count != record.sample_count) return samples;
  at += 4;
  for (int32_t i = 0; i < count; ++i) {
    int32_t size = 0;
    // A negative size or one running past the image ends reading, keeping the samples read so far.
    if (!source.ReadInt32(at, &size) || size < 0 ||
        static_cast<uint64_t>(size) > image.size() - at - 4) {
      break;
    }
    at += 4;
    std::string sample(image.substr(at, static_cast<size_t>(size)));
    at += sample.size();
    // The same ApplyDatabaseCipher call that SampleBlock used is applied to the bytes read.
    scan::ApplyDatabaseCipher(&sample);
    samples.push_back(std::move(sample));
  }
  return samples;
}

}  // namespace

bool ParseThreatSource(std::string_view text, std::vector<ThreatEntry>* out, std::string* error) {
  out->clear();
  // Also serves as the flag that an entry is open, since line numbers start at 1.
  int first_line = 0;  // of the open entry; 0 while none is open
  int last_sample_line = 0;
  ThreatEntry entry = NewEntry();
  for (const auto& [number, line] : SourceLines(text)) {
    // A blank line closes an open entry after CloseEntry's checks; further blank lines only reset
    // an entry that has no lines yet.
    if (line.empty()) {
      if (first_line != 0 && !CloseEntry(entry, first_line, last_sample_line, error)) return false;
      if (first_line != 0) out->push_back(std::move(entry));
      entry = NewEntry();
      first_line = 0;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      *error = LinePrefix(number) + "expected 'key: value'";
      return false;
    }
    const std::string_view key = Trim(line.substr(0, colon));
    if (!ApplySourceLine(key, Trim(line.substr(colon + 1)), &entry, error)) {
      *error = LinePrefix(number) + *error;
      return false;
    }
    // An entry opens at its first key line, once that line has been applied.
    if (first_line == 0) first_line = number;
    if (key == "sample") last_sample_line = number;
  }
  // A final entry with no blank line after it is closed here in the same way.
  if (first_line != 0 && !CloseEntry(entry, first_line, last_sample_line, error)) return false;
  if (first_line != 0) out->push_back(std::move(entry));
  return true;
}

std::string FormatThreatSource(const std::vector<ThreatEntry>& entries) {
  std::string text;
  for (const ThreatEntry& entry : entries) {
    for (const TextKey& key : kTextKeys) {
      // The type line goes right before category, giving the order name, kind, type, category,
      // threat, action, description, reserved, samples; ParseThreatSource closes each entry on the
      // blank line after it.
      if (std::string_view(key.key) == "category") {
        text += "type: " + TypeText(entry.record.entry_type) + "\n";
      }
      text += std::string(key.key) + ": " + entry.record.*key.field + "\n";
    }
    text += "reserved: " + std::to_string(entry.record.reserved) + "\n";
    for (const std::string& sample : entry.samples) {
      text += "sample: " + (sample.empty() ? std::string("empty") : HexBytes(sample)) + "\n";
    }
    text += "\n";
  }
  return text;
}

bool BuildThreatImage(const std::vector<ThreatEntry>& entries, std::string* image,
                      std::string* error) {
  std::string area;
  std::string body;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ThreatEntry& entry = entries[i];
    const ThreatRecord& r = entry.record;
    const std::string where = "entry " + std::to_string(i + 1) + " (" + r.name + "): ";
    int32_t count = static_cast<int32_t>(entry.samples.size());
    int32_t offset = 0;
    if (count > 0) {
      // Offsets are integer fields too, so the block moves to the next
      // offset whose bytes the record format can carry.
      while (!IntegerFieldProblem(static_cast<int32_t>(area.size())).empty()) area += '\0';
      // If the area is 10 bytes long, offset 10 contains byte 0x0A, so one NUL is added and the
      // block starts at 11. The first block in an empty area starts at 0.
      offset = static_cast<int32_t>(area.size());
      area += SampleBlock(entry.samples);
    }
    // The checks are repeated here, so a vector not built by ParseThreatSource is held to the same
    // rules, and the sample count and offset also get the integer check.
    for (const TextKey& key : kTextKeys) {
      if (std::string problem = TextFieldProblem(r.*key.field); !problem.empty()) {
        *error = where + key.key + ": " + problem;
        return false;
      }
    }
    for (int32_t value : {r.entry_type, r.reserved, count, offset}) {
      if (std::string problem = IntegerFieldProblem(value); !problem.empty()) {
        *error = where + problem;
        return false;
      }
    }
    // Ten fields, each followed by ';', and '\n' after the record: name, kind, type, category,
    // threat, action, description, reserved, sample count, sample offset. The integers are their
    // four raw bytes.
    for (const std::string& field :
         {r.name, r.kind, IntegerBytes(r.entry_type), r.category, r.threat, r.action, r.description,
          IntegerBytes(r.reserved), IntegerBytes(count), IntegerBytes(offset)}) {
      body += field;
      body += ';';
    }
    body += '\n';
  }
  // The whole body is ciphered once, after all records are joined.
  scan::ApplyDatabaseCipher(&body);
  // The body header may not stand at offset 0, and a download must have 1 KiB.
  const size_t framing = 5 + body.size() + scan::kThreatTrailerSize;
  if (area.empty()) area += '\0';
  // For example, a 200-byte body gives a framing of 205 plus the trailer size, and the area is
  // NUL-padded so that area and framing together come to 1024 bytes.
  if (area.size() + framing < kMinimumFileSize) area.resize(kMinimumFileSize - framing, '\0');

  // The offset stored in the trailer is where the first marker starts, right after the sample
  // area.
  const auto body_offset = static_cast<int32_t>(area.size());
  *image = std::move(area);
  *image += static_cast<char>(scan::kDatabaseMarker);
  *image += IntegerBytes(static_cast<int32_t>(body.size()));
  *image += body;
  *image += static_cast<char>(scan::kDatabaseMarker);
  *image += IntegerBytes(body_offset);
  image->append(64, '\0');
  return true;
}

std::vector<ThreatEntry> ReadThreatImage(std::string_view image, bool* framed) {
  // Entries come out grouped by list, names, then cookies, then registry, and not in file order.
  const scan::ThreatLists lists = scan::ParseThreatImage(image, framed);
  std::vector<ThreatEntry> entries;
  for (const auto* list : {&lists.threat_names, &lists.tracking_cookies, &lists.registry}) {
    for (const ThreatRecord& record : *list) {
      ThreatEntry entry;
      entry.record = record;
      entry.samples = ReadSamples(image, record);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

}  // namespace kst::dbtool
