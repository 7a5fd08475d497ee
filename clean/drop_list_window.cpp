/*
 * Drives a drop-list window. Open creates an event-loop window whose procedure routes commands and
 * drops to Press, Close and DropFiles, then gives the view the description built by Describe.
 * entries_ holds the listed paths and starts as a copy of preset_ on each new window. Refresh
 * recomputes the count and size texts and, once a window exists, pushes them and the list rows to
 * the view. DoModal calls Open and then runs a modal loop, and Close either ends that loop or
 * destroys the window, depending on modal_.
 */
#include "clean/drop_list_window.h"

#include "clean/folder_tree.h"
#include "clean/format_text.h"
#include "core/no_case.h"
#include "core/paths.h"
#include "core/string_table.h"
#include "platform/files.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::clean {
namespace {

constexpr uint32_t kIdsNoObject = 317;
constexpr uint32_t kIdsNoSize = 318;
constexpr uint32_t kIdsSameFileName = 57873;
constexpr uint32_t kIdsColumnName = 57947;
constexpr uint32_t kIdsColumnType = 57948;
constexpr uint32_t kIdsColumnPath = 57949;
constexpr uint32_t kIdsObjects = 57990;
constexpr uint32_t kIdsObject = 57991;

std::string FileNameOf(const std::string& path) {
  // Trailing separators are dropped first, so "C:\dir\" gives "dir"; a path with no separator
  // comes back whole.
  const std::string trimmed(path.substr(0, path.find_last_not_of("\\/") + 1));
  const size_t slash = trimmed.find_last_of("\\/");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::string trimmed(path.substr(0, path.find_last_not_of("\\/") + 1));
  const size_t slash = trimmed.find_last_of("\\/");
  // The folder keeps its trailing separator: "C:\dir\a.txt" gives "C:\dir\", and a path with no
  // separator gives an empty string.
  return slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
}

}  // namespace

std::string DropListRow(const std::string& path) {
  // Only kind 1 is labelled a folder; every other value is labelled a file.
  const char* type = core::PathKind(path) == 1 ? "File Folder" : "File";
  return FileNameOf(path) + "\t" + type + "\t" + FolderOf(path);
}

DropListWindow::DropListWindow(DropListLayout layout, Action action,
                               std::vector<std::string> preset_paths)
    : layout_(layout),
      action_(std::move(action)),
      preset_(std::move(preset_paths)),
      objects_text_(core::LoadString(kIdsNoObject)),
      size_text_(core::LoadString(kIdsNoSize)) {}

DropListWindow::~DropListWindow() {
  // DoModal sets window_ to 0 after its loop, so this destroys only a window left open after Open.
  if (window_ != 0 && loop_ != nullptr) loop_->DestroyWindow(window_);
}

ui::DialogRequest DropListWindow::Describe() const {
  std::vector<std::string> rows;
  rows.reserve(entries_.size() + 1);
  rows.push_back(core::LoadString(kIdsColumnName) + "\t" + core::LoadString(kIdsColumnType) + "\t" +
                 core::LoadString(kIdsColumnPath));
  for (const std::string& path : entries_) rows.push_back(DropListRow(path));
  ui::DialogRequest request;
  request.dialog = layout_.dialog;
  request.caption = layout_.caption;
  request.background = layout_.background;
  request.Text(layout_.heading)
      .List(kDropListId, std::move(rows))
      .Button(ui::IDOK, layout_.button)
      .Button(ui::IDCANCEL, "&Cancel")
      .Text(layout_.drag_hint)
      .Text(layout_.note)
      .Text(objects_text_, kStatusObjectsId)
      .Text(size_text_, kStatusSizeId);
  return request;
}

ui::WindowHandle DropListWindow::Open(ui::EventLoop& loop) {
  // A second Open returns the existing window and keeps its entries.
  if (window_ != 0) return window_;
  loop_ = &loop;
  // The procedure captures this, so the object must outlive its window.
  window_ =
      loop.CreateWindow([this](ui::WindowHandle, uint32_t message, ui::WParam wparam,
                               ui::LParam lparam) { return Procedure(message, wparam, lparam); });
  // Refresh runs before Describe so the description carries status texts that match the entries.
  entries_ = preset_;
  Refresh();
  ui::CurrentView().OpenWindow(window_, Describe());
  return window_;
}

intptr_t DropListWindow::DoModal(ui::EventLoop& loop) {
  const ui::WindowHandle window = Open(loop);
  modal_ = true;
  const intptr_t result = loop.RunModal(window);
  modal_ = false;
  window_ = 0;
  // An abandoned modal loop is reported as IDCANCEL, and window_ is cleared so open() turns false.
  return result == ui::kModalAbandoned ? ui::IDCANCEL : result;
}

ui::LResult DropListWindow::Procedure(uint32_t message, ui::WParam wparam, ui::LParam lparam) {
  switch (message) {
    case ui::kWmCommand:
      // The command id is the low 16 bits of wParam; the high word is ignored.
      if ((wparam & 0xFFFF) == static_cast<ui::WParam>(ui::IDOK)) Press();
      if ((wparam & 0xFFFF) == static_cast<ui::WParam>(ui::IDCANCEL)) Close(ui::IDCANCEL);
      return 0;
    case kWmDropFiles:
      if (lparam == 0) return 0;
      // lParam is read only during this call, so the vector must stay alive while the message is
      // sent.
      return DropFiles(*reinterpret_cast<const std::vector<std::string>*>(lparam));
    case ui::kWmDestroy:
      ui::CurrentView().CloseWindow(window_);
      return 0;
    default:
      return 0;
  }
}

bool DropListWindow::HasSameFileName(const std::string& path) const {
  const std::string name = FileNameOf(path);
  for (const std::string& entry : entries_) {
    // Only file names are compared, ignoring case and folder, so "C:\a\x.txt" and "D:\b\X.TXT"
    // count as the same.
    if (core::EqualNoCase(FileNameOf(entry), name)) return true;
  }
  return false;
}

int DropListWindow::DropFiles(const std::vector<std::string>& paths) {
  int taken = 0;
  for (const std::string& path : paths) {
    // Each clashing path is skipped with its own warning. Paths are compared against entries_ as
    // it grows, so a clash inside one drop is caught too.
    if (HasSameFileName(path)) {
      ui::MessageBox(window_, core::LoadString(kIdsSameFileName),
                     core::LoadString(core::kIdsWarning), ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
      continue;
    }
    entries_.push_back(path);
    ++taken;
  }
  Refresh();
  return taken;
}

void DropListWindow::Press() {
  const std::vector<std::string> paths = entries_;
  // An empty list, a missing action or an action that returns false leaves the list and the
  // presets unchanged.
  if (paths.empty() || !action_ || !action_(paths, window_)) return;
  // had_preset is taken before preset_ is cleared; once cleared, later presses and later Opens
  // have no presets.
  const bool had_preset = !preset_.empty();
  preset_.clear();
  entries_.clear();
  for (const std::string& path : paths) {
    // After the action, only paths for which PathKind is not -1 stay in the list.
    if (core::PathKind(path) != -1) entries_.push_back(path);
  }
  Refresh();
  if (had_preset) Close(ui::IDOK);
}

void DropListWindow::Close(intptr_t result) {
  if (window_ == 0 || loop_ == nullptr) return;
  // In modal use, DoModal clears window_ after EndModal; outside it, the window is destroyed and
  // cleared here.
  if (modal_) {
    loop_->EndModal(window_, result);
  } else {
    loop_->DestroyWindow(window_);
    window_ = 0;
  }
}

void DropListWindow::Refresh() {
  const int count = static_cast<int>(entries_.size());
  // A count of 0 or 1 uses the singular string.
  objects_text_ = FormatText(core::LoadString(count < 2 ? kIdsObject : kIdsObjects).c_str(), count);
  uint64_t bytes = 0;
  for (const std::string& path : entries_) bytes += BytesUnder(path);
  // The size is rounded up to whole KB: 0 bytes gives 0, 1 and 1024 give 1, and 1025 gives 2.
  size_text_ = FormatText("%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
  // Before a window exists, the texts are only stored.
  if (window_ == 0) return;
  ui::View& view = ui::CurrentView();
  view.SetItemText(window_, kStatusObjectsId, objects_text_);
  view.SetItemText(window_, kStatusSizeId, size_text_);
  std::string rows;
  // Rows are joined with newlines and, unlike Describe, get no heading row.
  for (const std::string& path : entries_) rows += DropListRow(path) + "\n";
  view.SetItemText(window_, kDropListId, rows);
}

}  // namespace kst::clean
