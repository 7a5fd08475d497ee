/*
 * Tests the web site database. ParseWebBody reads "site;type;" lines. ParseWebImage checks the
 * kgwseed.dat framing: a marker byte, a 4-byte body length at offset 1, the body, then a closing
 * marker. WebDatabase::Lookup turns an address into the type of the first site record it matches.
 * AnswerWebQuestion answers an address posted under the current user's settings key, writing the
 * answer, the type and statistics back to the registry. The fixture names C:\Kestrel as both the
 * executable folder and the machine kDir setting, and it reloads after each install, so each test
 * sees only its own records.
 */
#include "scan/web_database.h"

#include <gtest/gtest.h>

#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "scan/web_answer.h"
#include "tests/scan/database_fixtures.h"
#include "tests/support/temp_prefix.h"

namespace kst::scan {
namespace {

using testing::Int;
using testing::WebImage;

// One body line: the site text, then its type as a 4-byte integer token, each closed by ';'.
std::string Site(std::string_view site, int32_t type) {
  return std::string(site) + ";" + Int(type) + ";\n";
}

TEST(WebBodyTest, RecordsWithAndWithoutType) {
  // A line without a type token gets -1, and fields after the type are ignored along with the CR.
  // The last line is dropped because no line feed ends it.
  const std::string body = Site("http://a.example", 1) + "http://notype.example;\n" +
                           "http://extra.example;" + Int(3) + ";more;fields;\r\n" +
                           "http://unterminated.example;" + Int(2) + ";";
  const std::vector<WebRecord> want = {
      {"http://a.example", 1}, {"http://notype.example", -1}, {"http://extra.example", 3}};
  EXPECT_EQ(ParseWebBody(body), want);
}

TEST(WebImageTest, FramingChecks) {
  const std::string body = Site("http://a.example", 1);
  const std::string good = WebImage(body);
  std::string bad_first = good;
  bad_first[0] = 0;
  std::string bad_closing = good;
  // The closing marker sits right after the 1-byte marker, the 4-byte length and the body.
  bad_closing[5 + body.size()] = 0;
  std::string too_long = good;
  // A length equal to the whole image size cannot fit after the 5-byte header.
  too_long.replace(1, 4, Int(static_cast<int32_t>(good.size())));
  std::string negative = good;
  negative.replace(1, 4, Int(-3));
  struct Case {
    const char* what;
    std::string image;
    size_t loaded;
  };
  const Case cases[] = {
      {"well formed", good, 1},
      {"first byte not the marker", bad_first, 0},
      {"no marker behind the body", bad_closing, 0},
      {"length runs past the end", too_long, 0},
      {"negative length", negative, 0},
      {"closing marker is the last byte", good.substr(0, 6 + body.size()), 1},
      {"empty", "", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseWebImage(c.image).size(), c.loaded) << c.what;
}

class WebDatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::OverrideExecutablePath("C:\\Kestrel\\KstApp.exe");
    ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                                     core::setting::kDir, "C:\\Kestrel"));
  }
  void TearDown() override { core::OverrideExecutablePath(""); }
  void Install(const std::string& body) {
    prefix_.WriteHostFile(prefix_.Host("C:\\Kestrel") + "/kgdownload/kgwseed.dat", WebImage(body));
    // Reloads at once, so the database holds exactly the records just written.
    db_.Load();
  }
  kst::testing::TempPrefix prefix_;
  WebDatabase db_;
};

TEST_F(WebDatabaseTest, Lookup) {
  Install(Site("http://bad.example", 2) + Site("http://bad.example/page", 3) +
          Site("https://secure.example", 1) + "http://notype.example;\n" +
          Site("http://zero.example", 0) + Site("http://bad.example.org", 4) +
          Site("http://deep.example/inner", 3) + Site("HTTP://DEEP.example", 1) +
          Site("http://deep.example", 4));
  struct Case {
    const char* address;
    int32_t type;
  };
  const Case cases[] = {
      {"http://bad.example/", 2},     {"http://www.bad.example/index.html", 2},
      {"HTTP://WWW.BAD.EXAMPLE", 2},  {"http://bad.example/page", 2},  // the first record wins
      {"http://bad.example.org/", 2},  // a longer host still starts with the site
      {"http://bad.exampl", 0},        // shorter than the site
      {"https://bad.example/", 0},    {"https://www.secure.example/login", 1},
      {"http://notype.example/", -1}, {"http://zero.example/", 0},
      {"http://good.example/", 0},    {"", 0},
      // An earlier record wins over a shorter later one, and over a later
      // one that differs only in case.
      {"http://deep.example/inner/x", 3}, {"http://deep.example/other", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(db_.Lookup(c.address), c.type) << c.address;
}

TEST_F(WebDatabaseTest, MissingFileListsNothing) {
  Install(Site("http://bad.example", 1));
  ASSERT_EQ(db_.Lookup("http://bad.example"), 1);
  ASSERT_TRUE(platform::DeleteFile("C:\\Kestrel\\kgdownload\\kgwseed.dat"));
  // With the file gone, Load has to drop the old records, so the known site now answers 0.
  db_.Load();
  EXPECT_EQ(db_.Lookup("http://bad.example"), 0);
}

// The posted address is read from kWebAddressForDll. The answer echoes it in kWebAnswerForDll, the
// type goes to the kWebAddressType DWORD, and the posted value is cleared.
TEST_F(WebDatabaseTest, AnswerTick) {
  using platform::RegRoot;
  Install(Site("http://bad.example", 3) + "http://notype.example;\n");
  const auto post = [](const std::string& address) {
    ASSERT_TRUE(core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey,
                                     core::setting::kWebAddressForDll, address));
  };
  const auto answer = [] {
    return core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey,
                               core::setting::kWebAnswerForDll);
  };
  const auto type = [] {
    // Starts from a value that no answer here uses, so an unwritten type cannot read back as 0.
    uint32_t t = 0xDEAD;
    core::ReadRegDword(RegRoot::kCurrentUser, core::kSettingsKey, core::setting::kWebAddressType,
                       &t);
    return t;
  };
  const auto posted = [] {
    return core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey,
                               core::setting::kWebAddressForDll);
  };

  post("http://www.bad.example/x");
  AnswerWebQuestion(db_);
  EXPECT_EQ(answer(), "http://www.bad.example/x");
  EXPECT_EQ(type(), 3u);
  // The question is consumed: the posted value reads back empty after answering.
  EXPECT_EQ(posted(), "");
  EXPECT_EQ(core::ReadStatistic(core::setting::kNumIwdl), 1);
  // A listed site with a nonzero type raises both kNumIwdl and kNumIwdl1 by one.
  EXPECT_EQ(core::ReadStatistic(core::setting::kNumIwdl1), 1);

  post("http://good.example/");
  AnswerWebQuestion(db_);
  EXPECT_EQ(answer(), "http://good.example/");
  EXPECT_EQ(type(), 0u);
  // A clean site answers type 0 and leaves the counter at 1.
  EXPECT_EQ(core::ReadStatistic(core::setting::kNumIwdl), 1);

  post("http://notype.example/");
  AnswerWebQuestion(db_);
  // A record without a type answers -1, which the DWORD holds as 0xFFFFFFFF. It still counts as a
  // hit and raises kNumIwdl to 2.
  EXPECT_EQ(type(), 0xFFFFFFFFu);
  EXPECT_EQ(core::ReadStatistic(core::setting::kNumIwdl), 2);

  // Nothing posted (or an empty value): no answer, and the value is deleted.
  post("");
  AnswerWebQuestion(db_);
  // With nothing posted, no new answer is written, so the previous one stays.
  EXPECT_EQ(answer(), "http://notype.example/");
  platform::RegKey key;
  platform::RegValue value;
  ASSERT_EQ(platform::RegOpenKey(platform::RootKey(RegRoot::kCurrentUser), core::kSettingsKey,
                                 platform::kKeyRead, &key),
            0u);
  // A nonzero result means the posted value no longer exists.
  EXPECT_NE(platform::RegQueryValue(key, core::setting::kWebAddressForDll, &value), 0u);
}

}  // namespace
}  // namespace kst::scan
