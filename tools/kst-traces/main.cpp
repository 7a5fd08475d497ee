// kst-traces: leaves usage traces in a machine prefix as a user's browsing
// and desktop work would, and lists the traces that are there now.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/guarded_main.h"
#include "tools/common/tool_command_line.h"
#include "tools/traces/trace_writer.h"

namespace {

using kst::tools::Fail;
using kst::tools::kExitOk;
constexpr int kExitFailed = 1;

constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-traces",
    .synopsis =
        "make [SITES]\n"
        "add KIND ARG [TEXT]\n"
        "list",
    .purpose = "Leaves a user's usage traces in a machine prefix and lists them.",
    .body =
        "  make      browses SITES sites (default 5) like a user: cached pages,\n"
        "            history, cookies, typed addresses, AutoComplete entries,\n"
        "            Documents records, search records, recycled and temporary files\n"
        "  add KIND  one trace; KIND and its arguments are one of:\n"
        "              cookie HOST [TEXT]      readonly-cookie HOST [TEXT]\n"
        "              cache URL [BODY]        history URL [TITLE]\n"
        "              typed URL               autocomplete FIELD VALUE\n"
        "              document PATH           search TEXT\n"
        "              recycled PATH [TEXT]    temp NAME [TEXT]\n"
        "              browse URL [BODY]\n"
        "  list      one line per trace, kind first\n",
    .exit_status =
        "  0  done\n"
        "  1  a trace could not be written\n"
        "  2  an error (bad arguments, an unusable prefix)\n",
};

// Each site i gets an index page through Browse, a logo cache entry of 100*i 'G' bytes (300 for
// site 3), and a typed URL. Five single traces follow after the loop.
bool Make(int sites) {
  using namespace kst::traces;
  bool ok = true;
  for (int i = 1; i <= sites; ++i) {
    const std::string site = "http://www.site" + std::to_string(i) + ".test/";
    // ok stands right of &&, so every trace is still attempted after one fails, and the result is
    // false if any failed.
    ok = Browse(site + "index.html", "<html><body>page " + std::to_string(i) + "</body></html>") &&
         ok;
    ok = AddCacheEntry(site + "logo.gif", std::string(100 * i, 'G')) && ok;
    ok = AddTypedUrl(site) && ok;
  }
  ok = AddAutoComplete("q", "private words") && ok;
  ok = AddDocumentRecord("C:\\Documents and Settings\\letter.doc") && ok;
  ok = AddSearchRecord("secret plans") && ok;
  ok = AddRecycledFile("C:\\old report.txt", "draft") && ok;
  ok = AddTempFile("~setup.tmp", std::string(2048, 'T')) && ok;
  return ok;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartMachineCommand(kHelp, argc, argv, &args)) return *done;
  const std::string command = args[0];
  // Gives the optional TEXT or BODY operand at position i, or the default when it is absent.
  auto arg = [&](size_t i, const char* fallback) {
    return i < args.size() ? args[i] : std::string(fallback);
  };
  if (command == "list") {
    if (args.size() != 1) return Fail("list takes no arguments");
    for (const std::string& line : kst::traces::ListTraces()) std::printf("%s\n", line.c_str());
    return kExitOk;
  }
  if (command == "make") {
    int sites = 5;
    if (args.size() > 2) return Fail("make takes at most one argument");
    if (args.size() == 2) {
      char* end = nullptr;
      // end is checked so trailing characters fail: "12x" leaves end on 'x'. An empty string gives
      // n = 0, and out-of-range input clamps to LONG_MAX; both fail the range check.
      long n = std::strtol(args[1].c_str(), &end, 10);
      if (*end || n < 1 || n > 100000) return Fail("SITES must be a number from 1 to 100000");
      sites = static_cast<int>(n);
    }
    // A trace that could not be written exits 1, apart from the argument errors above.
    return Make(sites) ? kExitOk : kExitFailed;
  }
  if (command != "add") return kst::tools::UsageError("unknown command '" + command + "'");
  // Checked after list and make, so an unknown command is reported before a short operand list.
  if (args.size() < 3) return Fail("add needs a kind and an argument");
  using namespace kst::traces;
  const std::string kind = args[1], a = args[2];
  bool ok;
  if (kind == "cookie" || kind == "readonly-cookie") {
    // The two cookie kinds differ only in the flag; the default text is the lines "id" and "1".
    ok = AddCookie(a, arg(3, "id\n1\n"), kind == "readonly-cookie");
  } else if (kind == "cache") {
    ok = AddCacheEntry(a, arg(3, "<html></html>"));
  } else if (kind == "history") {
    ok = AddHistory(a, arg(3, ""));
  } else if (kind == "typed") {
    ok = AddTypedUrl(a);
  } else if (kind == "autocomplete") {
    // Only autocomplete requires a fourth operand, because its value has no default.
    if (args.size() < 4) return Fail("autocomplete needs a field and a value");
    ok = AddAutoComplete(a, args[3]);
  } else if (kind == "document") {
    ok = AddDocumentRecord(a);
  } else if (kind == "search") {
    ok = AddSearchRecord(a);
  } else if (kind == "recycled") {
    ok = AddRecycledFile(a, arg(3, "deleted"));
  } else if (kind == "temp") {
    ok = AddTempFile(a, arg(3, "temporary"));
  } else if (kind == "browse") {
    ok = Browse(a, arg(3, "<html></html>"));
  } else {
    return kst::tools::UsageError("unknown trace kind '" + kind + "'");
  }
  // Any failed trace exits 1, naming the kind and its first argument.
  if (!ok) return Fail("could not add the " + kind + " trace " + a, kExitFailed);
  return kExitOk;
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-traces", ToolMain, argc, argv);
}
