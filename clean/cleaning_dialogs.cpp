/*
 * Builds the two selection dialogs with ui::ShowDialog and loops so that a dialog can be shown
 * again with new box states. Each dialog starts from a stored CleaningSet: the manual set for the
 * clean dialog and the start-up set for the settings dialog. The on-screen states live in a local
 * vector that runs parallel to the box list. Only Start or OK writes the boxes back into the set
 * and calls SaveCleaningSets; any other button returns IDCANCEL and leaves the set as it was.
 */
#include "clean/cleaning_dialogs.h"

#include <array>
#include <vector>

#include "core/string_table.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::clean {
namespace {

constexpr uint32_t kIdsOk = 57809;
constexpr uint32_t kIdsTitleBrowser = 57880;
constexpr uint32_t kIdsTitleWindows = 57881;
constexpr char kCloseBrowserText[] =
    "Please close your Internet Explorer (I.E.) to activate Computer Cleaning now.";

// Check boxes in dialog order.
constexpr std::array<int, 5> kBrowserBoxes = {kCookies, kHistory, kAddressBar, kAutoComplete,
                                              kBrowserTemp};
constexpr std::array<int, 4> kWindowsBoxes = {kRecycleBin, kDocuments, kSearchRecords, kSystemTemp};

// Browser boxes always come first and Windows boxes after them; RunCleaningSettingsDialog relies
// on this order to place the browser default button after the fifth box. With both flags false the
// result is empty.
std::vector<int> BoxesOf(bool browser, bool windows) {
  std::vector<int> boxes;
  if (browser) boxes.insert(boxes.end(), kBrowserBoxes.begin(), kBrowserBoxes.end());
  if (windows) boxes.insert(boxes.end(), kWindowsBoxes.begin(), kWindowsBoxes.end());
  return boxes;
}

}  // namespace

int RunCleanDialog(ui::WindowHandle owner, bool browser, CleaningSets* sets) {
  // Passing !browser shows exactly one group: true gives the five browser boxes, false gives the
  // four Windows boxes.
  const std::vector<int> boxes = BoxesOf(browser, !browser);
  std::vector<bool> checked;
  for (int c : boxes) checked.push_back(sets->manual.Get(c) != 0);
  // Each pass rebuilds the request from `checked`, so changing `checked` and continuing shows the
  // dialog again with those states.
  for (;;) {
    ui::DialogRequest request;
    request.dialog = browser ? "203" : "204";
    request.caption = core::LoadString(browser ? kIdsTitleBrowser : kIdsTitleWindows);
    for (size_t i = 0; i < boxes.size(); ++i)
      request.Check(kCategories[boxes[i]].control, kCategories[boxes[i]].caption, checked[i]);
    request.Button(kIdStart, "&Start")
        .Button(browser ? kIdBrowserDefault : kIdWindowsDefault, "Set &As Default")
        .Button(ui::IDCANCEL, "&Cancel");
    request.default_button = kIdStart;
    const ui::DialogResult result = ui::ShowDialog(owner, request);
    if (result.button == kIdBrowserDefault || result.button == kIdWindowsDefault) {
      // Every box is set to false rather than read from the result, so any box the user changed
      // before pressing the button is lost as well.
      checked.assign(boxes.size(), false);
      continue;
    }
    // Any other button, including closing the dialog, returns IDCANCEL and leaves the manual set
    // untouched.
    if (result.button != kIdStart) return ui::IDCANCEL;
    bool any = false;
    for (size_t i = 0; i < boxes.size(); ++i) {
      // Box i is read in the order the Check calls were added, which is the order of `boxes`.
      const bool on = result.Checked(request, i);
      sets->manual.Set(boxes[i], on ? 1 : 0);
      any = any || on;
    }
    // The notice appears only in the browser dialog and only when at least one box ended up
    // checked; IDOK is returned either way.
    if (browser && any) {
      ui::MessageBox(owner, kCloseBrowserText, core::LoadString(kIdsOk),
                     ui::MB_OK | ui::MB_ICONINFORMATION | ui::MB_TOPMOST);
    }
    SaveCleaningSets(*sets);
    return ui::IDOK;
  }
}

int RunCleaningSettingsDialog(ui::WindowHandle owner, CleaningSets* sets) {
  const std::vector<int> boxes = BoxesOf(true, true);
  std::vector<bool> checked;
  // The settings dialog starts from the start-up set, not the manual set.
  for (int c : boxes) checked.push_back(sets->startup.Get(c) != 0);
  for (;;) {
    ui::DialogRequest request;
    request.dialog = "1185";
    request.caption = "Computer Cleaning - Settings";
    for (size_t i = 0; i < boxes.size(); ++i) {
      request.Check(kCategories[boxes[i]].control, kCategories[boxes[i]].caption, checked[i]);
      // When i is 4, the fifth and last browser box has just been added, so the browser default
      // button sits between the two groups; the Windows default button follows the loop.
      if (i + 1 == kBrowserBoxes.size()) request.Button(kIdBrowserDefault, "&Set As Default");
    }
    request.Button(kIdWindowsDefault, "&Set As Default")
        .Button(ui::IDOK, "&OK")
        .Button(ui::IDCANCEL, "&Cancel");
    const ui::DialogResult result = ui::ShowDialog(owner, request);
    if (result.button == kIdBrowserDefault || result.button == kIdWindowsDefault) {
      // Unlike the clean dialog, this keeps the states now on screen and clears only the pressed
      // group, chosen by each category's browser field. For example, with Cookies and Recycle Bin
      // checked, the browser default button clears Cookies and Recycle Bin stays checked.
      for (size_t i = 0; i < boxes.size(); ++i) {
        checked[i] = result.Checked(request, i);
        const bool in_group = kCategories[boxes[i]].browser == (result.button == kIdBrowserDefault);
        if (in_group) checked[i] = false;
      }
      continue;
    }
    // Cancel leaves the start-up set unchanged.
    if (result.button != ui::IDOK) return ui::IDCANCEL;
    for (size_t i = 0; i < boxes.size(); ++i)
      sets->startup.Set(boxes[i], result.Checked(request, i) ? 1 : 0);
    SaveCleaningSets(*sets);
    return ui::IDOK;
  }
}

}  // namespace kst::clean
