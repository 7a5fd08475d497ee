/*
 * Tests kst-dbtool's readers and writers for the threat, website, definitions and head files. Each
 * format is built into an image, read back through the engine's own parsers, turned into source
 * text and parsed again, so tool and engine must agree byte for byte. The source parsers are also
 * checked to refuse values a record cannot carry and to name the offending line. A last test runs
 * the tool binary over the sample sources and checks its exit codes and its one-line messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <tuple>

#include "qsscan/definitions.h"
#include "scan/threat_database.h"
#include "tests/qsscan/test_files.h"
#include "tests/support/temp_prefix.h"
#include "tools/kst-dbtool/definitions_format.h"
#include "tools/kst-dbtool/head_format.h"
#include "tools/kst-dbtool/threat_format.h"
#include "tools/kst-dbtool/web_format.h"
#include "update/head_file.h"

namespace kst::dbtool {
namespace {

// Fills every text field, so a case differs from the others only in the field it changes.
ThreatEntry Entry(std::string name, std::vector<std::string> samples = {}, int32_t type = 0) {
  ThreatEntry e;
  e.record.name = std::move(name);
  e.record.kind = "Spyware";
  e.record.category = "Spyware";
  e.record.threat = "High";
  e.record.action = "Remove";
  e.record.description = "Test entry";
  e.record.entry_type = type;
  e.record.reserved = 0;
  e.samples = std::move(samples);
  return e;
}

TEST(ThreatFormatTest, RoundTripPlacesBlocksAtOffsetsTheRecordsCanCarry) {
  // Block sizes chosen so that the natural offsets would be 10 (0x0A) and
  // 59 (0x3B), which a record cannot hold.
  const std::vector<ThreatEntry> entries = {
      Entry("a.exe", {"ab"}),
      Entry("b.exe", {std::string(40, 'b')}),
      Entry("c.exe", {"", "MZc", std::string(1, '\0')}),
      Entry("plain.exe"),
      Entry("ads.example.com", {}, 1),
      Entry(R"([HKEY_CURRENT_USER\Software\Spy]"Run"="spy.exe")", {}, 2)};
  std::string image, error;
  ASSERT_TRUE(BuildThreatImage(entries, &image, &error)) << error;
  EXPECT_GE(image.size(), 1024u);

  const scan::ThreatLists lists = scan::ParseThreatImage(image);
  // The cookie entry (type 1) and the registry entry (type 2) are not among threat_names, so four
  // of the six remain.
  ASSERT_EQ(lists.threat_names.size(), 4u);
  EXPECT_EQ(lists.threat_names[0].sample_offset, 0);
  // Each block moves one byte past the offset a record cannot hold: 10 is a line feed and 59 is
  // ';' in ASCII, the separators of a record line.
  EXPECT_EQ(lists.threat_names[1].sample_offset, 11);
  EXPECT_EQ(lists.threat_names[2].sample_offset, 60);
  // c.exe keeps all three samples, the empty one and the single NUL byte included.
  EXPECT_EQ(lists.threat_names[2].sample_count, 3);
  EXPECT_EQ(lists.threat_names[3].sample_count, 0);

  // Reading the image back returns all six entries in order, with their samples byte for byte.
  const std::vector<ThreatEntry> read = ReadThreatImage(image);
  ASSERT_EQ(read.size(), entries.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].record.name, entries[i].record.name);
    EXPECT_EQ(read[i].samples, entries[i].samples) << entries[i].record.name;
  }
  // Source text and back builds the same file.
  std::vector<ThreatEntry> reparsed;
  ASSERT_TRUE(ParseThreatSource(FormatThreatSource(read), &reparsed, &error)) << error;
  std::string rebuilt;
  ASSERT_TRUE(BuildThreatImage(reparsed, &rebuilt, &error)) << error;
  // Building is deterministic: the image rebuilt from formatted and reparsed source equals the
  // first image.
  EXPECT_EQ(rebuilt, image);
}

TEST(ThreatFormatTest, RejectsFieldsTheFormatCannotCarry) {
  struct Case {
    const char* what;
    ThreatEntry entry;
  };
  ThreatEntry semicolon = Entry("a;b.exe");
  ThreatEntry empty_kind = Entry("a.exe");
  empty_kind.record.kind.clear();
  // Ten samples would put a count of 10, a line feed byte, into the record.
  ThreatEntry ten_samples = Entry("a.exe", std::vector<std::string>(10, "x"));
  ThreatEntry type_minus_one = Entry("a.exe", {}, -1);
  ThreatEntry reserved_59 = Entry("a.exe");
  reserved_59.record.reserved = 59;
  ThreatEntry line_feed = Entry("a\n.exe");
  const Case cases[] = {
      {"';' in a text", semicolon},   {"empty text", empty_kind},
      {"ten samples", ten_samples},   {"type -1", type_minus_one},
      {"reserved 0x3B", reserved_59}, {"line feed in a text", line_feed},
  };
  for (const Case& c : cases) {
    std::string image, error;
    EXPECT_FALSE(BuildThreatImage({c.entry}, &image, &error)) << c.what;
    // A refusal must also say why.
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(ThreatFormatTest, SourceErrorsNameTheLine) {
  std::vector<ThreatEntry> entries;
  std::string error;
  // An unknown key is refused and the message names its line.
  EXPECT_FALSE(ParseThreatSource("name: a.exe\ncolour: red\n", &entries, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  // A sample that is not hex text is refused.
  EXPECT_FALSE(ParseThreatSource("name: a.exe\nsample: 4g\n", &entries, &error));
  EXPECT_FALSE(ParseThreatSource("just words\n", &entries, &error));
}

TEST(WebFormatTest, RoundTrip) {
  const std::vector<scan::WebRecord> records = {
      {"http://fraud.example", 1}, {"http://notype.example", -1}, {"http://x.example/p", 4}};
  std::string image, error;
  ASSERT_TRUE(BuildWebImage(records, &image, &error)) << error;
  EXPECT_EQ(scan::ParseWebImage(image), records);
  std::vector<scan::WebRecord> reparsed;
  ASSERT_TRUE(ParseWebSource(FormatWebSource(records), &reparsed, &error)) << error;
  EXPECT_EQ(reparsed, records);
  // A ';' inside the site text and the type 10, a line feed byte, are both refused.
  EXPECT_FALSE(BuildWebImage({{"http://a;b", 1}}, &image, &error));
  EXPECT_FALSE(BuildWebImage({{"http://a", 10}}, &image, &error));
}

TEST(DefinitionsFormatTest, LeadingPairsAreDroppedAndTheRestFound) {
  std::vector<DefinitionPair> pairs;
  std::string error;
  ASSERT_TRUE(
      ParseDefinitionsSource("# test\nmd5 44d88612fea8a8f36de82e1278abb02f EICAR-Test-File\n"
                             "sig 0123456789abcdef0123456789abcdef Lower Case Name\n",
                             &pairs, &error))
      << error;
  ASSERT_EQ(pairs.size(), 2u);
  // The stored signature is the value kEicarSignature holds, not the md5 text as written.
  EXPECT_EQ(pairs[0].signature, qsscan::testing::kEicarSignature);
  EXPECT_EQ(pairs[1].name, "Lower Case Name");

  std::string image;
  ASSERT_TRUE(
      BuildDefinitionsImage(pairs, qsscan::kDroppedPairs, kDefaultScrambleKey, &image, &error));
  std::vector<DefinitionPair> all;
  ASSERT_TRUE(ReadDefinitionsImage(image, &all));
  // The image carries kDroppedPairs lead pairs before the two from the source.
  EXPECT_EQ(all.size(), qsscan::kDroppedPairs + 2);

  qsscan::Definitions definitions;
  definitions.Parse(*qsscan::OpenContainer(image));
  // The engine's Definitions skips the lead pairs and keeps only the two real ones.
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_EQ(definitions.Find(*qsscan::ParseSignature(qsscan::testing::kEicarSignature)),
            "EICAR-Test-File");

  // Refused: a hash that is too short, the unknown keyword crc, and a sig line with no name.
  EXPECT_FALSE(ParseDefinitionsSource("md5 1234 Short\n", &pairs, &error));
  EXPECT_FALSE(ParseDefinitionsSource("crc 0123456789abcdef0123456789abcdef X\n", &pairs, &error));
  EXPECT_FALSE(ParseDefinitionsSource("sig 0123456789abcdef0123456789abcdef \n", &pairs, &error));
}

// Every source refuses what its image cannot carry at the line that says it,
// so a long source can be mended without counting entries.
TEST(SourceFormatTest, ValuesTheRecordsCannotCarryAreRefusedWithTheirLine) {
  // Each lambda wraps a parser in the same signature so one table can mix all three formats.
  const auto threat = [](std::string_view text, std::string* error) {
    std::vector<ThreatEntry> entries;
    return ParseThreatSource(text, &entries, error);
  };
  const auto web = [](std::string_view text, std::string* error) {
    std::vector<scan::WebRecord> records;
    return ParseWebSource(text, &records, error);
  };
  const auto definitions = [](std::string_view text, std::string* error) {
    std::vector<DefinitionPair> pairs;
    return ParseDefinitionsSource(text, &pairs, error);
  };
  const std::string entry =
      "name: a.exe\nkind: Spyware\ntype: name\ncategory: Spyware\nthreat: High\n"
      "action: Remove\ndescription: Test entry\n";  // seven lines
  const std::string tail = "\n" + entry;            // a second entry from line 9 on
  const std::string ten_samples = [] {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += "sample: 4d5a\n";
    return lines;
  }();
  const struct {
    const char* what;
    std::function<bool(std::string_view, std::string*)> parse;
    std::string source;
    std::string error;
  } cases[] = {
      {"web type with a line feed byte", web, "# sites\n1 http://ok.example\n10 http://x.example\n",
       "line 3: integer field 10 has a byte"},
      {"web type 0x3B", web, "59 http://x.example\n", "line 1: integer field 59 has a byte"},
      {"web type -1", web, "1 http://a.example\n\n-1 http://x.example\n",
       "line 3: integer field -1 (reads as unset)"},
      {"';' in a site", web, "1 http://a;b.example\n", "line 1: text field holds ';'"},
      {"over-long site", web, "1 http://" + std::string(1100, 'x') + "\n",
       "line 1: text field longer than 1023 bytes"},
      {"threat ';' in a text", threat, entry + tail + "threat: Hi;gh\n",
       "line 16: threat: text field holds ';'"},
      {"threat type 0x0A", threat, entry + tail + "type: 10\n",
       "line 16: type: integer field 10 has a byte"},
      {"threat reserved -1", threat, entry + "reserved: -1\n",
       "line 8: reserved: integer field -1 (reads as unset)"},
      {"threat without a description", threat, entry + tail.substr(0, tail.find("description")),
       "line 9: the entry has no description"},
      {"threat with ten samples", threat, entry + ten_samples + tail,
       "line 17: sample count: integer field 10 has a byte"},
      {"definition without a signature", definitions,
       "sig 0123456789abcdef0123456789abcdef Good\nsig  Name\n",
       "line 2: signature and name must be non-empty lines"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(c.parse(c.source, &error)) << c.what;
    // Only the start of the message is compared, so it may go on with more detail.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what;
  }
  // Ten is refused, eleven is not: the count, not the samples, is the fault.
  std::string error;
  // Eleven sample lines give a count of 11, which is not a separator byte, so the source is
  // accepted.
  EXPECT_TRUE(threat(entry + ten_samples + "sample: 4d5a\n", &error)) << error;
}

TEST(HeadFormatTest, WritesWhatTheDownloadClientReads) {
  std::string text, error;
  ASSERT_TRUE(FormatHead(1234, 397, 123456789, &text, &error));
  // The version is padded to six digits and the size check is the size modulo 10000: 123456789
  // gives 6789.
  EXPECT_EQ(text, "++++++001234;6789;397;0;123456789;######");
  kst::update::HeadInfo head;
  ASSERT_TRUE(kst::update::ParseHeadText(text, &head));
  EXPECT_EQ(head.version, 1234);
  EXPECT_EQ(head.size_check, 6789);
  EXPECT_EQ(head.build, 397);
  EXPECT_EQ(head.size, 123456789);
  // Refused: a version of seven digits, a build of 1000 and a size of 1,000,000,000.
  EXPECT_FALSE(FormatHead(1'000'000, 396, 10, &text, &error));
  EXPECT_FALSE(FormatHead(1, 1'000, 10, &text, &error));
  EXPECT_FALSE(FormatHead(1, 396, 1'000'000'000, &text, &error));
}

// The tool end to end over the sample sources that installations are built from.
TEST(DbToolTest, BuildsAndDumpsTheSampleDatabases) {
  kst::testing::TempPrefix prefix;
  const std::string src = std::string(KESTREL_SOURCE_DIR) + "/data/db/";
  const std::string out = prefix.dir() + "/out/";
  std::filesystem::create_directories(out);
  const std::string tool = kst::testing::ToolPath("kst-dbtool");
  // Puts the tool's path first and runs it from the prefix directory.
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), tool);
    return kst::testing::RunTool(args, prefix.dir());
  };
  for (const auto& [command, source, file] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"build-threat", "threats.txt", "kgseed.dat"},
           {"build-web", "websites.txt", "kgwseed.dat"},
           {"build-defs", "definitions.txt", "qshn2.dat"}}) {
    const auto built = run({command, src + source, out + file});
    ASSERT_EQ(built.exit_code, 0) << command << ": " << built.output;
    // Says what it wrote: entries and the file's size.
    EXPECT_TRUE(built.output.starts_with("built " + out + file + ": ")) << built.output;
    EXPECT_TRUE(built.output.ends_with(
        " entries, " + std::to_string(std::filesystem::file_size(out + file)) + " bytes\n"))
        << built.output;
    EXPECT_EQ(built.output.find(": 0 entries"), std::string::npos) << built.output;
  }
  // A file that is not such a database is no empty one.
  for (const auto& [command, says] : std::vector<std::pair<std::string, std::string>>{
           {"dump-threat", "not a threat database"}, {"dump-web", "not a website database"}}) {
    // Dumping a source text fails with exit 2 and an exact message, rather than showing an empty
    // database.
    const auto wrong = run({command, src + "threats.txt"});
    EXPECT_EQ(wrong.exit_code, 2) << command;
    EXPECT_EQ(wrong.output, "kst-dbtool: " + src + "threats.txt: " + says + "\n");
  }
  const auto threats = run({"dump-threat", out + "kgseed.dat"});
  ASSERT_EQ(threats.exit_code, 0);
  // The dump names entry types as words, including cookie and registry.
  EXPECT_NE(threats.output.find("type: cookie"), std::string::npos);
  EXPECT_NE(threats.output.find("type: registry"), std::string::npos);

  const auto defs = run({"dump-defs", out + "qshn2.dat"});
  ASSERT_EQ(defs.exit_code, 0);
  EXPECT_NE(defs.output.find(std::string("sig ") + qsscan::testing::kEicarSignature +
                             " EICAR-Test-File\n"),
            std::string::npos)
      << defs.output;

  ASSERT_EQ(
      run({"build-head", out + "kgseed.dat", out + "kghead.dat", "--db-version", "1200"}).exit_code,
      0);
  const auto head = run({"dump-head", out + "kghead.dat"});
  const auto size = std::filesystem::file_size(out + "kgseed.dat");
  // With no --build given the head records build 396; the size check is the file size modulo
  // 10000, so 12345 bytes would give 2345.
  EXPECT_EQ(head.output, "version 1200\nsize-check " + std::to_string(size % 10000) +
                             "\nbuild 396\nsize " + std::to_string(size) + "\n");

  const auto help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Website source"), std::string::npos) << help.output;

  // Bad input: exit 2 with one line that says what is wrong, nothing written.
  prefix.WriteHostFile(out + "notes.txt", "just text\n");
  // The same bad source as in the parser table, so the tool must pass on the parser's line-3
  // message.
  prefix.WriteHostFile(out + "bad-web.txt", "# sites\n1 http://ok.example\n10 http://x.example\n");
  const struct {
    std::vector<std::string> args;
    std::string says;
  } bad[] = {
      {{"build-threat", src + "missing.txt", out + "x.dat"}, "missing.txt"},
      {{"build-threat", src, out + "x.dat"}, "is a folder"},
      {{"dump-threat", out + "kgwseed.dat"}, "not a threat database"},
      {{"dump-web", out + "notes.txt"}, "not a website database"},
      {{"dump-defs", out + "kgseed.dat"}, "is not a definitions file"},
      {{"dump-head", out + "notes.txt"}, "is not a head file"},
      {{"build-defs", src + "definitions.txt", out + "x.dat", "--lead", "2147483647"},
       "--lead takes a whole number from 0 to 1000000"},
      {{"build-head", out + "kgseed.dat", out + "x.dat", "--db-version", "99999999999"},
       "--db-version takes a whole number from 0 to 999999"},
      {{"build-head", out + "kgseed.dat", out + "x.dat", "--db-version", "1", "--build", "1000"},
       "--build takes"},
      {{"build-defs-version", "-3", out + "x.dat"}, "the version takes"},
      {{"no-such-command"}, "unknown command"},
      {{"build-web", out + "bad-web.txt", out + "x.dat"},
       out + "bad-web.txt: line 3: integer field 10 has a byte"},
  };
  // Every bad case exits with 2 and prints exactly one line that starts with the tool's name and
  // contains the expected words.
  for (const auto& c : bad) {
    const auto r = run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args[0] << ": " << r.output;
    EXPECT_EQ(r.output.rfind("kst-dbtool: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
  // No failing case has left its output file behind.
  EXPECT_FALSE(std::filesystem::exists(out + "x.dat"));
}

}  // namespace
}  // namespace kst::dbtool
