/*
 * Turns the readable definitions source into DefinitionPair values, writes pairs back as source
 * text, and seals or opens the container whose body is alternating signature and name lines.
 * ParseDefinitionsSource feeds BuildDefinitionsImage, which puts `lead` filler pairs ahead of the
 * real ones. ReadDefinitionsImage returns every pair, fillers included, for
 * FormatDefinitionsSource to print. Both ends check each signature and name with ValidLine, since
 * line breaks are all that separate the pairs in the body.
 */
#include "tools/kst-dbtool/definitions_format.h"

#include "qsscan/definitions.h"
#include "qsscan/signature.h"
#include "tools/kst-dbtool/field_checks.h"

namespace kst::dbtool {
namespace {

// True for a non-empty string with no LF, CR or NUL; the explicit length 3 keeps the NUL in the
// searched set, where a plain literal would end at it.
bool ValidLine(std::string_view line) {
  return !line.empty() &&
         line.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

}  // namespace

bool ParseDefinitionsSource(std::string_view text, std::vector<DefinitionPair>* out,
                            std::string* error) {
  out->clear();
  for (const auto& [number, line] : SourceLines(text)) {
    if (line.empty()) continue;
    const std::string where = LinePrefix(number);
    // Splits on the first two spaces: "md5 <32 digits> Trojan X" gives form "md5", the digits, and
    // "Trojan X" as the name. A line with fewer than two spaces fails below.
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) {
      *error = where + "expected 'md5|sig <hex> <virus name>'";
      return false;
    }
    const std::string_view form = line.substr(0, first);
    const std::string_view hex = line.substr(first + 1, second - first - 1);
    DefinitionPair pair;
    pair.name = std::string(Trim(line.substr(second + 1)));
    if (form == "md5") {
      std::string digest;
      // The digest must decode to exactly 16 bytes, so 30 or 34 digits fail here.
      if (!ParseHexBytes(hex, &digest) || digest.size() != 16) {
        *error = where + "an MD5 is 32 hex digits";
        return false;
      }
      std::array<uint8_t, 16> md5;
      std::copy(digest.begin(), digest.end(), md5.begin());
      pair.signature = qsscan::SignatureText(qsscan::SignatureFromContentDigest(md5));
    } else if (form == "sig") {
      // The signature is kept exactly as given; only ValidLine checks it.
      pair.signature = std::string(hex);
    } else {
      *error = where + "unknown form '" + std::string(form) + "'";
      return false;
    }
    if (pair.name.empty()) {
      *error = where + "empty virus name";
      return false;
    }
    if (!ValidLine(pair.signature) || !ValidLine(pair.name)) {
      *error = where + "signature and name must be non-empty lines";
      return false;
    }
    out->push_back(std::move(pair));
  }
  return true;
}

std::string FormatDefinitionsSource(const std::vector<DefinitionPair>& pairs) {
  std::string text;
  // Every pair is written in the "sig" form, so an md5 line comes back as the signature derived
  // from it, and parsing this text again gives the same pairs.
  for (const DefinitionPair& pair : pairs) text += "sig " + pair.signature + " " + pair.name + "\n";
  return text;
}

bool BuildDefinitionsImage(const std::vector<DefinitionPair>& pairs, size_t lead,
                           const qsscan::ScrambleKey& key, std::string* image, std::string* error) {
  std::string body;
  // About 48 bytes per pair is only a size guess for a single reservation; it does not limit line
  // length.
  body.reserve((lead + pairs.size()) * 48);
  const std::string filler = std::string(kFillerSignature) + "\n" + kFillerName + "\n";
  // The filler pairs come before every real pair; main passes kDroppedPairs as the default `lead`,
  // the same count that dump-defs skips.
  for (size_t i = 0; i < lead; ++i) body += filler;
  for (const DefinitionPair& pair : pairs) {
    if (!ValidLine(pair.signature) || !ValidLine(pair.name)) {
      *error = "definition '" + pair.name + "': signature and name must be non-empty lines";
      return false;
    }
    body += pair.signature + "\n" + pair.name + "\n";
  }
  *image = qsscan::SealContainer(body, key);
  return true;
}

bool ReadDefinitionsImage(std::string_view image, std::vector<DefinitionPair>* out) {
  out->clear();
  const auto text = qsscan::OpenContainer(image);
  // False when OpenContainer yields nothing; `out` is then left empty.
  if (!text) return false;
  qsscan::ForEachDefinitionPair(*text, [out](std::string_view signature, std::string_view name) {
    out->push_back({std::string(signature), std::string(name)});
  });
  return true;
}

}  // namespace kst::dbtool
