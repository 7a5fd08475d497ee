/*
 * Turns a scan's hits into the rows of the results window, shows the window and removes what the
 * user leaves checked. ShowResultWindow takes the hits from the mode's result file or from the
 * caller, and BuildResultRows drops hits whose object is gone. DescribeResultWindow lists the rows
 * and gives each one a check box, and CleanRows removes the checked ones. One row vector feeds
 * both the window and the cleaning, so row i, check box kRowCheckFirstId + i and checked[i] name
 * the same object.
 */
#include "scan/result_window.h"

#include "core/paths.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "scan/registry_line.h"
#include "scan/result_file.h"
#include "scan/threat_removal.h"
#include "ui/view.h"

namespace kst::scan {
namespace {

// At most `limit` bytes, never splitting a UTF-8 character.
std::string Cut(std::string_view text, size_t limit = kRowTextLimit) {
  if (text.size() <= limit) return std::string(text);
  // When the byte at the limit continues a UTF-8 character, the cut steps back to that character's
  // lead byte and drops the whole character. With limit 259 and a two-byte character at bytes 258
  // and 259, the result keeps bytes 0 to 257.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

std::string WithThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  // Commas go in every three digits from the right: 1234567 gets one at index 4, then one at index
  // 1, giving 1,234,567.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
  return digits;
}

std::string Background(int mode) {
  switch (mode) {
    case kFullScan:
      return "bkimage\\tlb_16.bmp";
    case kCustomScan:
      return "bkimage\\tlb_21.bmp";
    case kActiveProtectCheck:
      return "bkimage\\tlb_20.bmp";
    default:
      return "bkimage\\tlb_17.bmp";
  }
}

std::string RowText(const ResultRow& row) {
  return row.object + "\t" + row.location + "\t" + row.category + "\t" + row.threat + "\t" +
         row.action + "\t" + row.description;
}

}  // namespace

std::vector<ResultRow> BuildResultRows(const HitList& hits) {
  std::vector<ResultRow> rows;
  for (const ThreatRecord& hit : hits) {
    ResultRow row;
    platform::FileInfo info;
    if (core::PathKind(hit.name) == 0 && platform::GetFileInfo(hit.name, &info)) {
      // A path such as C:\dir\a.exe splits at its last backslash into the object a.exe and the
      // location C:\dir\; a name without a backslash keeps an empty location.
      const size_t slash = hit.name.find_last_of('\\');
      row.object = Cut(slash == std::string::npos ? hit.name : hit.name.substr(slash + 1));
      row.location = Cut(slash == std::string::npos ? "" : hit.name.substr(0, slash + 1));
      row.size = info.size;
    } else if (hit.kind == kRegistryKind && RegistryEntryTest(hit.name)) {
      row.object = Cut(hit.name);
      row.registry = true;
    } else {
      continue;  // removed already, a folder, or a value that changed
    }
    // The row removes what was found, never what its cut texts would name.
    row.path = hit.name;
    row.category = Cut(hit.category);
    row.threat = Cut(hit.threat);
    row.action = Cut(hit.action);
    row.description = Cut(hit.description);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string ObjectCountText(size_t rows) {
  return std::to_string(rows) + (rows > 1 ? " objects" : " object");
}

std::string TotalSizeText(const std::vector<ResultRow>& rows) {
  uint64_t bytes = 0;
  for (const ResultRow& row : rows) bytes += row.size;
  // Sizes are summed in bytes and then rounded up to whole kilobytes: 1025 bytes show as 2 KB, and
  // no rows show as 0 KB.
  return WithThousands((bytes + 1023) / 1024) + " KB";
}

ui::DialogRequest DescribeResultWindow(int mode, const std::vector<ResultRow>& rows) {
  std::vector<std::string> lines{"Object\tLocation\tCategory\tThreat\tAction\tDescription"};
  for (const ResultRow& row : rows) lines.push_back(RowText(row));
  ui::DialogRequest request;
  request.dialog = kResultDialog;
  request.caption = core::LoadString(core::kIdsProductName);
  request.background = Background(mode);
  request.Text(rows.empty() ? kNoThreatHeadline : kThreatHeadline)
      .List(kThreatListId, std::move(lines));
  for (size_t i = 0; i < rows.size(); ++i) {
    // Every box starts checked and is labelled with the row's cut object text.
    request.Check(kRowCheckFirstId + static_cast<int>(i), rows[i].object, true);
  }
  request.Text(ObjectCountText(rows.size()), kStatusObjectsId)
      .Text(TotalSizeText(rows), kStatusSizeId)
      .Button(ui::IDOK, "&Delete")
      .Button(ui::IDCANCEL, "&Cancel");
  return request;
}

void CleanRows(const std::vector<ResultRow>& rows, const std::vector<bool>& checked) {
  bool restart_needed = false;
  // Rows past the end of checked are left alone.
  for (size_t i = 0; i < rows.size() && i < checked.size(); ++i) {
    if (!checked[i]) continue;
    if (rows[i].registry) {
      RegistryEntryRemove(rows[i].path);
    } else if (RemoveThreatFile(rows[i].path) == RemovalResult::kAtRestart) {
      // Only a file removal that is put off until the next restart sets the flag; registry
      // removals never set it.
      restart_needed = true;
    }
  }
  // The restart is offered once, after every checked row has been handled.
  if (restart_needed) OfferRestart();
}

int ShowResultWindow(ui::WindowHandle owner, int mode, bool from_file, const HitList& hits) {
  const std::vector<ResultRow> rows = BuildResultRows(from_file ? ReadResultFile(mode) : hits);
  const ui::DialogRequest request = DescribeResultWindow(mode, rows);
  const ui::DialogResult result = ui::ShowDialog(owner, request);
  // Any answer other than IDOK removes nothing and reports IDCANCEL.
  if (result.button != ui::IDOK) return ui::IDCANCEL;
  std::vector<bool> checked;
  for (size_t i = 0; i < rows.size(); ++i) checked.push_back(result.Checked(request, i));
  CleanRows(rows, checked);
  return ui::IDOK;
}

}  // namespace kst::scan
