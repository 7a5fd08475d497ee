/*
 * Tests the threat database at three levels. ParseThreatBody splits ';'-separated lines into
 * records and sorts them into the threat, tracking-cookie and registry lists by entry type.
 * ParseThreatImage checks the file's framing before it hands the body on: a trailer in the last 69
 * bytes whose 4-byte offset points at a body marker, which is followed by a 4-byte body length.
 * ThreatDatabase::Load reads kgseed.dat from the kgdownload folder beside the overridden
 * executable path. Lines and images come from the database_fixtures helpers, and integers travel
 * as 4-byte Int tokens inside the text.
 */
#include "scan/threat_database.h"

#include <gtest/gtest.h>

#include "core/paths.h"
#include "tests/scan/database_fixtures.h"
#include "tests/support/temp_prefix.h"

namespace kst::scan {
namespace {

using testing::Int;
using testing::ThreatImage;
using testing::ThreatLine;

// Reduces records to their names, so one EXPECT checks both the contents and the order of a list.
std::vector<std::string> Names(const std::vector<ThreatRecord>& list) {
  std::vector<std::string> names;
  for (const ThreatRecord& r : list) names.push_back(r.name);
  return names;
}

TEST(ThreatBodyTest, RecordsGoToTheirListsInFileOrder) {
  // Entry type picks the list: types 0 and 7 go to threat_names, type 1 to tracking_cookies and
  // type 2 to registry. Each list keeps the order of the file.
  const std::string body =
      ThreatLine("a.exe", 0) + ThreatLine("ads.example.com", 1) +
      ThreatLine("[HKEY_CURRENT_USER\\Software\\X]\"v\"=\"d\"", 2, 0, 0, "KeyReg") +
      ThreatLine("b.dll", 7) + ThreatLine("track.example.net", 1);
  const ThreatLists lists = ParseThreatBody(body);
  EXPECT_EQ(Names(lists.threat_names), (std::vector<std::string>{"a.exe", "b.dll"}));
  EXPECT_EQ(Names(lists.tracking_cookies),
            (std::vector<std::string>{"ads.example.com", "track.example.net"}));
  ASSERT_EQ(lists.registry.size(), 1u);
  EXPECT_EQ(lists.registry[0].kind, "KeyReg");
}

TEST(ThreatBodyTest, AllTenFieldsAreRead) {
  // The ten fields in order are name, kind, entry type, category, threat, action, description,
  // reserved, sample count and sample offset. The eleventh token "extra" is left out of the
  // record.
  const std::string body = "x.exe;Trojan;" + Int(0) + ";Cat;Thr;Act;Desc;" + Int(77) + ";" +
                           Int(2) + ";" + Int(0x1234) + ";extra;\n";
  const ThreatLists lists = ParseThreatBody(body);
  ASSERT_EQ(lists.threat_names.size(), 1u);
  ThreatRecord want;
  want.name = "x.exe";
  want.kind = "Trojan";
  want.entry_type = 0;
  want.category = "Cat";
  want.threat = "Thr";
  want.action = "Act";
  want.description = "Desc";
  want.reserved = 77;
  want.sample_count = 2;
  want.sample_offset = 0x1234;
  EXPECT_EQ(lists.threat_names[0], want);
}

// Sets only name, kind and entry type. Every other field keeps ThreatRecord's default, so a parsed
// record must leave those fields unset to compare equal.
ThreatRecord Record(std::string name, std::string kind, int32_t type) {
  ThreatRecord r;
  r.name = std::move(name);
  r.kind = std::move(kind);
  r.entry_type = type;
  return r;
}

// The field filling rule: a token goes to the first field still unset.
TEST(ThreatBodyTest, FieldFillingRule) {
  struct Case {
    const char* what;
    std::string body;
    ThreatRecord want;
  };
  // The case "-1 leaves the integer open" shows that an entry-type token of -1 does not count as
  // filling the field, so the next integer token (1) still lands in it. The case "text cut at NUL"
  // is 15 bytes: "d.exe;" is 6, then "K", the zero byte, "hidden" and ";".
  const Case cases[] = {
      // The integer token after ";;" lands in the still empty kind field.
      {"empty second token", "n.exe;;" + Int(0x41414141) + ";\n", Record("n.exe", "AAAA", -1)},
      {"-1 leaves the integer open", "m.exe;K;" + Int(-1) + ";" + Int(1) + ";\n",
       Record("m.exe", "K", 1)},
      {"bytes after the last ';' dropped", "c.exe;K;" + Int(0) + ";junk\r\n",
       Record("c.exe", "K", 0)},
      {"text cut at NUL", std::string("d.exe;K\0hidden;", 15) + Int(0) + ";\n",
       Record("d.exe", "K", 0)},
  };
  for (const Case& c : cases) {
    const ThreatLists lists = ParseThreatBody(c.body);
    // The second case ends with entry type 1, which puts its record among the cookies, so it has
    // to be looked up there.
    const auto& list =
        c.want.entry_type == kEntryTrackingCookie ? lists.tracking_cookies : lists.threat_names;
    ASSERT_EQ(list.size(), 1u) << c.what;
    EXPECT_EQ(list[0], c.want) << c.what;
  }
}

TEST(ThreatBodyTest, RecordsThatAreNotLoaded) {
  struct Case {
    const char* what;
    std::string body;
    size_t loaded;
  };
  // A record loads only from a line that ends in a line feed, holds a ';' and has no token of 1024
  // bytes or more. A bad line is dropped, and the lines after it are still read.
  const Case cases[] = {
      {"no closing line feed at the end", ThreatLine("a.exe", 0) + "b.exe;K;" + Int(0) + ";", 1},
      {"line without any ';'", "just text\n" + ThreatLine("a.exe", 0), 1},
      {"token of 1024 bytes", std::string(1024, 'x') + ";K;\n" + ThreatLine("a.exe", 0), 1},
      {"token of 1023 bytes is fine", std::string(1023, 'x') + ";K;\n", 1},
      {"empty body", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseThreatBody(c.body).threat_names.size(), c.loaded) << c.what;
  }
}

TEST(ThreatImageTest, FramingChecks) {
  const std::string body = ThreatLine("a.exe", 0);
  // Ten zero bytes in front put the body marker at offset 10 and the 4-byte body length at 11. The
  // trailer is the last 69 bytes: a marker byte, a 4-byte body offset at size - 68, then 64 more
  // bytes.
  const std::string good = ThreatImage(body, std::string(10, '\0'));
  struct Case {
    const char* what;
    std::string image;
    size_t loaded;
  };
  std::string bad_trailer = good;
  bad_trailer[bad_trailer.size() - 69] = '\xF3';
  std::string zero_offset = good;
  zero_offset.replace(zero_offset.size() - 68, 4, Int(0));
  std::string offset_past_end = good;
  offset_past_end.replace(offset_past_end.size() - 68, 4, Int(1 << 30));
  std::string bad_body_marker = good;
  bad_body_marker[10] = '\0';
  std::string negative_length = good;
  negative_length.replace(11, 4, Int(-5));
  std::string long_length = good;  // claims more body than the file holds
  long_length.replace(11, 4, Int(1 << 30));
  // A body length that runs past the end still loads the record, because the parser takes the
  // bytes that are there. A negative length rejects the whole image.
  const Case cases[] = {
      {"well formed", good, 1},
      {"marker at size - 69 wrong", bad_trailer, 0},
      {"body offset 0", zero_offset, 0},
      {"body offset past the end", offset_past_end, 0},
      {"marker at the body offset wrong", bad_body_marker, 0},
      {"negative body length", negative_length, 0},
      {"body length past the end", long_length, 1},
      {"shorter than the trailer", good.substr(0, 68), 0},
      {"empty file", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseThreatImage(c.image).threat_names.size(), c.loaded) << c.what;
  }
}

TEST(ThreatImageTest, BodyCutShortOnDiskKeepsTheWholeRecordsRead) {
  const std::string first = ThreatLine("a.exe", 0);
  const std::string image = ThreatImage(first + ThreatLine("b.exe", 0));
  // Cut in the middle of the second record; the trailer stays readable by
  // placing a fresh one after the cut.
  const size_t cut = 1 + 5 + first.size() + 10;
  std::string truncated = image.substr(0, cut);
  // The new trailer is a marker byte, a body offset of 1 (where the body marker sits) and 64 zero
  // bytes. The stored body length still counts both records.
  truncated += '\xF4';
  truncated += Int(1);
  truncated.append(64, '\0');
  EXPECT_EQ(Names(ParseThreatImage(truncated).threat_names), std::vector<std::string>{"a.exe"});
}

class ThreatDatabaseFileTest : public ::testing::Test {
 protected:
  // Load finds the database through the executable's folder, so the path is pointed at the folder
  // Install writes into. TearDown clears the override.
  void SetUp() override { core::OverrideExecutablePath("C:\\Program Files\\Kestrel\\KstApp.exe"); }
  void TearDown() override { core::OverrideExecutablePath(""); }
  void Install(std::string_view image) {
    prefix_.WriteHostFile(prefix_.Host("C:\\Program Files\\Kestrel") + "/kgdownload/kgseed.dat",
                          image);
  }
  kst::testing::TempPrefix prefix_;
};

TEST_F(ThreatDatabaseFileTest, LoadReadsTheInstalledFileAndReloadReplacesTheLists) {
  ThreatDatabase db;
  db.Load();
  // With no file installed, Load leaves the lists empty rather than failing.
  EXPECT_TRUE(db.threat_names().empty());

  Install(ThreatImage(ThreatLine("a.exe", 0) + ThreatLine("c.com", 1)));
  db.Load();
  EXPECT_EQ(Names(db.threat_names()), std::vector<std::string>{"a.exe"});
  EXPECT_EQ(Names(db.tracking_cookies()), std::vector<std::string>{"c.com"});

  std::string broken = ThreatImage(ThreatLine("b.exe", 0));
  // Zeroing the trailer marker makes the image unreadable. Load must then empty both lists and not
  // keep those of the previous load.
  broken[broken.size() - 69] = 0;
  Install(broken);
  db.Load();
  EXPECT_TRUE(db.threat_names().empty());
  EXPECT_TRUE(db.tracking_cookies().empty());
}

}  // namespace
}  // namespace kst::scan
