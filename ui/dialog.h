// A dialog as its controller describes it to a view, and the user's answer.
//
// Controllers (in the module that owns the dialog) build a DialogRequest with
// the dialog's resource name or number, its caption and its controls; the
// view in force (ui/view.h) shows it and returns a DialogResult. Controls are
// listed in dialog order; results refer to them by position within their kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kst::ui {

// Button identifiers (the dialog results of Windows).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

inline constexpr int kProgressRange = 1000;

enum class ItemKind {
  kText,      // static text
  kButton,    // push button; `id` is what pressing it returns
  kRadio,     // one of a group; `checked` marks the initial choice
  kCheck,     // check box
  kEdit,      // edit field with `text` as its initial content
  kPassword,  // edit field that hides what is typed
  kList,      // list or list view; `rows` are its lines
  kChoice,    // drop-down list; `rows` are its items, `selected` the initial one
  kProgress,  // progress bar of 0..1000; `text` is the position, "" while it is hidden
};

// Where a view puts a window when it opens.
enum class Placement {
  kCentred,
  kBottomRight,  // the screen's bottom-right corner, clear of the task bar
};

struct DialogItem {
  ItemKind kind = ItemKind::kText;
  int id = 0;        // control id of the resource (for buttons: the result)
  std::string text;  // label, or the initial text of an edit field
  bool checked = false;
  bool enabled = true;
  std::vector<std::string> rows;  // kList and kChoice
  int group = 0;                  // kRadio: radios of one group exclude each other
  int selected = -1;              // kChoice: the item chosen at first (-1: none)
};

struct DialogRequest {
  std::string dialog;  // resource name or number, e.g. "1152"; "MessageBox" for message boxes
  std::string caption;
  std::vector<DialogItem> items;
  int default_button = IDOK;
  // What closing the dialog without a choice answers (Esc, the close box, a
  // script without an answer).
  int cancel_button = IDCANCEL;
  uint32_t flags = 0;      // message boxes: the MB_ flags
  std::string background;  // the dialog's background picture, e.g. "bkimage\tlb_16.bmp"
  Placement placement = Placement::kCentred;

  // Builders, for brevity in controllers.
  DialogRequest& Text(std::string text, int id = 0);
  DialogRequest& Button(int id, std::string label);
  DialogRequest& Radio(int id, std::string label, bool checked = false, int group = 0);
  DialogRequest& Check(int id, std::string label, bool checked = false);
  DialogRequest& Edit(int id, std::string initial = {}, bool password = false);
  DialogRequest& List(int id, std::vector<std::string> rows);
  DialogRequest& Choice(int id, std::vector<std::string> rows, int selected);
  // `position` in 0..1000, or -1 for a bar that is hidden.
  DialogRequest& Progress(int id, int position);

  // Every static text, joined by "\n".
  std::string JoinedText() const;
  // Labels of the buttons in order.
  std::vector<std::string> ButtonLabels() const;
  // Items of one kind, in dialog order (kEdit and kPassword count as one kind).
  std::vector<const DialogItem*> ItemsOf(ItemKind kind) const;
  bool HasButton(int id) const;
};

// A progress bar's item text: the position, "" for a hidden bar (-1).
std::string ProgressText(int position);
// The position a progress text shows, clamped to 0..1000; -1 when hidden.
int ProgressPosition(std::string_view text);

struct DialogResult {
  int button = IDCANCEL;           // id of the button that ended the dialog
  int radio = -1;                  // index among the radio items; -1: as initially checked
  std::vector<int> radios;         // every radio chosen (indexes among all radio items)
  std::vector<int> choices;        // item chosen in each drop-down list, in order; -1: as at first
  std::vector<std::string> edits;  // final text of each edit/password item, in order
  std::vector<bool> checks;        // state of each check item, in order
  std::vector<int> selection;      // chosen rows of the first list
  bool unanswered = false;         // the view had no answer and used cancel_button

  // The chosen radio's index within `group`, taking the initial state into
  // account (-1: none).
  int ChosenRadio(const DialogRequest& request, int group = 0) const;
  // The item chosen in the drop-down list `index`, or its initial one.
  int ChosenItem(const DialogRequest& request, size_t index) const;
  // Edit text by index, or the item's initial text when the view left it.
  std::string EditText(const DialogRequest& request, size_t index) const;
  bool Checked(const DialogRequest& request, size_t index) const;
};

}  // namespace kst::ui
