/*
 * Builds the dialog descriptions that controllers hand to a view and reads the view's answers
 * back. Each builder appends one DialogItem in call order and returns the request for chaining.
 * ItemsOf filters items by kind, treating kPassword as kEdit, and positions in that filtered list
 * are what the vectors of DialogResult index. The result accessors fall back to the request's
 * initial state wherever the view left an entry out. Progress positions travel as item text
 * through ProgressText and ProgressPosition.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <charconv>

namespace kst::ui {

namespace {

DialogItem MakeItem(ItemKind kind, int id, std::string text, bool checked = false) {
  DialogItem item;
  item.kind = kind;
  item.id = id;
  item.text = std::move(text);
  item.checked = checked;
  return item;
}

}  // namespace

std::string ProgressText(int position) {
  // Any negative position becomes "" (hidden); larger ones are capped, so 1500 gives "1000".
  return position < 0 ? std::string() : std::to_string(std::min(position, kProgressRange));
}

int ProgressPosition(std::string_view text) {
  int position = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), position);
  // Empty, malformed, overflowing or trailing-text input is hidden (-1); a parsed "-5" clamps to 0
  // and "1200" to 1000.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return -1;
  return std::clamp(position, 0, kProgressRange);
}

DialogRequest& DialogRequest::Text(std::string text, int id) {
  items.push_back(MakeItem(ItemKind::kText, id, std::move(text)));
  return *this;
}

DialogRequest& DialogRequest::Button(int id, std::string label) {
  items.push_back(MakeItem(ItemKind::kButton, id, std::move(label)));
  return *this;
}

DialogRequest& DialogRequest::Radio(int id, std::string label, bool checked, int group) {
  DialogItem item = MakeItem(ItemKind::kRadio, id, std::move(label), checked);
  item.group = group;
  items.push_back(std::move(item));
  return *this;
}

DialogRequest& DialogRequest::Check(int id, std::string label, bool checked) {
  items.push_back(MakeItem(ItemKind::kCheck, id, std::move(label), checked));
  return *this;
}

DialogRequest& DialogRequest::Edit(int id, std::string initial, bool password) {
  items.push_back(
      MakeItem(password ? ItemKind::kPassword : ItemKind::kEdit, id, std::move(initial)));
  return *this;
}

DialogRequest& DialogRequest::List(int id, std::vector<std::string> rows) {
  // A list carries its content in `rows`; its text stays empty.
  DialogItem item = MakeItem(ItemKind::kList, id, {});
  item.rows = std::move(rows);
  items.push_back(std::move(item));
  return *this;
}

DialogRequest& DialogRequest::Progress(int id, int position) {
  items.push_back(MakeItem(ItemKind::kProgress, id, ProgressText(position)));
  return *this;
}

DialogRequest& DialogRequest::Choice(int id, std::vector<std::string> rows, int selected) {
  DialogItem item = MakeItem(ItemKind::kChoice, id, {});
  item.rows = std::move(rows);
  item.selected = selected;
  items.push_back(std::move(item));
  return *this;
}

std::string DialogRequest::JoinedText() const {
  std::string text;
  for (const DialogItem& item : items) {
    if (item.kind != ItemKind::kText) continue;
    // Separators go only between non-empty results, so ["a", "", "b"] joins to "a\n\nb" while ["",
    // "a"] gives "a".
    if (!text.empty()) text += '\n';
    text += item.text;
  }
  return text;
}

std::vector<std::string> DialogRequest::ButtonLabels() const {
  std::vector<std::string> labels;
  for (const DialogItem& item : items) {
    if (item.kind == ItemKind::kButton) labels.push_back(item.text);
  }
  return labels;
}

std::vector<const DialogItem*> DialogRequest::ItemsOf(ItemKind kind) const {
  std::vector<const DialogItem*> found;
  for (const DialogItem& item : items) {
    // Password fields are edit fields to everyone who reads results.
    const ItemKind actual = item.kind == ItemKind::kPassword ? ItemKind::kEdit : item.kind;
    // Asking for kEdit or kPassword returns both kinds interleaved in dialog order, matching how
    // views fill `edits`.
    if (actual == (kind == ItemKind::kPassword ? ItemKind::kEdit : kind)) found.push_back(&item);
  }
  return found;
}

bool DialogRequest::HasButton(int id) const {
  for (const DialogItem& item : items) {
    if (item.kind == ItemKind::kButton && item.id == id) return true;
  }
  return false;
}

int DialogResult::ChosenRadio(const DialogRequest& request, int group) const {
  // Indexes in `radios` and `radio` count among all radios; index_in_group turns one into a
  // position within `group`, or -1 when it is out of range or belongs to another group.
  const auto all = request.ItemsOf(ItemKind::kRadio);
  std::vector<const DialogItem*> members;
  for (const DialogItem* item : all) {
    if (item->group == group) members.push_back(item);
  }
  auto index_in_group = [&](int pick) {
    if (pick < 0 || static_cast<size_t>(pick) >= all.size()) return -1;
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i] == all[static_cast<size_t>(pick)]) return static_cast<int>(i);
    }
    return -1;
  };
  // The last pick in the group wins, as the last click does.
  for (auto it = radios.rbegin(); it != radios.rend(); ++it) {
    if (int chosen = index_in_group(*it); chosen >= 0) return chosen;
  }
  // `radio` is consulted only after every entry in `radios`, then the first checked member.
  if (int chosen = index_in_group(radio); chosen >= 0) return chosen;
  for (size_t i = 0; i < members.size(); ++i) {
    if (members[i]->checked) return static_cast<int>(i);
  }
  return -1;
}

int DialogResult::ChosenItem(const DialogRequest& request, size_t index) const {
  const auto lists = request.ItemsOf(ItemKind::kChoice);
  if (index >= lists.size()) return -1;
  const int rows = static_cast<int>(lists[index]->rows.size());
  // A missing, -1 or out-of-range entry falls back to `selected`, which may itself be -1.
  if (index < choices.size() && choices[index] >= 0 && choices[index] < rows) return choices[index];
  return lists[index]->selected;
}

std::string DialogResult::EditText(const DialogRequest& request, size_t index) const {
  // A stored entry wins even when empty; only an index past `edits` falls back to the initial
  // text.
  if (index < edits.size()) return edits[index];
  const auto fields = request.ItemsOf(ItemKind::kEdit);
  return index < fields.size() ? fields[index]->text : std::string();
}

bool DialogResult::Checked(const DialogRequest& request, size_t index) const {
  // False when the index is past both the answers and the check boxes.
  if (index < checks.size()) return checks[index];
  const auto boxes = request.ItemsOf(ItemKind::kCheck);
  return index < boxes.size() && boxes[index]->checked;
}

}  // namespace kst::ui
