/*
 * Tests the HTTP download routines against a loopback server that is told, path by path, how to
 * answer: with a body, an error status, a redirect, a stall, an early close or a stream of
 * generated bytes. GetString gathers a response body into a string. Request gives every test a 5 s
 * connect limit and a 1 s stall limit, so a server that goes quiet ends a case quickly instead of
 * hanging. NetTest gives each test its own server, and NetFileTest adds a temporary machine prefix
 * so HttpGetToFile can write under C:\dl. Most tests are tables that reconfigure the same server
 * path before each request.
 */
#include "platform/net.h"
#include "platform/win_error.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/files.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

using kst::testing::HttpAnswer;
using kst::testing::LoopbackHttpServer;

// The sink appends each block it receives and returns true to keep the transfer going. A sink that
// returns false ends the transfer with kSinkFailed, as ReceiverThatRefusesEndsTheTransfer shows.
// progress stays empty unless a test passes one.
HttpResponse GetString(const HttpRequest& request, std::string* body,
                       const ProgressFn& progress = {}) {
  return HttpGet(
      request,
      [body](const char* data, size_t n) {
        body->append(data, n);
        return true;
      },
      progress);
}

HttpRequest Request(const std::string& url) {
  HttpRequest r;
  r.url = url;
  r.connect_timeout_ms = 5'000;
  r.stall_timeout_ms = 1'000;
  return r;
}

// The scheme is matched without regard to case and stored in lowercase. A missing port takes the
// scheme's default (80, 443 or 21), a missing path becomes "/", and the query stays in object. A
// missing scheme, an empty string, a missing host or a port above 65535 all fail.
TEST(SplitUrlTest, SplitsWhatTheDownloadRoutinesCheck) {
  struct Case {
    const char* url;
    bool ok;
    const char* scheme;
    const char* host;
    uint16_t port;
    const char* object;
  };
  const Case cases[] = {
      {"http://updates.example/kestrel/kghead.dat", true, "http", "updates.example", 80,
       "/kestrel/kghead.dat"},
      {"HTTP://127.0.0.1:8080", true, "http", "127.0.0.1", 8080, "/"},
      {"https://host/a?x=1", true, "https", "host", 443, "/a?x=1"},
      {"ftp://host/file", true, "ftp", "host", 21, "/file"},
      {"host/kghead.dat", false, "", "", 0, ""},
      {"", false, "", "", 0, ""},
      {"http://", false, "", "", 0, ""},
      {"http://host:99999/", false, "", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    UrlParts parts;
    ASSERT_EQ(SplitUrl(c.url, &parts), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(parts.scheme, c.scheme);
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.object, c.object);
  }
}

class NetTest : public ::testing::Test {
 protected:
  LoopbackHttpServer server_;
};

TEST_F(NetTest, AnswersAndMisbehaviours) {
  const std::string body(100'000, 'k');
  // content_length is -1 when the server announced no length. received counts only the bytes
  // handed to the sink, which must match the size of got.
  struct Case {
    const char* name;
    HttpAnswer answer;
    uint64_t max_bytes;
    NetResult result;
    int status;
    int64_t content_length;
    uint64_t received;
  };
  auto answer = [&](auto edit) {
    HttpAnswer a;
    a.body = body;
    edit(a);
    return a;
  };
  // max_bytes 0 puts no cap on the transfer, as the whole-body case shows. Announcing 4 << 30 =
  // 4294967296 bytes against a cap of 1,000,000 fails before any body byte arrives. Without an
  // announced length, reading stops at the cap and still fails. Bytes beyond an announced length
  // of 10 are ignored.
  const Case cases[] = {
      {"whole body", answer([](HttpAnswer&) {}), 0, NetResult::kOk, 200, 100'000, 100'000},
      {"error page", answer([](HttpAnswer& a) {
         a.status = 404;
         a.body = "gone";
       }),
       0, NetResult::kOk, 404, 4, 4},
      {"no length, close ends it", answer([](HttpAnswer& a) { a.announced_length = -1; }), 0,
       NetResult::kOk, 200, -1, 100'000},
      {"announced more than sent", answer([](HttpAnswer& a) { a.announced_length = 100'001; }), 0,
       NetResult::kTruncated, 200, 100'001, 100'000},
      {"closes early", answer([](HttpAnswer& a) { a.close_after = 70'000; }), 0,
       NetResult::kTruncated, 200, 100'000, 70'000},
      {"stalls in the body", answer([](HttpAnswer& a) { a.stall_after = 65'536; }), 0,
       NetResult::kStalled, 200, 100'000, 65'536},
      {"says nothing", answer([](HttpAnswer& a) { a.stall_before_headers = true; }), 0,
       NetResult::kStalled, 0, -1, 0},
      {"announces too much", answer([](HttpAnswer& a) {
         a.body.clear();
         a.generated_bytes = 4ULL << 30;
       }),
       1'000'000, NetResult::kTooLarge, 200, 4LL << 30, 0},
      {"endless without a length", answer([](HttpAnswer& a) {
         a.body.clear();
         a.generated_bytes = 4ULL << 30;
         a.announced_length = -1;
       }),
       1'000'000, NetResult::kTooLarge, 200, -1, 1'000'000},
      {"more than announced", answer([](HttpAnswer& a) { a.announced_length = 10; }), 0,
       NetResult::kOk, 200, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/f", c.answer);
    HttpRequest request = Request(server_.Url("/f"));
    request.max_bytes = c.max_bytes;
    std::string got;
    const HttpResponse r = GetString(request, &got);
    EXPECT_EQ(r.result, c.result) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.content_length, c.content_length);
    EXPECT_EQ(r.received, c.received);
    EXPECT_EQ(got.size(), c.received);
    // ok() requires both kOk and status 200, so a 404 page arrives in full with kOk but is not
    // ok(). error is empty exactly when the result is kOk.
    EXPECT_EQ(r.ok(), c.result == NetResult::kOk && c.status == 200);
    EXPECT_EQ(r.error.empty(), c.result == NetResult::kOk);
  }
}

TEST_F(NetTest, RedirectsAreFollowedOnlyWhenAllowed) {
  server_.Set("/final", HttpAnswer::Text("final"));
  server_.Set("/moved", HttpAnswer::Redirect(server_.Url("/final")));
  server_.Set("/loop", HttpAnswer::Redirect(server_.Url("/loop")));
  server_.Set("/ftp", HttpAnswer::Redirect("ftp://127.0.0.1/x"));
  struct Case {
    const char* path;
    int max_redirects;
    NetResult result;
    int status;
    const char* body;
  };
  // With max_redirects 0 the 302 itself is the answer, and it counts as kOk. A redirect loop that
  // exceeds the limit of 3 gives kRedirects. A redirect to an ftp address gives kBadUrl, and in
  // both failures status stays at 302.
  const Case cases[] = {
      {"/moved", 0, NetResult::kOk, 302, ""},
      {"/moved", 3, NetResult::kOk, 200, "final"},
      {"/loop", 3, NetResult::kRedirects, 302, ""},
      {"/ftp", 3, NetResult::kBadUrl, 302, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.max_redirects));
    HttpRequest request = Request(server_.Url(c.path));
    request.max_redirects = c.max_redirects;
    std::string got;
    const HttpResponse r = GetString(request, &got);
    EXPECT_EQ(r.result, c.result) << r.error;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(got, c.body);
  }
}

TEST_F(NetTest, HeadersAreThoseOfTheLastAnswer) {
  HttpAnswer final_answer = HttpAnswer::Text("final");
  final_answer.headers = {"Set-Cookie: seen=final; path=/"};
  server_.Set("/final", final_answer);
  HttpAnswer moved = HttpAnswer::Redirect(server_.Url("/final"));
  moved.headers = {"Set-Cookie: seen=moved"};
  server_.Set("/moved", moved);
  HttpRequest request = Request(server_.Url("/moved"));
  request.max_redirects = 1;
  std::string got;
  const HttpResponse r = GetString(request, &got);
  ASSERT_TRUE(r.ok()) << r.error;
  // Only the final answer's headers are kept, without their line endings. A header from the
  // redirect would contain "moved".
  EXPECT_NE(std::find(r.headers.begin(), r.headers.end(), "Set-Cookie: seen=final; path=/"),
            r.headers.end());
  for (const std::string& header : r.headers) {
    EXPECT_EQ(header.find("moved"), std::string::npos) << header;
    EXPECT_EQ(header.find('\r'), std::string::npos) << header;
  }
}

TEST_F(NetTest, AddressesThatAreNotHttpFailBeforeAnyTraffic) {
  const std::string urls[] = {"127.0.0.1/x", "",
                              "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/x",
                              "file:///etc/hostname"};
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    std::string got;
    EXPECT_EQ(GetString(Request(url), &got).result, NetResult::kBadUrl);
  }
  // None of the refused addresses reached the server, so each URL was rejected before any
  // connection was made.
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(NetTest, HttpsIsSpokenWhereTheAddressSaysSo) {
  // The loopback server speaks plain HTTP, so the TLS handshake must fail:
  // proof that the https address was taken as https and not refused.
  std::string got;
  const HttpResponse r =
      GetString(Request("https://127.0.0.1:" + std::to_string(server_.port()) + "/f"), &got);
  EXPECT_NE(r.result, NetResult::kOk);
  EXPECT_NE(r.result, NetResult::kBadUrl);
}

TEST_F(NetTest, NoServerIsNoConnection) {
  LoopbackHttpServer gone;
  const std::string url = gone.Url("/f");
  // The server is stopped after its URL is taken, so nothing listens on that port. The result is
  // kConnect, and status stays 0 because no answer arrived.
  gone.Stop();
  std::string got;
  const HttpResponse r = GetString(Request(url), &got);
  EXPECT_EQ(r.result, NetResult::kConnect) << r.error;
  EXPECT_EQ(r.status, 0);
}

TEST_F(NetTest, SendsTheAgentAndHeadersAsked) {
  server_.Set("/h", HttpAnswer::Text("x"));
  HttpRequest request = Request(server_.Url("/h"));
  request.user_agent = "QS KG";
  request.headers = {"Accept: */*"};
  std::string got;
  ASSERT_TRUE(GetString(request, &got).ok());
  const auto seen = server_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // The server stores header names in lowercase. An empty user_agent sends no User-Agent header at
  // all, which the second request, Requests()[1], checks.
  EXPECT_EQ(seen[0].headers.at("user-agent"), "QS KG");
  EXPECT_EQ(seen[0].headers.at("accept"), "*/*");

  request.user_agent.clear();
  ASSERT_TRUE(GetString(request, &got).ok());
  EXPECT_EQ(server_.Requests()[1].headers.count("user-agent"), 0u);
}

TEST_F(NetTest, ProxyComesFromTheEnvironment) {
  LoopbackHttpServer proxy;
  proxy.Set("/kghead.dat", HttpAnswer::Text("through the proxy"));
  const char* old = std::getenv("http_proxy");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("http_proxy", proxy.Url("").c_str(), 1);
  std::string got;
  // An address no resolver knows: only the proxy can answer it.
  const HttpResponse r = GetString(Request("http://updates.invalid/kghead.dat"), &got);
  // The environment is restored before any ASSERT can return early from the test. The proxy
  // receives the full address as its request target.
  if (saved) {
    setenv("http_proxy", saved->c_str(), 1);
  } else {
    unsetenv("http_proxy");
  }
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(got, "through the proxy");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].target, "http://updates.invalid/kghead.dat");
}

TEST_F(NetTest, ProgressReportsEveryBlockAndCanCancel) {
  HttpAnswer a;
  a.generated_bytes = 1'000'000;
  server_.Set("/p", a);
  uint64_t last = 0;
  int calls = 0;
  bool rising = true;
  std::string got;
  // Each callback gets the running count received and the announced total. The count must rise on
  // every call and end at 1,000,000. In the second transfer the callback returns false once
  // 100,000 bytes have arrived, which ends the transfer as kCancelled.
  HttpResponse r =
      GetString(Request(server_.Url("/p")), &got, [&](uint64_t received, int64_t total) {
        rising = rising && received > last && total == 1'000'000;
        last = received;
        ++calls;
        return true;
      });
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(rising);
  EXPECT_GT(calls, 1);
  EXPECT_EQ(last, 1'000'000u);

  got.clear();
  r = GetString(Request(server_.Url("/p")), &got,
                [](uint64_t received, int64_t) { return received < 100'000; });
  EXPECT_EQ(r.result, NetResult::kCancelled);
  EXPECT_LT(r.received, 1'000'000u);
}

TEST_F(NetTest, CancelFlagEndsAStalledTransfer) {
  HttpAnswer stalling = HttpAnswer::Text(std::string(1000, 's'));
  stalling.stall_after = 10;
  server_.Set("/s", stalling);
  std::atomic<bool> cancel{false};
  HttpRequest request = Request(server_.Url("/s"));
  // The stall limit is raised to 600,000 ms so that only the flag can end the transfer. The thread
  // sets the flag only once the server has seen the request.
  request.stall_timeout_ms = 600'000;
  request.cancel = &cancel;
  std::thread canceller([&] {
    while (server_.RequestCount("/s") == 0) std::this_thread::yield();
    cancel = true;
  });
  std::string got;
  const HttpResponse r = GetString(request, &got);
  canceller.join();
  EXPECT_EQ(r.result, NetResult::kCancelled);
}

TEST_F(NetTest, ReceiverThatRefusesEndsTheTransfer) {
  server_.Set("/r", HttpAnswer::Text(std::string(200'000, 'r')));
  const HttpResponse r =
      HttpGet(Request(server_.Url("/r")), [](const char*, size_t) { return false; });
  EXPECT_EQ(r.result, NetResult::kSinkFailed);
}

// prefix_ is a member, so it exists before SetUp creates C:\dl in it. Bytes reads the downloaded
// file's current content through the prefix.
class NetFileTest : public NetTest {
 protected:
  void SetUp() override { ASSERT_TRUE(CreateDirectory("C:\\dl")); }
  std::string Bytes() { return prefix_.Get("C:\\dl\\kgseed.dat"); }
  kst::testing::TempPrefix prefix_;
};

TEST_F(NetFileTest, AWholeAnswerTakesTheFilesPlace) {
  HttpAnswer a;
  a.generated_bytes = 300'000;
  server_.Set("/kgseed.dat", a);
  prefix_.Put("C:\\dl\\kgseed.dat", "old");
  std::string seen;
  FileDownload how;
  how.written = [&seen](const char* data, size_t n) {
    seen.append(data, n);
    return true;
  };
  const HttpResponse r = HttpGetToFile(Request(server_.Url("/kgseed.dat")), "C:\\dl\\kgseed.dat", how);
  EXPECT_TRUE(r.ok()) << r.error;
  // The file now holds the 300,000 new bytes. The written callback saw exactly those bytes, and no
  // temporary file is left in the folder.
  ASSERT_EQ(Bytes().size(), 300'000u);
  EXPECT_EQ(Bytes().substr(0, 3), "ABC");
  EXPECT_EQ(seen, Bytes());
  EXPECT_TRUE(FindAbandonedTemporaries("C:\\dl").empty());
}

TEST_F(NetFileTest, AnythingLessLeavesTheOldFileAndNoTemporary) {
  HttpAnswer cut = HttpAnswer::Text(std::string(100'000, 'n'));
  cut.close_after = 50'000;
  struct Case {
    const char* name;
    HttpAnswer answer;
    bool accept;
    NetResult result;
  };
  // A 404, a cut-off body and a download refused by accept all leave "old" in place and no
  // temporary behind. The 404 still gives kOk, but ok() is false.
  const Case cases[] = {
      {"not found", HttpAnswer::Text("gone", 404), true, NetResult::kOk},
      {"cut off", cut, true, NetResult::kTruncated},
      {"refused by the caller", HttpAnswer::Text("new"), false, NetResult::kRejected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Set("/kgseed.dat", c.answer);
    prefix_.Put("C:\\dl\\kgseed.dat", "old");
    FileDownload how;
    how.accept = [&c] { return c.accept; };
    const HttpResponse r =
        HttpGetToFile(Request(server_.Url("/kgseed.dat")), "C:\\dl\\kgseed.dat", how);
    EXPECT_EQ(r.result, c.result);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(Bytes(), "old");
    EXPECT_TRUE(FindAbandonedTemporaries("C:\\dl").empty());
  }
}

TEST_F(NetFileTest, AFileThatCannotBeMadeFailsWithoutTraffic) {
  server_.Set("/x", HttpAnswer::Text("x"));
  // The target's directory does not exist, so the download fails as kSinkFailed before any request
  // is sent.
  const HttpResponse r = HttpGetToFile(Request(server_.Url("/x")), "C:\\missing\\x");
  EXPECT_EQ(r.result, NetResult::kSinkFailed);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(NetFileTest, AFileHeldOpenIsNotReplaced) {
  server_.Set("/kgseed.dat", HttpAnswer::Text("new"));
  prefix_.Put("C:\\dl\\kgseed.dat", "old");
  // The file is held open with only read sharing, so replacing it fails with a sharing violation.
  // Releasing the handle then lets the test read the old content back.
  auto held = File::Open("C:\\dl\\kgseed.dat", kGenericRead, kShareRead,
                         Disposition::kOpenExisting);
  ASSERT_NE(held, nullptr);
  const HttpResponse r = HttpGetToFile(Request(server_.Url("/kgseed.dat")), "C:\\dl\\kgseed.dat");
  EXPECT_EQ(r.result, NetResult::kSinkFailed);
  EXPECT_EQ(GetLastError(), kErrorSharingViolation);
  held.reset();
  EXPECT_EQ(Bytes(), "old");
}

}  // namespace
}  // namespace kst::platform
