// kst-clean: Computer Cleaning from the command line, with the product's own
// code: the categories, a preview of what each would remove, a cleaning of
// chosen categories, and the "Last Items Cleaned" counters.
#include <cstdio>
#include <string>
#include <vector>

#include "clean/analysis.h"
#include "clean/cleaning_reports.h"
#include "clean/cleaning_run.h"
#include "clean/cleaning_set.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "core/string_table.h"
#include "tools/common/guarded_main.h"
#include "tools/common/installed_program.h"
#include "tools/common/tool_command_line.h"

namespace {

using namespace kst::clean;

using kst::tools::Fail;
using kst::tools::kExitOk;

constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-clean",
    .synopsis =
        "list\n"
        "preview [CATEGORY...]\n"
        "clean CATEGORY...\n"
        "report [browser|windows]",
    .purpose = "Computer Cleaning of a machine prefix: preview, clean and report.",
    .body =
        "  list      the categories, by the names the other commands take\n"
        "  preview   the items and bytes each category holds now (all when none is\n"
        "            named), counted as the analysis counts them\n"
        "  clean     removes the named categories' traces and prints what was\n"
        "            removed; 'browser', 'windows' and 'all' name groups\n"
        "  report    the \"Last Items Cleaned\" counters of the last cleaning\n",
    .exit_status =
        "  0  done\n"
        "  2  an error (bad arguments, an unknown category, no suite in the prefix)\n",
};

// Set once in ToolMain before any command runs; Clean and Report refuse to work while it is false.
bool installed_ = false;
bool Installed() { return installed_; }

// Category indexes in report order for the names given; false on an unknown one.
bool Choose(const std::vector<std::string>& names, std::vector<int>* chosen, std::string* bad) {
  // Every category starts switched on when no names are given, so preview with no arguments shows
  // all of them.
  std::vector<bool> on(kCategoryCount, names.empty());
  for (const std::string& name : names) {
    bool known = false;
    for (int c = 0; c < kCategoryCount; ++c) {
      // One name may match several categories: "all" matches each one, "browser" those flagged
      // browser, "windows" the rest, besides an exact category name.
      const bool group = (name == "all") || (name == "browser" && kCategories[c].browser) ||
                         (name == "windows" && !kCategories[c].browser);
      if (group || name == kCategories[c].name) {
        on[c] = true;
        known = true;
      }
    }
    // The first name that matches nothing stops the choice and is handed back through bad.
    if (!known) {
      *bad = name;
      return false;
    }
  }
  // Output follows the browser order, then the windows order, whatever order or repetition the
  // names came in, since on holds one flag per category.
  for (int c : kBrowserOrder) {
    if (on[c]) chosen->push_back(c);
  }
  for (int c : kWindowsOrder) {
    if (on[c]) chosen->push_back(c);
  }
  return true;
}

void PrintRow(const std::string& name, const std::string& items, const std::string& bytes) {
  // The name is left-aligned in 14 characters, the count right-aligned in 12, then come the bytes.
  std::printf("%-14s %12s  %s\n", name.c_str(), items.c_str(), bytes.c_str());
}

int List() {
  for (int c : kBrowserOrder)
    std::printf("%-14s browser  %s\n", kCategories[c].name,
                kst::core::LoadString(kCategories[c].label).c_str());
  for (int c : kWindowsOrder)
    std::printf("%-14s windows  %s\n", kCategories[c].name,
                kst::core::LoadString(kCategories[c].label).c_str());
  return kExitOk;
}

int Preview(const std::vector<int>& chosen) {
  // All amounts come from this one measuring pass, made before anything is printed.
  const Analysis analysis = MeasureTraces();
  TraceAmount total;
  PrintRow("category", "items", "bytes");
  for (int c : chosen) {
    // A category whose location was not found prints "-" and is left out of the total.
    if (!analysis.found[c]) {
      PrintRow(kCategories[c].name, "-", "(location not available)");
      continue;
    }
    total.Add(*analysis.found[c]);
    PrintRow(kCategories[c].name, FormatThousands(analysis.found[c]->items),
             FormatThousands(analysis.found[c]->bytes));
  }
  PrintRow("total", FormatThousands(total.items), FormatThousands(total.bytes));
  return kExitOk;
}

void PrintCounters(const std::vector<int>& chosen) {
  PrintRow("category", "removed", "bytes");
  for (int c : chosen) {
    const TraceAmount amount = ReadCounters(kCategories[c].cleaned_section);
    // Counters below 1 print as "--".
    PrintRow(kCategories[c].name, amount.items < 1 ? "--" : FormatThousands(amount.items),
             amount.bytes < 1 ? "--" : FormatThousands(amount.bytes));
  }
}

int Clean(const std::vector<int>& chosen) {
  if (!Installed())
    return Fail("Kestrel is not installed in this prefix, so nothing records what is removed");
  CleaningSet selection;
  // Only chosen categories are set in the selection, so enabling both groups in CleanGroups still
  // cleans just those; the printed counters are then read back per category.
  for (int c : chosen) selection.Set(c, 1);
  kst::core::AddStatistic("autocleanp", 1);
  CleanGroups(selection, /*browser=*/true, /*windows=*/true);
  PrintCounters(chosen);
  return kExitOk;
}

int Report(const std::vector<std::string>& args) {
  if (args.size() > 1 || (args.size() == 1 && args[0] != "browser" && args[0] != "windows"))
    return Fail("report takes 'browser' or 'windows'");
  if (!Installed()) return Fail("Kestrel is not installed in this prefix");
  for (int mode : {kReportModeBrowser, kReportModeWindows}) {
    // With an argument, only the matching mode prints: for "windows", the browser pass is skipped
    // because false differs from true.
    if (!args.empty() && (args[0] == "browser") != (mode == kReportModeBrowser)) continue;
    const kst::ui::DialogRequest report = LastItemsCleanedRequest(mode);
    std::printf("%s - Last Items Cleaned\n", report.caption.c_str());
    for (const kst::ui::DialogItem* list : report.ItemsOf(kst::ui::ItemKind::kList)) {
      for (const std::string& row : list->rows) {
        std::vector<std::string> cells;
        // Splits the row at tabs; once no tab remains, tab - start with npos takes the rest of the
        // row.
        for (size_t start = 0;;) {
          size_t tab = row.find('\t', start);
          cells.push_back(row.substr(start, tab - start));
          if (tab == std::string::npos) break;
          start = tab + 1;
        }
        // Pads a short row with empty cells, or drops cells past the third, so three columns
        // always print; "a\tb" prints a, b and an empty column.
        cells.resize(3);
        std::printf("  %-38s %14s  %s\n", cells[0].c_str(), cells[1].c_str(), cells[2].c_str());
      }
    }
  }
  return kExitOk;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartMachineCommand(kHelp, argc, argv, &args)) return *done;
  // The counters live beside the installed program, not beside this tool.
  installed_ = !kst::tools::ActAsInstalledProgram().empty();
  // The first argument picks the command; list and report check their own arguments, while preview
  // and clean share category choosing.
  const std::string command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "list") return rest.empty() ? List() : Fail("list takes no arguments");
  if (command == "report") return Report(rest);
  if (command != "preview" && command != "clean")
    return kst::tools::UsageError("unknown command '" + command + "'");
  // clean with no categories is refused, whereas preview with none means all of them.
  if (command == "clean" && rest.empty()) return Fail("clean needs the categories to clean");
  std::vector<int> chosen;
  std::string bad;
  if (!Choose(rest, &chosen, &bad))
    return Fail("unknown category '" + bad + "' (see kst-clean list)");
  return command == "preview" ? Preview(chosen) : Clean(chosen);
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-clean", ToolMain, argc, argv);
}
