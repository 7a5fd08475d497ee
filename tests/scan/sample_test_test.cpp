/*
 * Tests SampleTest, which decides whether an object on disk matches the byte samples a threat
 * record points at in the installed threat database. The fixture sets a fixed executable path and
 * builds a database image with the database tool's BuildThreatImage. It writes that image to
 * kgdownload/kgseed.dat under that folder and returns the records as parsed, whose sample count
 * and offset locate each record's sample block. Tests then open the file with
 * OpenThreatDatabaseFile, or read a hand-made image through MemorySource.
 */
#include "scan/sample_test.h"

#include <gtest/gtest.h>

#include "core/paths.h"
#include "scan/threat_database.h"
#include "tests/scan/database_fixtures.h"
#include "tests/support/temp_prefix.h"
#include "tools/kst-dbtool/threat_format.h"

namespace kst::scan {
namespace {

using testing::Int;

class SampleTestTest : public ::testing::Test {
 protected:
  void SetUp() override { core::OverrideExecutablePath("C:\\Kestrel\\KstApp.exe"); }
  // Cleared again so the override does not reach the next test.
  void TearDown() override { core::OverrideExecutablePath(""); }

  // Installs a database of one entry per sample list and returns the entries
  // as loaded.
  std::vector<ThreatRecord> Install(const std::vector<std::vector<std::string>>& sample_lists) {
    std::vector<dbtool::ThreatEntry> entries;
    for (size_t i = 0; i < sample_lists.size(); ++i) {
      dbtool::ThreatEntry e;
      // Names run t0.exe, t1.exe and so on, and every text field is x, since only the samples
      // matter here.
      e.record.name = "t" + std::to_string(i) + ".exe";
      e.record.kind = e.record.category = e.record.threat = e.record.action = e.record.description =
          "x";
      e.record.entry_type = 0;
      e.record.reserved = 0;
      e.samples = sample_lists[i];
      entries.push_back(e);
    }
    std::string image, error;
    EXPECT_TRUE(dbtool::BuildThreatImage(entries, &image, &error)) << error;
    InstallImage(image);
    // The returned records come from parsing the same image, so their sample offsets fit the file
    // just written.
    return ParseThreatImage(image).threat_names;
  }
  void InstallImage(const std::string& image) {
    prefix_.WriteHostFile(prefix_.Host("C:\\Kestrel") + "/kgdownload/kgseed.dat", image);
  }
  std::string Object(const std::string& name, const std::string& content) {
    prefix_.WriteHostFile(prefix_.Host("C:\\objects") + "/" + name, content);
    return "C:\\objects\\" + name;
  }

  kst::testing::TempPrefix prefix_;
};

TEST_F(SampleTestTest, MatchesBySamples) {
  const auto entries = Install({
      {},  // 0: no samples
      {"MZ\x90"
       "first",
       "MZsecond"},                                        // 1: two samples
      {"", "MZsecond"},                                    // 2: an empty slot first
      {"MZsecond-and-more-than-the-object-has", "MZsec"},  // 3: a long sample first
  });
  ASSERT_EQ(entries.size(), 4u);
  const std::string second = Object("second.exe", "MZsecond plus the rest of the file");
  const std::string other = Object("other.exe", "MZother");
  auto db = OpenThreatDatabaseFile();
  ASSERT_NE(db, nullptr);
  struct Case {
    const char* what;
    size_t entry;
    std::string object;
    bool match;
  };
  // An entry with no samples matches anything, even a folder or a missing file. With samples, one
  // matching sample is enough, and empty slots and samples longer than the object are passed over.
  // A folder or a missing object never matches.
  const Case cases[] = {
      {"no samples: any object", 0, other, true},
      {"no samples: even a folder", 0, "C:\\objects", true},
      {"no samples: even a missing file", 0, "C:\\objects\\missing.exe", true},
      {"only the second sample matches", 1, second, true},
      {"no sample matches", 1, other, false},
      {"empty slot skipped", 2, second, true},
      {"a sample longer than the object is consumed and skipped", 3, second, true},
      {"samples: a folder never matches", 1, "C:\\objects", false},
      {"samples: a missing object", 1, "C:\\objects\\missing.exe", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SampleTest(db.get(), c.object, entries[c.entry]), c.match) << c.what;
  }
}

TEST_F(SampleTestTest, DamagedBlocksDoNotMatch) {
  const auto entries = Install({{"MZsample"}});
  ASSERT_EQ(entries.size(), 1u);
  const std::string object = Object("a.exe", "MZsample");
  auto db = OpenThreatDatabaseFile();
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(SampleTest(db.get(), object, entries[0]));

  // Each copy breaks one field of a record that matched; a count, offset or null file that does
  // not fit the block gives false rather than a match.
  ThreatRecord wrong_count = entries[0];
  wrong_count.sample_count = 2;  // the block at S says 1
  EXPECT_FALSE(SampleTest(db.get(), object, wrong_count));
  ThreatRecord past_end = entries[0];
  past_end.sample_offset = 1 << 30;
  EXPECT_FALSE(SampleTest(db.get(), object, past_end));
  ThreatRecord negative = entries[0];
  negative.sample_offset = -4;
  EXPECT_FALSE(SampleTest(db.get(), object, negative));
  EXPECT_FALSE(SampleTest(static_cast<platform::File*>(nullptr), object, entries[0]));
}

// A block whose sample size runs past the end of the file: no match, and no
// read outside the image.
TEST(SampleBlockTest, SizePastTheEndOfTheDatabase) {
  // A count of 1 and a sample size of 1000, yet only the two bytes MZ follow.
  const std::string image = Int(1) + Int(1000) + "MZ";
  MemorySource source(image);
  ThreatRecord entry;
  entry.sample_count = 1;
  entry.sample_offset = 0;
  kst::testing::TempPrefix prefix;
  prefix.WriteHostFile(prefix.Host("C:\\a.exe"), "MZ");
  EXPECT_FALSE(SampleTest(source, "C:\\a.exe", entry));
}

}  // namespace
}  // namespace kst::scan
