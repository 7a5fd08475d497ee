// iexplore.exe of the prefix: a browser window without a page view.
//
// Loads the registered browser helper objects and navigates to each address
// in turn, firing the navigation events at them; a helper may cancel a
// navigation. With /fetch an address that opens is also fetched over HTTP.
// A visit leaves its traces in the browser's stores, as the user's browsing
// does. Prints "opened URL" or "cancelled URL" per address. Exit codes: 0 every
// address opened, 1 some navigation was cancelled, 2 a bad command line.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/net.h"
#include "tools/common/tool_command_line.h"
#include "tools/iexplore/browser_host.h"
#include "tools/iexplore/visit_traces.h"
#include "tools/common/guarded_main.h"

namespace {

using namespace kst;

constexpr tools::ToolHelp kHelp = {
    .name = "iexplore.exe",
    .synopsis = "[/fetch] URL...",
    .purpose = "Navigates a browser window of a prefix, with its helper objects, to addresses.",
    .body =
        "Loads the browser helper objects registered in the prefix and navigates\n"
        "to each URL in turn, firing the navigation events at them; a helper may\n"
        "cancel a navigation. Prints \"opened URL\" or \"cancelled URL\" per\n"
        "address. With /fetch an address that opens is also fetched over HTTP.\n"
        "An address that opens goes into the history and the typed addresses;\n"
        "a fetched page also into the cache, and the cookies it sets into the\n"
        "cookie files.\n",
    .exit_status =
        "  0  every address opened\n"
        "  1  some navigation was cancelled\n"
        "  2  a bad command line or no usable prefix\n",
};
// A page larger than this is not kept.
constexpr uint64_t kMaxPageBytes = 16 * 1024 * 1024;

int Fail(const std::string& message) { return tools::Fail(message); }

void Fetch(iexplore::Visit* visit) {
  platform::HttpRequest request;
  request.url = visit->url;
  request.user_agent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
  request.max_redirects = 5;
  request.connect_timeout_ms = 10'000;
  request.stall_timeout_ms = 10'000;
  request.max_bytes = kMaxPageBytes;
  std::string page;
  const platform::HttpResponse response =
      platform::HttpGet(request, [&page](const char* data, size_t size) {
        page.append(data, size);
        return true;
      });
  if (response.result != platform::NetResult::kOk) {
    std::printf("  fetch failed: %s\n", response.error.c_str());
    return;
  }
  visit->fetched = true;
  visit->page = std::move(page);
  visit->cookies = iexplore::CookiesSet(response.headers);
  std::printf("  fetched %d, %zu bytes\n", response.status, visit->page.size());
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = tools::StartTool(kHelp, argc, argv, &args)) return *done;
  bool fetch = false;
  std::vector<std::string> urls;
  for (const std::string& arg : args) {
    if (platform::EqualNoCaseAscii(arg, "/fetch")) {
      fetch = true;
    } else {
      urls.push_back(arg);
    }
  }
  if (urls.empty()) return tools::UsageError("no address given");
  std::string error;
  if (!platform::LoadMachine(&error)) return Fail(error);

  auto window = platform::MakeCom<iexplore::BrowserWindow>();
  window->LoadHelpers();
  bool all_opened = true;
  for (const std::string& url : urls) {
    if (!window->Navigate(url)) {
      std::printf("cancelled %s\n", url.c_str());
      all_opened = false;
      continue;
    }
    std::printf("opened %s\n", url.c_str());
    iexplore::Visit visit;
    visit.url = url;
    if (fetch) Fetch(&visit);
    const std::vector<std::string> stores = iexplore::RecordVisit(visit);
    std::string recorded;
    for (const std::string& store : stores) recorded += (recorded.empty() ? "" : ", ") + store;
    if (!recorded.empty()) std::printf("  recorded in %s\n", recorded.c_str());
  }
  std::fflush(stdout);
  window->Close();
  return all_opened ? 0 : 1;
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("iexplore.exe", ToolMain, argc, argv);
}
