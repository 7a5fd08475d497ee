// How a dialog's items read as lines of a form.
#include "ui/qt/form_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kst::ui::qt {
namespace {

using Kind = FormLine::Kind;

// Turns a plan into one string: each line as its kind's name followed by the indexes of its items,
// then the bottom buttons and the status panes. For example two labelled pairs and an OK button
// read "labelled 0 1; labelled 2 3; bottom 4; status". kNames must list one name per
// FormLine::Kind, in the enum's order, since the kind's value indexes it.
std::string Describe(const FormPlan& plan) {
  static const char* const kNames[] = {"item", "heading", "labelled", "option",
                                       "buttons", "note", "checked-list"};
  std::string text;
  for (const FormLine& line : plan.lines) {
    text += kNames[static_cast<int>(line.kind)];
    // Item indexes count the request's items from 0 in the order the builder calls added them.
    for (size_t item : line.items) text += " " + std::to_string(item);
    text += "; ";
  }
  text += "bottom";
  for (size_t item : plan.bottom_buttons) text += " " + std::to_string(item);
  text += "; status";
  for (size_t item : plan.status_panes) text += " " + std::to_string(item);
  return text;
}

// A named request and the description its plan must produce.
struct Case {
  const char* name;
  DialogRequest request;
  const char* plan;
};

// An empty request to chain builder calls on, so each case fits in one expression.
DialogRequest Request() { return DialogRequest{}; }

TEST(FormPlanTest, ItemsReadAsLines) {
  // A header row and two data rows, columns split by a tab; row checks are matched against the two
  // data rows only, so two checks named a.dll and b.dll match but three do not.
  const std::vector<std::string> rows{"Object\tLocation", "a.dll\tC:\\", "b.dll\tC:\\"};
  // An empty text with no id is left out of every line, while one given an id stays as an item;
  // the text with id 59392 in the table case becomes status pane 4 instead of a line.
  const Case cases[] = {
      {"a short text names the field after it",
       Request().Text("User Name").Edit(1).Text("Password").Edit(2, {}, true).Button(IDOK, "OK"),
       "labelled 0 1; labelled 2 3; bottom 4; status"},
      {"a text ending in a colon names the text after it, trailing blanks or not",
       Request().Text("Hacker: ").Text("Trojan.Sample").Text("File:").Text("C:\\a.exe"),
       "labelled 0 1; labelled 2 3; bottom; status"},
      {"a full-width colon too", Request().Text("\xE6\x96\x87\xE4\xBB\xB6\xEF\xBC\x9A").Text("C:\\a.exe"),
       "labelled 0 1; bottom; status"},
      {"a sentence before a text stays a line of its own",
       Request().Text("Do you want to delete this file?").Text("C:\\report.doc"),
       "item 0; item 1; bottom; status"},
      {"a title heads the radios under it",
       Request().Text("Quick System Scan").Radio(1, "No Schedule").Radio(2, "Daily"),
       "heading 0; item 1; item 2; bottom; status"},
      {"a question or a long line before radios is no title",
       Request()
           .Text("Do you want to Securely Delete it?")
           .Radio(1, "No")
           .Text("The following objects will go now")
           .Radio(2, "Yes"),
       "item 0; item 1; item 2; item 3; bottom; status"},
      {"a radio keeps its drop-down lists and the words that end its sentence",
       Request()
           .Radio(1, "Monthly: Scan on Day ")
           .Choice(2, {"01", "02"}, 0)
           .Text("of the Month.")
           .Radio(3, "Weekly: Scan at")
           .Choice(4, {"Sunday"}, 0)
           .Choice(5, {" 0:00"}, 0)
           .Text("Daily"),
       "option 0 1 2; option 3 4 5; item 6; bottom; status"},
      {"a button among the controls keeps the text that explains it",
       Request()
           .Text("Action")
           .Button(1000, "&Auto-Treat")
           .Text("Kestrel will auto-treat the Hacker securely.")
           .Button(1001, "&Skip")
           .Text("The File will not be changed.")
           .Check(1002, "Apply to all"),
       "heading 0; note 1 2; note 3 4; item 5; bottom; status"},
      {"a button that acts on the controls stays with them, the dialog's own go to the bottom",
       Request()
           .Radio(1, "No Schedule")
           .Button(32795, "Set As Default")
           .Text("Full System Scan")
           .Radio(2, "No Schedule")
           .Button(32796, "Set As Default")
           .Button(IDOK, "&OK")
           .Button(IDCANCEL, "&Cancel"),
       "item 0; buttons 1; heading 2; item 3; buttons 4; bottom 5 6; status"},
      {"a button after the dialog's default stays in the bottom row with it",
       [] {
         // default_button is a field, not a builder call, so the request is built in a lambda that
         // is called at once.
         DialogRequest request;
         request.Check(1, "Clean I.E. Cookies.")
             .Button(1002, "&Start")
             .Button(1003, "Set &As Default")
             .Button(IDCANCEL, "&Cancel");
         // With 1002 as the default, the buttons after it, "Set &As Default" included, join it in
         // the bottom row rather than staying among the controls.
         request.default_button = 1002;
         return request;
       }(),
       "item 0; bottom 1 2 3; status"},
      {"a window's only button ends it from the bottom",
       Request().Text("Scanning").Text("", 1001).Button(1002, "&Stop Scan"),
       "item 0; item 1; bottom 2; status"},
      {"a table takes one check per row as its rows' boxes",
       Request().Text("Found:").List(9, rows).Check(10, "a.dll").Check(11, "b.dll").Text("2 objects", 59392)
           .Button(IDOK, "&Delete"),
       "item 0; checked-list 1 2 3; bottom 5; status 4"},
      {"checks that do not match the rows stay boxes",
       Request().List(9, rows).Check(10, "a.dll").Check(11, "b.dll").Check(12, "c.dll"),
       "item 0; item 1; item 2; item 3; bottom; status"},
      {"an empty table has no row checks", Request().List(9, {"Object\tLocation"}).Check(10, "Apply"),
       "item 0; item 1; bottom; status"},
      {"an empty text shows only when the program fills it later",
       Request().Text("").Text("", 1050).Text("Done"), "item 1; item 2; bottom; status"},
  };
  // The case's name is printed with any mismatch, since one test covers every case.
  for (const Case& c : cases) EXPECT_EQ(Describe(PlanForm(c.request)), c.plan) << c.name;
}

}  // namespace
}  // namespace kst::ui::qt
