#include "ui/qt/form_plan.h"

#include <cctype>
#include <string>

namespace kst::ui::qt {
namespace {

using Kind = FormLine::Kind;

bool IsStatusPane(const DialogItem& item) {
  return item.kind == ItemKind::kText && item.id >= kFirstStatusPane && item.id <= kLastStatusPane;
}

bool IsPlainText(const DialogItem& item) { return item.kind == ItemKind::kText && !IsStatusPane(item); }

bool IsInput(ItemKind kind) {
  return kind == ItemKind::kRadio || kind == ItemKind::kCheck || kind == ItemKind::kEdit ||
         kind == ItemKind::kPassword || kind == ItemKind::kList || kind == ItemKind::kChoice;
}

bool IsField(ItemKind kind) { return kind == ItemKind::kEdit || kind == ItemKind::kPassword; }

// One line of a few words: a label, a title, not a sentence of its own.
bool IsShort(const std::string& text, size_t limit = 40) {
  return !text.empty() && text.size() <= limit && text.find('\n') == std::string::npos;
}

size_t Words(const std::string& text) {
  size_t words = 0;
  bool in_word = false;
  for (const char c : text) {
    const bool blank = c == ' ';
    if (!blank && !in_word) ++words;
    in_word = !blank;
  }
  return words;
}

// "Hacker: " and its full-width form name what follows them.
bool EndsInColon(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.ends_with(':') || text.ends_with("\xEF\xBC\x9A");
}

class Planner {
 public:
  explicit Planner(const DialogRequest& request)
      : items_(request.items), default_(request.default_button), cancel_(request.cancel_button) {}

  FormPlan Plan() {
    MarkInlineButtons();
    for (size_t i = 0; i < items_.size();) i = PlanAt(i);
    return std::move(plan_);
  }

 private:
  // The buttons a dialog ends with: IDOK ... IDNO, its default and its cancel answer.
  bool EndsDialog(size_t i) const {
    const DialogItem& item = items_[i];
    return item.kind == ItemKind::kButton &&
           ((item.id >= IDOK && item.id <= IDNO) || item.id == default_ || item.id == cancel_);
  }

  // A button stays among the controls when inputs follow it, or when it acts
  // on them ("Set As Default") and the dialog's own buttons come only after it.
  void MarkInlineButtons() {
    inline_.assign(items_.size(), false);
    size_t after_inputs = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
      if (IsInput(items_[i].kind)) after_inputs = i + 1;
    }
    for (size_t i = 0; i < after_inputs; ++i) inline_[i] = items_[i].kind == ItemKind::kButton;
    bool ender_before = false;
    for (size_t i = after_inputs; i < items_.size(); ++i) {
      if (items_[i].kind != ItemKind::kButton) continue;
      if (EndsDialog(i)) {
        ender_before = true;
        continue;
      }
      bool ender_after = false;
      for (size_t k = i + 1; k < items_.size(); ++k) ender_after = ender_after || EndsDialog(k);
      inline_[i] = !ender_before && ender_after;
    }
  }

  const DialogItem* At(size_t i) const { return i < items_.size() ? &items_[i] : nullptr; }

  void Add(Kind kind, std::vector<size_t> items) { plan_.lines.push_back({kind, std::move(items)}); }

  size_t PlanAt(size_t i) {
    const DialogItem& item = items_[i];
    const DialogItem* next = At(i + 1);
    switch (item.kind) {
      case ItemKind::kText:
        return PlanText(i);
      case ItemKind::kButton:
        return PlanButton(i);
      case ItemKind::kRadio:
      case ItemKind::kCheck:
        if (next != nullptr && next->kind == ItemKind::kChoice) return PlanOption(i);
        break;
      case ItemKind::kList:
        if (size_t checks = RowChecks(i)) {
          std::vector<size_t> line;
          for (size_t k = i; k <= i + checks; ++k) line.push_back(k);
          Add(Kind::kCheckedList, std::move(line));
          return i + checks + 1;
        }
        break;
      default:
        break;
    }
    Add(Kind::kItem, {i});
    return i + 1;
  }

  // What a text at `i` is to the item after it.
  Kind TextRole(size_t i) const {
    const DialogItem& item = items_[i];
    const DialogItem* next = At(i + 1);
    if (next == nullptr || !IsShort(item.text)) return Kind::kItem;
    if (IsField(next->kind) || next->kind == ItemKind::kChoice ||
        (EndsInColon(item.text) && IsPlainText(*next))) {
      return Kind::kLabelled;
    }
    const char last = item.text.back();
    const bool heads_next = next->kind == ItemKind::kRadio || next->kind == ItemKind::kCheck ||
                            (next->kind == ItemKind::kButton && inline_[i + 1]);
    if (heads_next && last != '.' && last != '?' && last != '!' && Words(item.text) <= 4)
      return Kind::kHeading;
    return Kind::kItem;
  }

  size_t PlanText(size_t i) {
    const DialogItem& item = items_[i];
    if (IsStatusPane(item)) {
      plan_.status_panes.push_back(i);
      return i + 1;
    }
    if (item.text.empty() && item.id == 0) return i + 1;  // nothing to show or change
    const Kind role = TextRole(i);
    if (role == Kind::kLabelled) {
      Add(role, {i, i + 1});
      return i + 2;
    }
    Add(role, {i});
    return i + 1;
  }

  // A text after an inline button explains it, unless it starts what follows.
  bool IsNote(size_t i) const {
    const DialogItem* text = At(i);
    return text != nullptr && IsPlainText(*text) && !text->text.empty() &&
           TextRole(i) == Kind::kItem;
  }

  size_t PlanButton(size_t i) {
    if (!inline_[i]) {
      plan_.bottom_buttons.push_back(i);
      return i + 1;
    }
    if (IsNote(i + 1)) {
      Add(Kind::kButtonNote, {i, i + 1});
      return i + 2;
    }
    std::vector<size_t> row{i};
    size_t k = i + 1;
    while (k < items_.size() && items_[k].kind == ItemKind::kButton && inline_[k]) {
      if (IsNote(k + 1)) break;  // a button with a note of its own
      row.push_back(k++);
    }
    Add(Kind::kButtons, std::move(row));
    return k;
  }

  // "( ) Monthly: Scan on Day [01] of the Month." reads as one line.
  size_t PlanOption(size_t i) {
    std::vector<size_t> line{i};
    size_t k = i + 1;
    while (k < items_.size() && items_[k].kind == ItemKind::kChoice) line.push_back(k++);
    const DialogItem* words = At(k);
    if (words != nullptr && IsPlainText(*words) && IsShort(words->text, 30) &&
        std::islower(static_cast<unsigned char>(words->text[0]))) {
      line.push_back(k++);
    }
    Add(Kind::kOption, std::move(line));
    return k;
  }

  // The checks right after a table, when there is one for each of its rows.
  size_t RowChecks(size_t list) const {
    const DialogItem& item = items_[list];
    const bool header = !item.rows.empty() && item.rows[0].find('\t') != std::string::npos;
    const size_t rows = item.rows.size() - (header ? 1 : 0);
    if (rows == 0) return 0;
    for (size_t k = 1; k <= rows; ++k) {
      const DialogItem* check = At(list + k);
      if (check == nullptr || check->kind != ItemKind::kCheck) return 0;
    }
    const DialogItem* after = At(list + rows + 1);
    if (after != nullptr && after->kind == ItemKind::kCheck) return 0;
    return rows;
  }

  const std::vector<DialogItem>& items_;
  const int default_;
  const int cancel_;
  std::vector<bool> inline_;
  FormPlan plan_;
};

}  // namespace

FormPlan PlanForm(const DialogRequest& request) { return Planner(request).Plan(); }

}  // namespace kst::ui::qt
