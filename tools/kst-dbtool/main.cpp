// kst-dbtool: builds the detection databases and their head files from
// readable sources, and dumps each back to text. Paths are host paths.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "qsscan/definitions.h"
#include "qsscan/signature.h"
#include "tools/kst-dbtool/definitions_format.h"
#include "tools/kst-dbtool/field_checks.h"
#include "tools/kst-dbtool/head_format.h"
#include "tools/kst-dbtool/threat_format.h"
#include "tools/kst-dbtool/web_format.h"

namespace {

using namespace kst::dbtool;

constexpr char kUsage[] =
    "usage: kst-dbtool <command> ...\n"
    "  build-threat SOURCE OUT        kgseed.dat from its source\n"
    "  dump-threat FILE               kgseed.dat as source text\n"
    "  build-web SOURCE OUT           kgwseed.dat from its source\n"
    "  dump-web FILE                  kgwseed.dat as source text\n"
    "  build-defs SOURCE OUT [--lead N] [--key HEX8]\n"
    "                                 qshn.dat / qshn2.dat (N leading filler pairs,\n"
    "                                 50000 by default)\n"
    "  dump-defs FILE [--all]         the loaded definitions (--all: every pair)\n"
    "  build-head DATABASE OUT --version N [--build N]\n"
    "                                 head file announcing DATABASE\n"
    "  dump-head FILE                 the fields of a head file\n"
    "  build-defs-version N OUT       definitions version file\n"
    "  signature FILE...              the definitions signature of files\n"
    "  help                           this text with the source formats\n";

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

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

int Fail(const std::string& message) {
  std::cerr << "kst-dbtool: " << message << "\n";
  return 1;
}

// Value of "--name VALUE" among the arguments, or `fallback`.
std::string Option(const std::vector<std::string>& args, const std::string& name,
                   const std::string& fallback) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) return args[i + 1];
  }
  return fallback;
}

bool HasFlag(const std::vector<std::string>& args, const std::string& name) {
  for (const std::string& a : args) {
    if (a == name) return true;
  }
  return false;
}

int Build(const std::string& source_path, const std::string& out_path,
          bool (*build)(std::string_view, std::string*, std::string*)) {
  std::string source, image, error;
  if (!ReadFile(source_path, &source)) return Fail("cannot read " + source_path);
  if (!build(source, &image, &error)) return Fail(source_path + ": " + error);
  if (!WriteFile(out_path, image)) return Fail("cannot write " + out_path);
  return 0;
}

bool BuildThreat(std::string_view source, std::string* image, std::string* error) {
  std::vector<ThreatEntry> entries;
  return ParseThreatSource(source, &entries, error) && BuildThreatImage(entries, image, error);
}

bool BuildWeb(std::string_view source, std::string* image, std::string* error) {
  std::vector<kst::scan::WebRecord> records;
  return ParseWebSource(source, &records, error) && BuildWebImage(records, image, error);
}

int BuildDefinitions(const std::vector<std::string>& args) {
  std::string source, image, error;
  if (!ReadFile(args[1], &source)) return Fail("cannot read " + args[1]);
  int32_t lead = 0;
  if (!ParseInt32(Option(args, "--lead", std::to_string(kst::qsscan::kDroppedPairs)), &lead) ||
      lead < 0) {
    return Fail("bad --lead");
  }
  kst::qsscan::ScrambleKey key = kDefaultScrambleKey;
  std::string key_bytes;
  if (const std::string hex = Option(args, "--key", ""); !hex.empty()) {
    if (!ParseHexBytes(hex, &key_bytes) || key_bytes.size() != 4)
      return Fail("--key takes 8 hex digits");
    std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
  }
  std::vector<DefinitionPair> pairs;
  if (!ParseDefinitionsSource(source, &pairs, &error) ||
      !BuildDefinitionsImage(pairs, static_cast<size_t>(lead), key, &image, &error)) {
    return Fail(args[1] + ": " + error);
  }
  if (!WriteFile(args[2], image)) return Fail("cannot write " + args[2]);
  return 0;
}

int DumpDefinitions(const std::vector<std::string>& args) {
  std::string image;
  if (!ReadFile(args[1], &image)) return Fail("cannot read " + args[1]);
  std::vector<DefinitionPair> pairs;
  if (!ReadDefinitionsImage(image, &pairs)) return Fail(args[1] + ": container check failed");
  if (!HasFlag(args, "--all")) {
    const size_t dropped = std::min(pairs.size(), kst::qsscan::kDroppedPairs);
    pairs.erase(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(dropped));
  }
  std::cout << FormatDefinitionsSource(pairs);
  return 0;
}

int BuildHead(const std::vector<std::string>& args) {
  std::string database, text, error;
  if (!ReadFile(args[1], &database)) return Fail("cannot read " + args[1]);
  int32_t version = 0;
  int32_t build = 396;
  if (!ParseInt32(Option(args, "--version", ""), &version)) return Fail("--version is required");
  if (!ParseInt32(Option(args, "--build", "396"), &build)) return Fail("bad --build");
  if (!FormatHead(version, build, static_cast<int64_t>(database.size()), &text, &error)) {
    return Fail(error);
  }
  if (!WriteFile(args[2], text)) return Fail("cannot write " + args[2]);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  const std::string command = args.empty() ? "" : args[0];
  const size_t n = args.size();
  if (command == "build-threat" && n == 3) return Build(args[1], args[2], BuildThreat);
  if (command == "build-web" && n == 3) return Build(args[1], args[2], BuildWeb);
  if (command == "build-defs" && n >= 3) return BuildDefinitions(args);
  if (command == "dump-defs" && n >= 2) return DumpDefinitions(args);
  if (command == "build-head" && n >= 3) return BuildHead(args);
  if (command == "dump-threat" && n == 2) {
    std::string image;
    if (!ReadFile(args[1], &image)) return Fail("cannot read " + args[1]);
    std::cout << FormatThreatSource(ReadThreatImage(image));
    return 0;
  }
  if (command == "dump-web" && n == 2) {
    std::string image;
    if (!ReadFile(args[1], &image)) return Fail("cannot read " + args[1]);
    std::cout << FormatWebSource(kst::scan::ParseWebImage(image));
    return 0;
  }
  if (command == "dump-head" && n == 2) {
    std::string text;
    HeadFields head;
    if (!ReadFile(args[1], &text)) return Fail("cannot read " + args[1]);
    if (!ParseHead(std::string_view(text).substr(0, 1024), &head))
      return Fail(args[1] + ": not a head file");
    std::cout << "version " << head.version << "\nsize-check " << head.size_check << "\nbuild "
              << head.build << "\nsize " << head.size << "\n";
    return 0;
  }
  if (command == "build-defs-version" && n == 3) {
    int32_t version = 0;
    if (!ParseInt32(args[1], &version) || version < 0) return Fail("bad version");
    if (!WriteFile(args[2], std::to_string(version))) return Fail("cannot write " + args[2]);
    return 0;
  }
  if (command == "signature" && n >= 2) {
    for (size_t i = 1; i < n; ++i) {
      std::string content;
      if (!ReadFile(args[i], &content)) return Fail("cannot read " + args[i]);
      if (content.empty() || content.size() > kst::qsscan::kMaxSignedFileSize) {
        return Fail(args[i] + ": empty or too large to have a signature");
      }
      std::cout << kst::qsscan::SignatureText(kst::qsscan::ContentSignature(content)) << "  "
                << args[i] << "\n";
    }
    return 0;
  }
  if (command == "help" || command == "--help" || command == "-h") {
    std::cout << kUsage << kFormats;
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
