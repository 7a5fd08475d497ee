#include "scan/web_database.h"

#include "app/no_case.h"
#include "app/paths.h"
#include "platform/files.h"
#include "scan/byte_source.h"
#include "scan/database_body.h"
#include "scan/record_tokens.h"

namespace kst::scan {
namespace {

constexpr uint64_t kWebBodyOffset = 5;

std::vector<WebRecord> ParseImage(ByteSource& source) {
  uint8_t marker = 0;
  int32_t length = 0;
  if (!source.ReadByte(0, &marker) || marker != kDatabaseMarker) return {};
  if (!source.ReadInt32(1, &length) || length < 0) return {};
  // The closing marker must stand right behind the body, inside the file.
  if (!source.ReadByte(kWebBodyOffset + static_cast<uint64_t>(length), &marker) ||
      marker != kDatabaseMarker) {
    return {};
  }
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
        app::EqualNoCase(address.substr(i, kWww.size()), kWww)) {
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

std::vector<WebRecord> ParseWebImage(std::string_view image) {
  MemorySource source(image);
  return ParseImage(source);
}

std::string WebDatabasePath() { return app::InstallPath("kgdownload\\kgwseed.dat"); }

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
  std::lock_guard lock(mutex_);
  records_ = std::move(loaded);
}

int32_t WebDatabase::Lookup(std::string_view address) const {
  const std::string folded = DropWww(address);
  const std::string_view text = folded;
  std::lock_guard lock(mutex_);
  for (const WebRecord& record : records_) {
    // An empty site would be a prefix of every address.
    if (record.site.empty()) continue;
    if (app::EqualNoCase(text.substr(0, record.site.size()), record.site)) return record.type;
  }
  return kWebNotListed;
}

std::vector<WebRecord> WebDatabase::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

}  // namespace kst::scan
