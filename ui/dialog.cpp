#include "ui/dialog.h"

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

DialogRequest& DialogRequest::Text(std::string text, int id) {
  items.push_back(MakeItem(ItemKind::kText, id, std::move(text)));
  return *this;
}

DialogRequest& DialogRequest::Button(int id, std::string label) {
  items.push_back(MakeItem(ItemKind::kButton, id, std::move(label)));
  return *this;
}

DialogRequest& DialogRequest::Radio(int id, std::string label, bool checked) {
  items.push_back(MakeItem(ItemKind::kRadio, id, std::move(label), checked));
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
  DialogItem item = MakeItem(ItemKind::kList, id, {});
  item.rows = std::move(rows);
  items.push_back(std::move(item));
  return *this;
}

std::string DialogRequest::JoinedText() const {
  std::string text;
  for (const DialogItem& item : items) {
    if (item.kind != ItemKind::kText) continue;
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

int DialogResult::ChosenRadio(const DialogRequest& request) const {
  const auto radios = request.ItemsOf(ItemKind::kRadio);
  if (radio >= 0 && static_cast<size_t>(radio) < radios.size()) return radio;
  for (size_t i = 0; i < radios.size(); ++i) {
    if (radios[i]->checked) return static_cast<int>(i);
  }
  return -1;
}

std::string DialogResult::EditText(const DialogRequest& request, size_t index) const {
  if (index < edits.size()) return edits[index];
  const auto fields = request.ItemsOf(ItemKind::kEdit);
  return index < fields.size() ? fields[index]->text : std::string();
}

bool DialogResult::Checked(const DialogRequest& request, size_t index) const {
  if (index < checks.size()) return checks[index];
  const auto boxes = request.ItemsOf(ItemKind::kCheck);
  return index < boxes.size() && boxes[index]->checked;
}

}  // namespace kst::ui
