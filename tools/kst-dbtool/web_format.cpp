/*
 * Converts web site records between the "<type> <site>" text form and the database image, in both
 * directions. ParseWebSource splits each nonblank source line at its first space or tab and checks
 * the fields as it goes, so a bad line is reported by number. FormatWebSource writes the records
 * back in the same form. BuildWebImage checks each record again, joins them into ';'-separated
 * lines, ciphers that body, frames it with the marker byte and its length, and pads the end.
 */
#include "tools/kst-dbtool/web_format.h"

#include "scan/database_body.h"
#include "tools/kst-dbtool/field_checks.h"

namespace kst::dbtool {
namespace {

// Bytes after the closing marker; the reader does not look at them.
constexpr size_t kWebTrailerPadding = 64;

}  // namespace

bool ParseWebSource(std::string_view text, std::vector<scan::WebRecord>* out, std::string* error) {
  out->clear();
  for (const auto& [number, line] : SourceLines(text)) {
    if (line.empty()) continue;
    const size_t space = line.find_first_of(" \t");
    scan::WebRecord record;
    const std::string_view type = line.substr(0, space);
    // A line with no space or tab fails here, and so does a type that is neither "-" nor an
    // integer.
    if (space == std::string_view::npos || (type != "-" && !ParseInt32(type, &record.type))) {
      *error = LinePrefix(number) + "expected '<type> <site>'";
      return false;
    }
    // Everything after the first space or tab, trimmed, is the site.
    record.site = std::string(Trim(line.substr(space)));
    // Checked here, where the line is known, rather than when the image is built.
    std::string problem = TextFieldProblem(record.site);
    // A "-" line leaves record.type as the record sets it by default, so only a type that was
    // actually written is checked.
    if (problem.empty() && type != "-") problem = IntegerFieldProblem(record.type);
    if (!problem.empty()) {
      *error = LinePrefix(number) + problem;
      return false;
    }
    out->push_back(std::move(record));
  }
  return true;
}

std::string FormatWebSource(const std::vector<scan::WebRecord>& records) {
  std::string text;
  for (const scan::WebRecord& record : records) {
    // kWebTypeMissing is written as "-", the form ParseWebSource takes without reading a number.
    text += record.type == scan::kWebTypeMissing ? std::string("-") : std::to_string(record.type);
    text += ' ';
    text += record.site;
    text += '\n';
  }
  return text;
}

bool BuildWebImage(const std::vector<scan::WebRecord>& records, std::string* image,
                   std::string* error) {
  std::string body;
  for (size_t i = 0; i < records.size(); ++i) {
    const scan::WebRecord& record = records[i];
    // The position is counted from 1, so the third record's errors begin "site 3 (<site>): ".
    const std::string where = "site " + std::to_string(i + 1) + " (" + record.site + "): ";
    if (std::string problem = TextFieldProblem(record.site); !problem.empty()) {
      *error = where + problem;
      return false;
    }
    body += record.site + ";";
    // A record without a type gets no integer field, so its line is just "site;\n".
    if (record.type != scan::kWebTypeMissing) {
      if (std::string problem = IntegerFieldProblem(record.type); !problem.empty()) {
        *error = where + problem;
        return false;
      }
      body += IntegerBytes(record.type) + ";";
    }
    body += '\n';
  }
  // Only the body is ciphered, and the length written after the leading marker is the body's size
  // once the cipher has run.
  scan::ApplyDatabaseCipher(&body);
  *image = static_cast<char>(scan::kDatabaseMarker);
  *image += IntegerBytes(static_cast<int32_t>(body.size()));
  *image += body;
  *image += static_cast<char>(scan::kDatabaseMarker);
  image->append(kWebTrailerPadding, '\0');
  return true;
}

}  // namespace kst::dbtool
