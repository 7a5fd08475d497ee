/*
 * Builds a whole update folder from three source files in one pass. Publish reads threats.txt,
 * websites.txt and definitions.txt from the source folder, builds the threat, website and
 * definitions images, and formats a head for each of the first two. Only then does it hand
 * everything to a Writer, so a source or head error writes nothing. Writer puts each file under
 * the out folder and records it in `written`. The writes run in a fixed order and stop at the
 * first failure, leaving earlier files in place.
 */
#include "tools/kst-dbtool/publish.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/kst-dbtool/definitions_format.h"
#include "tools/kst-dbtool/head_format.h"
#include "tools/kst-dbtool/threat_format.h"
#include "tools/kst-dbtool/web_format.h"
#include "tools/common/output_file.h"

namespace kst::dbtool {
namespace {

namespace fs = std::filesystem;

// Reads the named file from the source folder whole, with no size cap; a file that cannot be
// opened gives "cannot read <path>".
bool ReadSource(const PublishOptions& options, const char* name, std::string* text,
                std::string* error) {
  const fs::path path = fs::path(options.source_folder) / name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path.string();
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

class Writer {
 public:
  Writer(const PublishOptions& options, std::vector<PublishedFile>* written, std::string* error)
      : root_(options.out_folder), written_(written), error_(error) {}

  // Makes the parent folders, writes the file, and lists it only after the write succeeds; a
  // failed write leaves its message in the error string shared with Publish.
  bool Put(const std::string& relative, const std::string& bytes, std::string note) {
    const fs::path target = root_ / relative;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (!tools::WriteOutputFile(target.string(), bytes, error_)) return false;
    written_->push_back({relative, bytes.size(), std::move(note)});
    return true;
  }

 private:
  fs::path root_;
  std::vector<PublishedFile>* written_;
  std::string* error_;
};

// The head announces the image just built, by its byte size.
bool Head(const std::string& database, int32_t version, int32_t build, std::string* text,
          std::string* error) {
  return FormatHead(version, build, static_cast<int64_t>(database.size()), text, error);
}

}  // namespace

bool Publish(const PublishOptions& options, std::vector<PublishedFile>* written,
             std::string* error) {
  std::string threat_source, web_source, definitions_source;
  if (!ReadSource(options, "threats.txt", &threat_source, error) ||
      !ReadSource(options, "websites.txt", &web_source, error) ||
      !ReadSource(options, "definitions.txt", &definitions_source, error)) {
    return false;
  }
  std::vector<ThreatEntry> threats;
  std::vector<scan::WebRecord> sites;
  std::vector<DefinitionPair> definitions;
  std::string threat_image, web_image, definitions_image, threat_head, web_head;
  if (!ParseThreatSource(threat_source, &threats, error) ||
      !BuildThreatImage(threats, &threat_image, error)) {
    *error = "threats.txt: " + *error;
    return false;
  }
  if (!ParseWebSource(web_source, &sites, error) || !BuildWebImage(sites, &web_image, error)) {
    *error = "websites.txt: " + *error;
    return false;
  }
  if (!ParseDefinitionsSource(definitions_source, &definitions, error) ||
      !BuildDefinitionsImage(definitions, options.lead, kDefaultScrambleKey, &definitions_image,
                             error)) {
    *error = "definitions.txt: " + *error;
    return false;
  }
  // Only the sign is checked; the version file is written as plain digits, with no width limit.
  if (options.definitions_version < 0) {
    *error = "the definitions version may not be negative";
    return false;
  }
  // Head errors come from FormatHead's range check on version and build and carry no file prefix.
  if (!Head(threat_image, options.threat_version, options.build, &threat_head, error) ||
      !Head(web_image, options.web_version, options.build, &web_head, error)) {
    return false;
  }

  Writer w(options, written, error);
  const std::string v = std::to_string(options.threat_version);
  const std::string wv = std::to_string(options.web_version);
  const std::string dv = std::to_string(options.definitions_version);
  const std::string entries = std::to_string(definitions.size());
  // Databases are written before their heads, and the definitions before their version file; &&
  // stops at the first failed write. The same definitions image goes to both qshn.dat and
  // qshn2.dat.
  return w.Put(
             "update/kgseed.dat", threat_image,
             "threat database version " + v + ", " + std::to_string(threats.size()) + " entries") &&
         w.Put("update/kgwseed.dat", web_image,
               "website database version " + wv + ", " + std::to_string(sites.size()) + " sites") &&
         w.Put("update/kghead.dat", threat_head, "head of the threat database") &&
         w.Put("update/kgwhead.dat", web_head, "head of the website database") &&
         w.Put("defs/qs_scan/qshn.dat", definitions_image,
               "virus definitions, " + entries + " signatures") &&
         w.Put("defs/qs_scan/qshn2.dat", definitions_image,
               "virus definitions, " + entries + " signatures") &&
         w.Put("defs/qs_scan/qshnh.dat", dv, "definitions version " + dv);
}

}  // namespace kst::dbtool
