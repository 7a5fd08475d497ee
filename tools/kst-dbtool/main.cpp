// kst-dbtool: builds the detection databases and their head files from
// readable sources, and dumps each back to text. Paths are host paths.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "qsscan/definitions.h"
#include "qsscan/signature.h"
#include "scan/threat_database.h"
#include "scan/web_database.h"
#include "tools/common/guarded_main.h"
#include "tools/common/output_file.h"
#include "tools/common/tool_command_line.h"
#include "tools/kst-dbtool/definitions_format.h"
#include "tools/kst-dbtool/field_checks.h"
#include "tools/kst-dbtool/head_format.h"
#include "tools/kst-dbtool/publish.h"
#include "tools/kst-dbtool/threat_format.h"
#include "tools/kst-dbtool/web_format.h"
#include "update/head_file.h"

namespace {

using namespace kst::dbtool;

// The command list printed by the help; each line has a branch in Run, whose argument counts
// follow these synopses.
constexpr char kCommands[] =
    "Commands (paths are host paths):\n"
    "  build-threat SOURCE OUT        kgseed.dat from its source\n"
    "  dump-threat FILE               kgseed.dat as source text\n"
    "  build-web SOURCE OUT           kgwseed.dat from its source\n"
    "  dump-web FILE                  kgwseed.dat as source text\n"
    "  build-defs SOURCE OUT [--lead N] [--key HEX8]\n"
    "                                 qshn.dat / qshn2.dat (N leading filler pairs,\n"
    "                                 50000 by default)\n"
    "  dump-defs FILE [--all]         the loaded definitions (--all: every pair)\n"
    "  build-head DATABASE OUT --db-version N [--build N]\n"
    "                                 head file announcing DATABASE\n"
    "  dump-head FILE                 the fields of a head file\n"
    "  build-defs-version N OUT       definitions version file\n"
    "  signature FILE...              the definitions signature of files\n"
    "  publish SOURCE_DIR OUT_DIR [--db-version N] [--threat-version N]\n"
    "          [--web-version N] [--defs-version N] [--build N] [--lead N]\n"
    "                                 an update folder for any web server: OUT_DIR/update/\n"
    "                                 (databases, head files) and OUT_DIR/defs/qs_scan/\n"
    "                                 (definitions, version file) from the three sources\n"
    "                                 threats.txt, websites.txt, definitions.txt\n";

// What a vendor needs to write sources; the files in data/db are examples.
constexpr char kFormats[] =
    "\n"
    "Sources are UTF-8 text; a line starting with '#' is a comment.\n"
    "\n"
    "Threat source (build-threat): entries of 'key: value' lines, separated by\n"
    "blank lines.\n"
    "  name         file, folder or process name; cookie domain; or registry line\n"
    "               [HKEY_LOCAL_MACHINE|HKEY_CURRENT_USER\\subkey]\"value\"=\"data\"\n"
    "               (its ']' at index 20 or later, else it never matches)\n"
    "  kind         label; registry entries carry KeyReg\n"
    "  type         name, cookie, registry, or an integer\n"
    "  category, threat, action, description   texts shown with a hit\n"
    "  reserved     integer, 0 when left out\n"
    "  sample       hex of a known file's first bytes (spaces allowed), once per\n"
    "               sample; 'empty' for an empty slot. With samples, only files\n"
    "               that begin with one of them match.\n"
    "  Texts may not be empty or hold ';'. An integer may not be -1 or have a\n"
    "  byte 0x3B or 0x0A (in little-endian order).\n"
    "\n"
    "Website source (build-web): one '<type> <site>' per line. Type 1 fraudulent,\n"
    "2 insecure, 3 dangerous, 4 maybe insecure, '-' for none. The site is the\n"
    "start of an address without 'www.' after '//' (http://example.com); an\n"
    "address matches when it begins with it, case ignored.\n"
    "\n"
    "Definitions source (build-defs): one definition per line,\n"
    "  md5 <32 hex digits> <virus name>   MD5 of the infected file's content\n"
    "  sig <signature> <virus name>       the signature as 'signature' prints it\n"
    "The name is the rest of the line and may not be empty.\n";

// The help body is the command list followed by the source formats.
const std::string kBody = std::string(kCommands) + kFormats;
const kst::tools::ToolHelp kHelp = {
    .name = "kst-dbtool",
    .synopsis = "COMMAND ARGUMENT...",
    .purpose = "Builds the detection databases and their head files, and dumps them as text.",
    .body = kBody,
    .uses_prefix = false,
};

// Sources and databases are read whole; a folder is neither.
constexpr uintmax_t kMaxInputBytes = 256u << 20;
// More leading pairs than anyone needs; the default is 50,000.
constexpr int32_t kMaxLead = 1'000'000;
// What the head file's fixed-width fields hold.
constexpr int32_t kMaxHeadVersion = 999'999;
// Matches FormatHead's three-digit build field, as kMaxHeadVersion matches its six-digit version
// field.
constexpr int32_t kMaxHeadBuild = 999;

// Set by every failing ReadFile and read by FailRead, so FailRead must come right after the
// ReadFile that failed, before another read replaces the message.
std::string read_error;  // why the last ReadFile failed

// Reads a whole file in binary. A path whose status cannot be read fails with that error, and a
// folder is refused by name. A regular file over kMaxInputBytes is refused before any byte is
// read; the size check applies only to regular files.
bool ReadFile(const std::string& path, std::string* out) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) {
    read_error = path + ": " + ec.message();
    return false;
  }
  if (std::filesystem::is_directory(status)) {
    read_error = path + " is a folder, not a file";
    return false;
  }
  if (std::filesystem::is_regular_file(status) &&
      std::filesystem::file_size(path, ec) > kMaxInputBytes) {
    read_error = path + " is larger than any database";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // The copy runs only on an opened stream; a failure to open or a bad read then goes to
  // read_error.
  if (in) s << in.rdbuf();
  if (!in || in.bad()) {
    read_error = "cannot read " + path;
    return false;
  }
  *out = s.str();
  return true;
}

int Fail(const std::string& message) { return kst::tools::Fail(message); }

int FailRead() { return Fail(read_error); }

int WriteFile(const std::string& path, const std::string& bytes) {
  std::string error;
  // 0 on success, else whatever Fail returns for the write's message.
  return kst::tools::WriteOutputFile(path, bytes, &error) ? 0 : Fail(error);
}

// A whole decimal number from `low` to `high`.
bool ParseInRange(const std::string& text, int32_t low, int32_t high, int32_t* out) {
  return ParseInt32(text, out) && *out >= low && *out <= high;
}

// For example "--build takes a whole number from 0 to 999", used for both non-numeric and
// out-of-range values.
std::string RangeText(const std::string& what, int32_t low, int32_t high) {
  return what + " takes a whole number from " + std::to_string(low) + " to " +
         std::to_string(high);
}

// Value of "--name VALUE" among the arguments, or `fallback`.
std::string Option(const std::vector<std::string>& args, const std::string& name,
                   const std::string& fallback) {
  // Stops one short of the end, so a trailing name with no value is ignored and the fallback is
  // used. The first occurrence wins, and the value may be any token.
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return fallback;
}

bool HasFlag(const std::vector<std::string>& args, const std::string& name) {
  // Looks at every argument, positional ones included.
  for (const std::string& a : args) {
    if (a == name) return true;
  }
  return false;
}

// What a build wrote, for the person who ran it.
void ReportBuilt(const std::string& path, size_t entries, size_t size) {
  std::cout << "built " << path << ": " << entries << " entries, " << size << " bytes\n";
}

// Shared by build-threat and build-web: read the source, build the image through `build`, and
// write it. The entry count it then reports comes from `count` reading the written image back, not
// from the source.
int Build(const std::string& source_path, const std::string& out_path,
          bool (*build)(std::string_view, std::string*, std::string*),
          size_t (*count)(std::string_view image)) {
  std::string source, image, error;
  if (!ReadFile(source_path, &source)) return FailRead();
  if (!build(source, &image, &error)) return Fail(source_path + ": " + error);
  // A failed write returns its code before anything is reported.
  if (const int code = WriteFile(out_path, image); code != 0) return code;
  ReportBuilt(out_path, count(image), image.size());
  return 0;
}

// Counts by parsing the image again, so the number is what a reader of the file sees.
size_t CountThreat(std::string_view image) { return ReadThreatImage(image).size(); }
size_t CountWeb(std::string_view image) { return kst::scan::ParseWebImage(image).size(); }

bool BuildThreat(std::string_view source, std::string* image, std::string* error) {
  std::vector<ThreatEntry> entries;
  return ParseThreatSource(source, &entries, error) && BuildThreatImage(entries, image, error);
}

bool BuildWeb(std::string_view source, std::string* image, std::string* error) {
  std::vector<kst::scan::WebRecord> records;
  return ParseWebSource(source, &records, error) && BuildWebImage(records, image, error);
}

// args[1] is the source and args[2] the output; --lead defaults to kDroppedPairs and --key to
// kDefaultScrambleKey.
int BuildDefinitions(const std::vector<std::string>& args) {
  std::string source, image, error;
  if (!ReadFile(args[1], &source)) return FailRead();
  int32_t lead = 0;
  // The default is turned into text so that an explicit value and the fallback pass through the
  // same range check.
  if (!ParseInRange(Option(args, "--lead", std::to_string(kst::qsscan::kDroppedPairs)), 0,
                    kMaxLead, &lead)) {
    return Fail(RangeText("--lead", 0, kMaxLead));
  }
  kst::qsscan::ScrambleKey key = kDefaultScrambleKey;
  std::string key_bytes;
  if (const std::string hex = Option(args, "--key", ""); !hex.empty()) {
    // Takes hex digits that decode to exactly 4 bytes, blanks allowed: "--key 0a0b0c0d" gives the
    // bytes 0A 0B 0C 0D.
    if (!ParseHexBytes(hex, &key_bytes) || key_bytes.size() != 4)
      return Fail("--key takes 8 hex digits");
    std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
  }
  std::vector<DefinitionPair> pairs;
  if (!ParseDefinitionsSource(source, &pairs, &error) ||
      !BuildDefinitionsImage(pairs, static_cast<size_t>(lead), key, &image, &error)) {
    return Fail(args[1] + ": " + error);
  }
  if (const int code = WriteFile(args[2], image); code != 0) return code;
  // The reported count covers the real pairs only, not the filler.
  ReportBuilt(args[2], pairs.size(), image.size());
  return 0;
}

int DumpDefinitions(const std::vector<std::string>& args) {
  std::string image;
  if (!ReadFile(args[1], &image)) return FailRead();
  std::vector<DefinitionPair> pairs;
  if (!ReadDefinitionsImage(image, &pairs)) {
    return Fail(args[1] + " is not a definitions file (qshn.dat): its container check fails");
  }
  // Without --all the first kDroppedPairs pairs are removed, clamped to the number read so that a
  // short image does not run past its end.
  if (!HasFlag(args, "--all")) {
    const size_t dropped = std::min(pairs.size(), kst::qsscan::kDroppedPairs);
    pairs.erase(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(dropped));
  }
  // Printed through FormatDefinitionsSource, so every pair appears in the sig form.
  std::cout << FormatDefinitionsSource(pairs);
  return 0;
}

int BuildHead(const std::vector<std::string>& args) {
  std::string database, text, error;
  if (!ReadFile(args[1], &database)) return FailRead();
  int32_t version = 0;
  // 396 is also the --build fallback below.
  int32_t build = 396;
  const std::string version_text = Option(args, "--db-version", "");
  // The version has no default, and an empty value counts as missing.
  if (version_text.empty()) return Fail("--db-version is required");
  if (!ParseInRange(version_text, 0, kMaxHeadVersion, &version)) {
    return Fail(RangeText("--db-version", 0, kMaxHeadVersion));
  }
  if (!ParseInRange(Option(args, "--build", "396"), 0, kMaxHeadBuild, &build)) {
    return Fail(RangeText("--build", 0, kMaxHeadBuild));
  }
  // The size announced is the byte count of the database file just read.
  if (!FormatHead(version, build, static_cast<int64_t>(database.size()), &text, &error)) {
    return Fail(args[1] + ": " + error);
  }
  if (const int code = WriteFile(args[2], text); code != 0) return code;
  std::cout << "built " << args[2] << ": version " << version << ", build " << build << ", for "
            << database.size() << " bytes\n";
  return 0;
}

int Publish(const std::vector<std::string>& args) {
  PublishOptions options;
  options.source_folder = args[1];
  options.out_folder = args[2];
  int32_t version = 1;
  int32_t lead = 0;
  std::string bad;
  // Checks one option against 0..high with the given fallback. Only the first failure's message is
  // kept in `bad`, so the report names the first bad option.
  const auto number = [&](const char* name, int32_t fallback, int32_t high, int32_t* out) {
    if (ParseInRange(Option(args, name, std::to_string(fallback)), 0, high, out)) return true;
    if (bad.empty()) bad = RangeText(name, 0, high);
    return false;
  };
  // Order matters: --db-version is read first, and its value is the fallback for the three
  // per-database versions, so "--db-version 7" alone sets all three to 7. Build and lead fall back
  // to the PublishOptions defaults.
  if (!number("--db-version", 1, kMaxHeadVersion, &version) ||
      !number("--threat-version", version, kMaxHeadVersion, &options.threat_version) ||
      !number("--web-version", version, kMaxHeadVersion, &options.web_version) ||
      !number("--defs-version", version, kMaxHeadVersion, &options.definitions_version) ||
      !number("--build", options.build, kMaxHeadBuild, &options.build) ||
      !number("--lead", static_cast<int32_t>(options.lead), kMaxLead, &lead)) {
    return Fail(bad);
  }
  options.lead = static_cast<size_t>(lead);
  std::vector<PublishedFile> written;
  std::string error;
  // Files written before a failure are still listed below, so the output shows how far publishing
  // got.
  const bool ok = kst::dbtool::Publish(options, &written, &error);
  for (const PublishedFile& file : written) {
    std::cout << file.path << "  " << file.size << " bytes  " << file.note << "\n";
  }
  return ok ? 0 : Fail(error);
}

// Dispatches on the first argument. Commands that take options need a minimum argument count and
// the rest an exact one; any other count falls through to the usage error at the end.
int Run(const std::vector<std::string>& args) {
  const std::string command = args.empty() ? "" : args[0];
  const size_t n = args.size();
  if (command == "build-threat" && n == 3) return Build(args[1], args[2], BuildThreat, CountThreat);
  if (command == "build-web" && n == 3) return Build(args[1], args[2], BuildWeb, CountWeb);
  if (command == "build-defs" && n >= 3) return BuildDefinitions(args);
  if (command == "dump-defs" && n >= 2) return DumpDefinitions(args);
  if (command == "build-head" && n >= 3) return BuildHead(args);
  if (command == "publish" && n >= 3) return Publish(args);
  if (command == "dump-threat" && n == 2) {
    std::string image;
    if (!ReadFile(args[1], &image)) return FailRead();
    bool framed = false;
    // `framed` tells whether the image had the database framing; without it the command fails
    // instead of printing entries.
    const std::vector<ThreatEntry> entries = ReadThreatImage(image, &framed);
    if (!framed) return Fail(args[1] + ": not a threat database");
    std::cout << FormatThreatSource(entries);
    return 0;
  }
  if (command == "dump-web" && n == 2) {
    std::string image;
    if (!ReadFile(args[1], &image)) return FailRead();
    bool framed = false;
    const std::vector<kst::scan::WebRecord> records = kst::scan::ParseWebImage(image, &framed);
    if (!framed) return Fail(args[1] + ": not a website database");
    std::cout << FormatWebSource(records);
    return 0;
  }
  if (command == "dump-head" && n == 2) {
    std::string text;
    kst::update::HeadInfo head;
    if (!ReadFile(args[1], &text)) return FailRead();
    if (!kst::update::ParseHeadText(text, &head)) return Fail(args[1] + " is not a head file");
    std::cout << "version " << head.version << "\nsize-check " << head.size_check << "\nbuild "
              << head.build << "\nsize " << head.size << "\n";
    return 0;
  }
  if (command == "build-defs-version" && n == 3) {
    int32_t version = 0;
    // The version file has no fixed width, so any non-negative int32 is accepted; it is written as
    // plain digits with no newline.
    if (!ParseInRange(args[1], 0, INT32_MAX, &version)) {
      return Fail(RangeText("the version", 0, INT32_MAX));
    }
    return WriteFile(args[2], std::to_string(version));
  }
  if (command == "signature" && n >= 2) {
    // Each file gets its own line. The first unreadable, empty or oversize file ends the command,
    // after the lines already printed.
    for (size_t i = 1; i < n; ++i) {
      std::string content;
      if (!ReadFile(args[i], &content)) return FailRead();
      if (content.empty() || content.size() > kst::qsscan::kMaxSignedFileSize) {
        return Fail(args[i] + ": empty or too large to have a signature");
      }
      std::cout << kst::qsscan::SignatureText(kst::qsscan::ContentSignature(content)) << "  "
                << args[i] << "\n";
    }
    return 0;
  }
  if (command.empty()) return kst::tools::UsageError("a command is needed");
  return kst::tools::UsageError("unknown command " + command + " or wrong number of arguments");
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  // When StartTool returns a value, the tool ends with it and Run is not called.
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  return Run(args);
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-dbtool", ToolMain, argc, argv);
}
