// The add-on's question and its wait, against the main program's answer
// tick running on the same fake clock.
#include <gtest/gtest.h>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "kgbho/website_question.h"
#include "scan/web_answer.h"
#include "scan/web_database.h"
#include "tests/kgbho/main_program_clock.h"
#include "tests/scan/database_fixtures.h"
#include "tests/support/temp_prefix.h"

namespace kst::kgbho {
namespace {

using platform::RegRoot;
using testing::MainProgramClock;
namespace setting = core::setting;

// The web database holds one entry, bad.example with type 3, and checking is on. Each test
// installs its own MainProgramClock, so AskWebType's waiting runs on fake time.
class WebsiteQuestionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed file is written at the host path that C:\kgwseed.dat maps to, and LoadFrom reads it
    // back by the Windows path.
    const std::string path = prefix_.Host("C:\\kgwseed.dat");
    prefix_.WriteHostFile(path, scan::testing::WebImage("http://bad.example;" +
                                                        scan::testing::Int(3) + ";\n"));
    database_.LoadFrom("C:\\kgwseed.dat");
    // Checking is the kIwdlState DWORD. The tests that clear or delete it expect AskWebType to
    // return 0.
    SetCheckingOn(true);
  }
  // Runs before the fixture's members are destroyed, so the global clock is replaced while clock_
  // still exists.
  void TearDown() override { platform::SetClock(nullptr); }

  void SetCheckingOn(bool on) {
    core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, setting::kIwdlState, on ? 1 : 0);
  }
  std::string Value(const char* name) {
    return core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, name);
  }
  // A query result of 0 counts as the value being present, whatever its content.
  bool Has(const char* name) {
    platform::RegValue value;
    return platform::RegQueryValue(
               platform::RegKey(RegRoot::kCurrentUser, core::kSettingsKey, platform::kKeyRead), name,
               &value) == 0;
  }
  // The main program answering every 100 ms.
  MainProgramClock& Answering() {
    // Each 100 ms mark of the add-on's sleep runs AnswerWebQuestion on the fixture's database, the
    // way the main program's timer would.
    clock_ = std::make_unique<MainProgramClock>([this] { scan::AnswerWebQuestion(database_); });
    platform::SetClock(clock_.get());
    return *clock_;
  }
  MainProgramClock& Silent(std::function<void(int64_t)> at_ms = {}) {
    // There is no tick. The optional at_ms callback lets a test play the main program at chosen
    // milliseconds instead.
    clock_ = std::make_unique<MainProgramClock>(std::function<void()>{}, std::move(at_ms));
    platform::SetClock(clock_.get());
    return *clock_;
  }

  ::kst::testing::TempPrefix prefix_;
  scan::WebDatabase database_;
  std::unique_ptr<MainProgramClock> clock_;
};

TEST_F(WebsiteQuestionTest, TheAnswerArrivesWithTheNextTick) {
  // 3000 filler characters, then '|' and a 0xFF byte; the expected type 3 shows that such an
  // address still matches bad.example.
  const std::string long_address = "http://bad.example/" + std::string(3000, 'x') + "|\xFF";
  struct Case {
    std::string address;
    int32_t type;
  };
  const Case cases[] = {
      {"http://bad.example/page", 3},       {"HTTP://WWW.Bad.Example/", 3},
      {"https://bad.example/", 0},          {"http://bad.example.evil.net/", 3},
      {"http://good.example/", 0},          {long_address, 3},
  };
  for (const Case& c : cases) {
    // A fresh clock each round, so slept() counts only this question's wait.
    MainProgramClock& clock = Answering();
    EXPECT_EQ(AskWebType(c.address), c.type) << c.address.substr(0, 40);
    // One tick at 100 ms, seen at the next look.
    EXPECT_LE(clock.slept(), 100 + kPollMs) << c.address.substr(0, 40);
    // After the answer is taken, neither the answer nor the type is left among the settings.
    EXPECT_FALSE(Has(setting::kWebAnswerForDll));
    EXPECT_FALSE(Has(setting::kWebAddressType));
  }
}

TEST_F(WebsiteQuestionTest, WithoutAnAnswerItGivesUpAfterItsWait) {
  MainProgramClock& clock = Silent();
  // With nobody answering, the result is 0, and only once at least kGiveUpMs has passed.
  EXPECT_EQ(AskWebType("http://bad.example/"), 0);
  EXPECT_GE(clock.slept(), kGiveUpMs);
  // The upper bound allows one poll and one repost beyond the give-up time.
  EXPECT_LT(clock.slept(), kGiveUpMs + kPollMs + kRepostMs);
  // After giving up, the question stays posted under kWebAddressForDll.
  EXPECT_EQ(Value(setting::kWebAddressForDll), "http://bad.example/");
}

TEST_F(WebsiteQuestionTest, OnlyAnAnswerNamingItsOwnAddressCounts) {
  // Another window's answer stands there; the main program deletes the
  // question at each tick and answers this one only at 400 ms.
  core::WriteRegString(RegRoot::kCurrentUser, core::kSettingsKey, setting::kWebAnswerForDll,
                      "http://other.example/");
  // This stale type 1 belongs to the other address, so taking it would give 1 instead of the
  // expected 3.
  core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, setting::kWebAddressType, 1);
  MainProgramClock& clock = Silent([this](int64_t ms) {
    // The callback acts only at each 100 ms mark, as the timer does.
    if (ms % 100 != 0) return;
    if (ms < 400) {
      // Deleting the question at 100, 200 and 300 ms forces the add-on to post it again, which is
      // checked when 400 ms comes.
      core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, setting::kWebAddressForDll);
    } else if (ms == 400) {
      EXPECT_EQ(Value(setting::kWebAddressForDll), "http://bad.example/") << "posted again";
      scan::AnswerWebQuestion(database_);
    }
  });
  // Type 3 shows that the add-on waited for the answer naming its own address instead of taking
  // the stale type.
  EXPECT_EQ(AskWebType("http://bad.example/"), 3);
  EXPECT_GE(clock.slept(), 400);
}

TEST_F(WebsiteQuestionTest, LetsGoWhenCheckingIsOffOrTheAddressIsNotAsked) {
  struct Case {
    const char* name;
    bool on;
    std::string address;
  };
  // None of these may sleep or post a question: checking off, a scheme other than http, an address
  // too short to hold the scheme, or an empty one.
  const Case cases[] = {
      {"checking off", false, "http://bad.example/"},
      {"another scheme", true, "ftp://bad.example/"},
      {"too short", true, "htt"},
      {"empty", true, ""},
  };
  for (const Case& c : cases) {
    SetCheckingOn(c.on);
    MainProgramClock& clock = Answering();
    EXPECT_EQ(AskWebType(c.address), 0) << c.name;
    // A slept() of 0 means AskWebType returned before its first sleep.
    EXPECT_EQ(clock.slept(), 0) << c.name;
    EXPECT_FALSE(Has(setting::kWebAddressForDll)) << c.name;
  }
  core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, setting::kIwdlState);
  // A deleted setting behaves like a stored 0.
  EXPECT_EQ(AskWebType("http://bad.example/"), 0) << "absent reads as off";
}

TEST_F(WebsiteQuestionTest, CheckingSwitchedOffDuringTheWaitLetsGoAtTheNextRound) {
  // At 120 ms, between two ticks, the checking setting vanishes. The add-on must notice it within
  // one repost and one poll.
  MainProgramClock& clock = Silent([](int64_t ms) {
    if (ms == 120) {
      core::DeleteRegValue(RegRoot::kCurrentUser, core::kSettingsKey, setting::kIwdlState);
    }
  });
  EXPECT_EQ(AskWebType("http://bad.example/"), 0);
  EXPECT_LE(clock.slept(), 120 + kRepostMs + kPollMs);
}

// The main program answering another window between the add-on's readings
// (it withdraws its answer, writes the new type, then the new answer).
TEST(ReadOwnAnswerTest, ATypeWrittenForAnotherAddressIsNeverTaken) {
  // answers lists what each reading of the answer value returns, the last one repeating once the
  // list runs out. type is what every reading of the type gives.
  struct Case {
    const char* name;
    std::vector<std::string> answers;  // what each reading of the answer finds
    uint32_t type;
    std::optional<int32_t> expected;
  };
  const Case cases[] = {
      {"answered", {"http://a/", "http://a/"}, 3, 3},
      {"answered in another case", {"HTTP://A/", "http://A/"}, 2, 2},
      {"answered without a type", {"http://a/", "http://a/"}, 0, 0},
      {"another address answered", {"http://b/"}, 1, std::nullopt},
      {"withdrawn while the type was read", {"http://a/", ""}, 1, std::nullopt},
      {"answered for another meanwhile", {"http://a/", "http://b/"}, 1, std::nullopt},
      {"nothing answered", {""}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    size_t reading = 0;
    // std::min clamps the index, so a one-entry list answers every reading; reading++ counts the
    // calls.
    AnswerReaders read{[&] { return c.answers[std::min(reading++, c.answers.size() - 1)]; },
                       [&] { return c.type; }};
    EXPECT_EQ(ReadOwnAnswer("http://a/", read), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace kst::kgbho
