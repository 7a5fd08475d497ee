/*
 * Reads the website database from a file or memory, checks its framing and turns the body into
 * site and type records in file order. Loading also builds an index from each lower-cased site to
 * its first record, plus a sorted list of the distinct site lengths. Lookup folds the address the
 * same way and tries one prefix per length, so it costs one hash probe per distinct length rather
 * than one comparison per record. The parsed data is swapped in under the mutex in one step.
 */
#include "scan/web_database.h"

#include <algorithm>

#include "core/no_case.h"
#include "core/paths.h"
#include "platform/files.h"
#include "scan/byte_source.h"
#include "scan/database_body.h"
#include "scan/record_tokens.h"

namespace kst::scan {
namespace {

constexpr uint64_t kWebBodyOffset = 5;

std::vector<WebRecord> ParseImage(ByteSource& source, bool* framed = nullptr) {
  uint8_t marker = 0;
  int32_t length = 0;
  // The header is a marker and the body length at offset 0, and the body starts at 5. A length of
  // 100 puts the body at bytes 5 to 104 and the closing marker at 105.
  if (!source.ReadByte(0, &marker) || marker != kDatabaseMarker) return {};
  if (!source.ReadInt32(1, &length) || length < 0) return {};
  // The closing marker must stand right behind the body, inside the file.
  if (!source.ReadByte(kWebBodyOffset + static_cast<uint64_t>(length), &marker) ||
      marker != kDatabaseMarker) {
    return {};
  }
  if (framed) *framed = true;
  return ParseWebBody(ReadDatabaseBody(source, kWebBodyOffset, length));
}

// Every "//www." becomes "//", so a site is written once for both forms.
std::string DropWww(std::string_view address) {
  static constexpr std::string_view kWww = "//www.";
  std::string out;
  out.reserve(address.size());
  size_t i = 0;
  while (i < address.size()) {
    if (address.size() - i >= kWww.size() &&
        core::EqualNoCase(address.substr(i, kWww.size()), kWww)) {
      out += "//";
      i += kWww.size();
    } else {
      out += address[i++];
    }
  }
  return out;
}

}  // namespace

std::vector<WebRecord> ParseWebBody(std::string_view body) {
  std::vector<WebRecord> records;
  ForEachRecord(body, [&records](std::span<const std::string_view> tokens) {
    WebRecord record;
    for (std::string_view token : tokens) {
      // The first token giving a non-empty text becomes the site and the next one giving a type
      // other than -1 the type; later tokens are ignored.
      if (record.site.empty()) {
        record.site = TextField(token);
      } else if (record.type == kWebTypeMissing) {
        record.type = IntegerField(token);
      }
    }
    records.push_back(std::move(record));
  });
  return records;
}

std::vector<WebRecord> ParseWebImage(std::string_view image, bool* framed) {
  if (framed) *framed = false;
  MemorySource source(image);
  return ParseImage(source, framed);
}

std::string WebDatabasePath() { return core::InstallPath("kgdownload\\kgwseed.dat"); }

void WebDatabase::Load() { LoadFrom(WebDatabasePath()); }

void WebDatabase::LoadFrom(std::string_view path) {
  std::vector<WebRecord> loaded;
  if (!path.empty()) {
    auto file = platform::File::Open(path, platform::kGenericRead,
                                     platform::kShareRead | platform::kShareWrite,
                                     platform::Disposition::kOpenExisting);
    if (file) {
      FileSource source(file.get());
      loaded = ParseImage(source);
    }
  }
  std::unordered_map<std::string, size_t, ViewHash, std::equal_to<>> first_by_site;
  std::vector<size_t> lengths;
  for (size_t i = 0; i < loaded.size(); ++i) {
    // An empty site would be a prefix of every address.
    if (loaded[i].site.empty()) continue;
    // emplace keeps the earlier index when a site repeats in any ASCII case, so the first record
    // in file order wins; only new sites add a length.
    if (first_by_site.emplace(platform::LowerAscii(loaded[i].site), i).second)
      lengths.push_back(loaded[i].site.size());
  }
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  std::lock_guard lock(mutex_);
  records_ = std::move(loaded);
  first_by_site_ = std::move(first_by_site);
  site_lengths_ = std::move(lengths);
}

int32_t WebDatabase::Lookup(std::string_view address) const {
  const std::string folded = platform::LowerAscii(DropWww(address));
  const std::string_view text = folded;
  std::lock_guard lock(mutex_);
  // The first record in file order among all sites the address begins with.
  size_t first = records_.size();
  for (size_t length : site_lengths_) {
    // Lengths are sorted ascending, so once one exceeds the address none of the rest can match.
    if (length > text.size()) break;
    const auto hit = first_by_site_.find(text.substr(0, length));
    if (hit != first_by_site_.end() && hit->second < first) first = hit->second;
  }
  return first < records_.size() ? records_[first].type : kWebNotListed;
}

std::vector<WebRecord> WebDatabase::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

}  // namespace kst::scan
