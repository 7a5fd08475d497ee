/*
 * Saves scan hits as ';'-joined text lines in a per-mode file under the install path and reads
 * them back. ResultLine writes object, kind, category, threat, action and description;
 * ParseResultText reverses it, taking the last five fields as the entry's so an object containing
 * ';' survives the round trip. AppendResultFile only adds to the file, so DeleteResultFile is what
 * clears a mode's results.
 */
#include "scan/result_file.h"

#include <cstdio>

#include "core/paths.h"
#include "platform/files.h"

namespace kst::scan {
namespace {

constexpr size_t kResultFields = 6;

}  // namespace

std::string ResultFilePath(int mode) {
  switch (mode) {
    case kFullScan:
      return core::InstallPath("ScanResult2.txt");
    case kCustomScan:
      return core::InstallPath("ScanResult3.txt");
    default:
      return core::InstallPath("ScanResult.txt");
  }
}

std::string ResultLine(const ThreatRecord& hit) {
  return hit.name + ";" + hit.kind + ";" + hit.category + ";" + hit.threat + ";" + hit.action +
         ";" + hit.description;
}

bool AppendResultFile(int mode, const HitList& hits) {
  const std::string path = ResultFilePath(mode);
  if (path.empty()) return false;
  // Append mode keeps earlier hits of the same mode; a missing file is created.
  std::FILE* file = platform::OpenStream(path, "a+b");
  if (file == nullptr) return false;
  bool written = true;
  for (const ThreatRecord& hit : hits) {
    const std::string line = ResultLine(hit) + "\r\n";
    // A failed write is remembered, but the remaining lines are still tried.
    written = std::fwrite(line.data(), 1, line.size(), file) == line.size() && written;
  }
  // The file is closed in every case; a failed close also reports false.
  return std::fclose(file) == 0 && written;
}

void DeleteResultFile(int mode) {
  const std::string path = ResultFilePath(mode);
  if (!path.empty()) platform::DeleteFile(path);
}

HitList ParseResultText(std::string_view text) {
  HitList hits;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    // Overlong lines are skipped whole, not cut.
    if (line.size() > kResultLineLimit) continue;
    std::vector<std::string_view> fields;
    size_t from = 0;
    for (size_t semi; (semi = line.find(';', from)) != std::string_view::npos; from = semi + 1) {
      fields.push_back(line.substr(from, semi - from));
    }
    fields.push_back(line.substr(from));
    if (fields.size() < kResultFields) continue;
    // The last five fields are the entry's; what stands before them is the object.
    const size_t object_fields = fields.size() - (kResultFields - 1);
    ThreatRecord hit;
    // For a;b;K;C;T;A;D there are seven fields and object_fields is 2, so the name spans from a to
    // b as "a;b", copied from the original text.
    const std::string_view last_object_field = fields[object_fields - 1];
    hit.name.assign(fields[0].data(),
                    static_cast<size_t>(last_object_field.data() + last_object_field.size() -
                                        fields[0].data()));
    hit.kind = fields[object_fields];
    hit.category = fields[object_fields + 1];
    hit.threat = fields[object_fields + 2];
    hit.action = fields[object_fields + 3];
    hit.description = fields[object_fields + 4];
    hits.push_back(std::move(hit));
  }
  return hits;
}

std::string ReadResultText(int mode) {
  const std::string path = ResultFilePath(mode);
  std::FILE* file = path.empty() ? nullptr : platform::OpenStream(path, "rb");
  // A missing or unopenable file reads as empty text, which parses to no hits.
  if (file == nullptr) return {};
  std::string text;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

HitList ReadResultFile(int mode) { return ParseResultText(ReadResultText(mode)); }

}  // namespace kst::scan
