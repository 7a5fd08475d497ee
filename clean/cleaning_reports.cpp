/*
 * Builds the two report dialogs from counter sections read with ReadCounters. Each report has one
 * row per category in the mode's report order, then a spacer row and a total row. A row is the
 * tab-separated text "label, items, bytes", and Report puts the heading row in front and adds the
 * shared layout. The cleaned report adds up its own totals, while the found report reads a
 * separate total section.
 */
#include "clean/cleaning_reports.h"

#include <vector>

#include "clean/cleaning_set.h"
#include "clean/format_text.h"
#include "clean/trace_files.h"
#include "core/string_table.h"
#include "ui/view.h"

namespace kst::clean {
namespace {

constexpr uint32_t kIdsTitleBrowser = 57880;
constexpr uint32_t kIdsTitleWindows = 57881;
constexpr uint32_t kIdsName = 57947;
constexpr uint32_t kIdsItemsCleaned = 57950;
constexpr uint32_t kIdsMemoryRecovered = 57951;
constexpr uint32_t kIdsMemoryOccupied = 57952;
constexpr uint32_t kIdsNoBytes = 57953;
constexpr uint32_t kIdsBytes = 57909;
constexpr uint32_t kIdsTotalCleaned = 57908;
constexpr uint32_t kIdsTotalFound = 57964;
constexpr uint32_t kIdsItemsFind = 58018;
constexpr char kNote[] = "Note: Computer Cleaning will not clean those Basic System Files.";

// A count of zero or less shows the no-bytes string; otherwise the thousands-formatted number is
// put into the bytes format string, so 1234567 goes in as "1,234,567".
std::string Bytes(int64_t bytes) {
  if (bytes < 1) return core::LoadString(kIdsNoBytes);
  return FormatText(core::LoadString(kIdsBytes).c_str(), FormatThousands(bytes).c_str());
}

// Any mode other than kReportModeBrowser gets the Windows rows.
std::vector<int> RowsOf(int mode) {
  if (mode == kReportModeBrowser) return {kBrowserOrder.begin(), kBrowserOrder.end()};
  return {kWindowsOrder.begin(), kWindowsOrder.end()};
}

ui::DialogRequest Report(const char* dialog, int mode, const char* subtitle,
                         std::vector<std::string> rows, uint32_t items_column,
                         uint32_t bytes_column, const char* button, const char* background) {
  // The heading row becomes the first list row; items_column and bytes_column choose that report's
  // column titles.
  rows.insert(rows.begin(), core::LoadString(kIdsName) + "\t" + core::LoadString(items_column) +
                                "\t" + core::LoadString(bytes_column));
  ui::DialogRequest request;
  request.dialog = dialog;
  request.background = background;
  request.caption =
      core::LoadString(mode == kReportModeBrowser ? kIdsTitleBrowser : kIdsTitleWindows);
  request.Text(subtitle)
      .List(kReportListId, std::move(rows))
      .Text(kNote)
      .Button(ui::IDOK, button)
      .Button(ui::IDCANCEL, "&Close");
  return request;
}

}  // namespace

std::string FormatThousands(int64_t n) {
  const std::string digits = std::to_string(n);
  if (digits.size() < 4) return digits;
  // The first length mod 3 digits lead and the rest follow in threes. For "1234567", head is 1,
  // giving "1", ",234", ",567". For "123456", head is 0 and no comma is put before the first
  // group, giving "123,456".
  const size_t head = digits.size() % 3;
  std::string out = digits.substr(0, head);
  for (size_t i = head; i < digits.size(); i += 3) {
    if (!out.empty()) out += ",";
    out += digits.substr(i, 3);
  }
  return out;
}

ui::DialogRequest LastItemsCleanedRequest(int mode) {
  std::vector<std::string> rows;
  // Totals are added up here from the same counters that fill the rows, not read from a total
  // section.
  int64_t items_total = 0, bytes_total = 0;
  for (int c : RowsOf(mode)) {
    const TraceAmount amount = ReadCounters(kCategories[c].cleaned_section);
    // Item counts below 1 are shown as "--".
    rows.push_back(core::LoadString(kCategories[c].label) + "\t" +
                   (amount.items < 1 ? "--" : FormatThousands(amount.items)) + "\t" +
                   Bytes(amount.bytes));
    items_total += amount.items;
    bytes_total += amount.bytes;
  }
  // The spacer row holds only spaces and two tabs, which gives it three blank columns.
  rows.push_back("    \t\t");
  rows.push_back(core::LoadString(kIdsTotalCleaned) + "\t" +
                 (items_total < 1 ? "--" : FormatThousands(items_total)) + "\t" +
                 Bytes(bytes_total));
  return Report("1160", mode, "(Report about items cleaned during the last cleaning)",
                std::move(rows), kIdsItemsCleaned, kIdsMemoryRecovered, "&New Items Found",
                "bkimage\\tlb_11.bmp");
}

ui::DialogRequest NewItemsFoundRequest(int mode) {
  std::vector<std::string> rows;
  for (int c : RowsOf(mode)) {
    const TraceAmount amount = ReadCounters(kCategories[c].analysis_section);
    // Here only an item count of exactly 0 shows "--", whereas the cleaned report hides anything
    // below 1.
    rows.push_back(core::LoadString(kCategories[c].label) + "\t" +
                   (amount.items == 0 ? "--" : FormatThousands(amount.items)) + "\t" +
                   Bytes(amount.bytes));
  }
  rows.push_back("   \t\t");
  // The total is read from its own section rather than added up from the rows, so it need not
  // equal their sum.
  const TraceAmount total = ReadCounters(mode == kReportModeBrowser ? "LNTOTAL" : "LNTOTALDA");
  rows.push_back(core::LoadString(kIdsTotalFound) + "\t" +
                 (total.items == 0 ? "--" : FormatThousands(total.items)) + "\t" +
                 Bytes(total.bytes));
  return Report("1161", mode, "(Report about new items to be cleaned in the next cleaning)",
                std::move(rows), kIdsItemsFind, kIdsMemoryOccupied, "&Last Items Cleaned",
                "bkimage\\tlb_12.bmp");
}

bool ShowLastItemsCleaned(ui::WindowHandle owner, int mode) {
  // Every way out except the IDOK button counts as false, including Close.
  return ui::ShowDialog(owner, LastItemsCleanedRequest(mode)).button == ui::IDOK;
}

bool ShowNewItemsFound(ui::WindowHandle owner, int mode) {
  return ui::ShowDialog(owner, NewItemsFoundRequest(mode)).button == ui::IDOK;
}

}  // namespace kst::clean
