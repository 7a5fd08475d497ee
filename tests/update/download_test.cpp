#include "update/download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ui/virtual_time_event_loop.h"
#include "platform/clock.h"
#include "tests/update/update_fixture.h"

namespace kst::update {
namespace {

using kst::testing::HttpAnswer;

class DownloadTest : public testing::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    UseScript("* => IDOK always");
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    UpdateTest::TearDown();
  }
  platform::FakeClock clock_;
};

TEST_F(DownloadTest, AddressesThatAreNotHttpSayUrlAndFetchNothing) {
  for (const std::string& url :
       {std::string("127.0.0.1/kghead.dat"), std::string(""), std::string("ftp://127.0.0.1/x"),
        std::string("file:///etc/hostname"), std::string("kghead.dat")}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(DownloadFile(url, Installed("kghead.dat")));
    EXPECT_FALSE(InstalledExists("kghead.dat"));
  }
  EXPECT_EQ(Transcript("\"text\":\"URL??\"").size(), 5u);
  EXPECT_TRUE(server_.Requests().empty());
}

// Each case first writes "old" to the target, so a failure must also delete what was there before.
TEST_F(DownloadTest, OnlyAWholeAnswerWithStatus200IsKept) {
  const std::string body(5'000, 'h');
  struct Case {
    const char* name;
    HttpAnswer answer;
    bool ok;
  };
  auto answer = [&](auto edit) {
    HttpAnswer a = HttpAnswer::Text(body);
    edit(a);
    return a;
  };
  // A redirect is not followed here. An announced 6,000 bytes against a 5,000-byte body, an early
  // close and a stall all fail. 100,000 bytes exceeds the 64 KiB (65,536) limit.
  const Case cases[] = {
      {"whole", answer([](HttpAnswer&) {}), true},
      {"not found", answer([](HttpAnswer& a) { a.status = 404; }), false},
      {"server error", answer([](HttpAnswer& a) { a.status = 500; }), false},
      {"redirect", HttpAnswer::Redirect(server_.Url("/kestrel/update/kghead.dat")), false},
      {"truncated", answer([](HttpAnswer& a) { a.announced_length = 6'000; }), false},
      {"closes early", answer([](HttpAnswer& a) { a.close_after = 100; }), false},
      {"stalls", answer([](HttpAnswer& a) { a.stall_after = 100; }), false},
      {"too large", answer([](HttpAnswer& a) { a.body = std::string(100'000, 'x'); }), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/h", c.answer);
    prefix_->WriteHostFile(prefix_->Host(Installed("h.dat")), "old");
    EXPECT_EQ(DownloadFile(server_.Url("/h"), Installed("h.dat"), 64 * 1024), c.ok);
    // A failed download leaves nothing behind, not the old file either:
    // callers download to names of their own.
    EXPECT_EQ(InstalledBytes("h.dat"), c.ok ? body : "");
  }
}

TEST_F(DownloadTest, WithProgressTakesNoMoreThanExpectedAndReportsBytes) {
  ui::VirtualTimeEventLoop loop(&clock_);
  ui::SetEventLoop(&loop);
  uint64_t last_total = 0;
  const ui::WindowHandle window =
      loop.CreateWindow([&](ui::WindowHandle, uint32_t message, ui::WParam w, ui::LParam) {
        // wParam carries the running byte total, so the last message must equal the whole size.
        if (message == kMsgBytesReceived) last_total = w;
        return ui::LResult{0};
      });
  server_.Set("/db", HttpAnswer::Text(std::string(300'000, 'd')));

  EXPECT_TRUE(DownloadFileWithProgress(window, server_.Url("/db"), Installed("db.dat"), 300'000));
  loop.RunUntilIdle();
  EXPECT_EQ(last_total, 300'000u);

  // A limit one byte under the answer's size fails and leaves no file.
  EXPECT_FALSE(DownloadFileWithProgress(window, server_.Url("/db"), Installed("db.dat"), 299'999));
  EXPECT_FALSE(InstalledExists("db.dat"));
  ui::SetEventLoop(nullptr);
}

TEST_F(DownloadTest, DefinitionsReplaceTheTargetOnlyWhenComplete) {
  prefix_->WriteHostFile(prefix_->Host(Installed("qshn.tmp")), "installed");
  const std::string body(200'000, 'q');
  struct Case {
    const char* name;
    HttpAnswer answer;
    int result;
  };
  auto answer = [&](auto edit) {
    HttpAnswer a = HttpAnswer::Text(body);
    edit(a);
    return a;
  };
  const Case cases[] = {
      {"not found", answer([](HttpAnswer& a) { a.status = 404; }), -1},
      {"no content (204)", answer([](HttpAnswer& a) {
         a.status = 204;
         a.body.clear();
       }),
       -1},
      {"truncated", answer([](HttpAnswer& a) { a.announced_length = 300'000; }), -1},
      {"stalls", answer([](HttpAnswer& a) { a.stall_after = 70'000; }), -1},
      {"whole", answer([](HttpAnswer&) {}), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/qshn.dat", c.answer);
    EXPECT_EQ(DownloadDefinitions({}, server_.Url("/qshn.dat"), Installed("qshn.tmp")), c.result);
    EXPECT_EQ(InstalledBytes("qshn.tmp"), c.result == 0 ? body : "installed");
  }
  // No temporary file from the failed attempts may be left in the install folder.
  EXPECT_TRUE(platform::FindAbandonedTemporaries(Installed("")).empty());
}

// Unlike DownloadFile, a definitions download follows a redirect to the real address.
TEST_F(DownloadTest, DefinitionsFollowRedirects) {
  server_.Set("/moved", HttpAnswer::Redirect(server_.Url("/real")));
  server_.Set("/real", HttpAnswer::Text("definitions"));
  EXPECT_EQ(DownloadDefinitions({}, server_.Url("/moved"), Installed("qshn.tmp")), 0);
  EXPECT_EQ(InstalledBytes("qshn.tmp"), "definitions");
}

TEST_F(DownloadTest, DefinitionsProgressInPercent) {
  HttpAnswer sized = HttpAnswer::Text(std::string(400'000, 'p'));
  HttpAnswer unsized = sized;
  // An announced_length of -1 sends the answer without a length.
  unsized.announced_length = -1;
  for (const auto& [answer, first_after_start] : {std::pair{sized, false}, {unsized, true}}) {
    server_.Set("/p", answer);
    std::vector<int> seen;
    ASSERT_EQ(DownloadDefinitions([&](int percent) { seen.push_back(percent); }, server_.Url("/p"),
                                  Installed("p.tmp")),
              0);
    ASSERT_GE(seen.size(), 2u);
    // Progress starts at 1, ends at 100 and never goes down. With a length, the second report is
    // below 100.
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen.back(), 100);
    // Without a length the bar jumps to 100 at the first block.
    EXPECT_EQ(seen[1] == 100, first_after_start);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  }
}

TEST_F(DownloadTest, DefinitionsDownloadsTakeTurns) {
  HttpAnswer slow = HttpAnswer::Text(std::string(400'000, 's'));
  slow.pause_ms_per_block = 30;
  server_.Set("/first", slow);
  server_.Set("/second", HttpAnswer::Text("second"));
  std::thread second;
  // 99 means the callback never ran, so a pass proves the count was taken.
  size_t second_requests_meanwhile = 99;
  DownloadDefinitions(
      [&](int percent) {
        // Starts the second download once, at the first 1% report. After 300 ms the server must
        // not yet have seen it, because it waits until the first download finishes.
        if (percent != 1 || second.joinable()) return;
        second = std::thread(
            [&] { DownloadDefinitions({}, server_.Url("/second"), Installed("second.tmp")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        second_requests_meanwhile = server_.RequestCount("/second");
      },
      server_.Url("/first"), Installed("first.tmp"));
  // The second thread is joined only after the first download has returned, and its file must
  // still arrive whole.
  second.join();
  EXPECT_EQ(second_requests_meanwhile, 0u);
  EXPECT_EQ(InstalledBytes("second.tmp"), "second");
}

TEST_F(DownloadTest, DefinitionsVersionIsANumberOrMinusOne) {
  struct Case {
    const char* name;
    HttpAnswer answer;
    int version;
  };
  // Leading spaces and a trailing CR LF are accepted. Text, empty, negative or overflowing numbers
  // and a 404 all give -1.
  const Case cases[] = {
      {"number", HttpAnswer::Text("42"), 42},
      {"number and line feed", HttpAnswer::Text(" 7\r\n"), 7},
      {"not a number", HttpAnswer::Text("<html>"), -1},
      {"empty", HttpAnswer::Text(""), -1},
      {"negative", HttpAnswer::Text("-3"), -1},
      {"too large", HttpAnswer::Text("99999999999999999999"), -1},
      {"not found", HttpAnswer::Text("42", 404), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/v", c.answer);
    EXPECT_EQ(FetchDefinitionsVersion(server_.Url("/v")), c.version);
    // Fetching the version never leaves avupdate.txt in the install folder.
    EXPECT_FALSE(InstalledExists("avupdate.txt"));
  }
}

}  // namespace
}  // namespace kst::update
