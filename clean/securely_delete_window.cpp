#include "clean/securely_delete_window.h"

#include "app/no_case.h"
#include "app/paths.h"
#include "app/string_table.h"
#include "clean/format_text.h"
#include "clean/securely_delete.h"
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
  const std::string trimmed(path.substr(0, path.find_last_not_of("\\/") + 1));
  const size_t slash = trimmed.find_last_of("\\/");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::string trimmed(path.substr(0, path.find_last_not_of("\\/") + 1));
  const size_t slash = trimmed.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
}

uint64_t BytesUnder(const std::string& path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info)) return 0;
  if (!(info.attributes & platform::kAttrDirectory)) return info.size;
  uint64_t total = 0;
  const std::string folder = path.substr(0, path.find_last_not_of("\\/") + 1);
  for (const platform::FindData& entry : app::FolderEntries(folder)) {
    total += app::IsSubfolder(entry) ? BytesUnder(folder + "\\" + entry.name) : entry.size;
  }
  return total;
}

}  // namespace

std::string DropListRow(const std::string& path) {
  const char* type = app::PathKind(path) == 1 ? "File Folder" : "File";
  return FileNameOf(path) + "\t" + type + "\t" + FolderOf(path);
}

SecurelyDeleteWindow::SecurelyDeleteWindow(std::vector<std::string> preset_paths)
    : preset_(std::move(preset_paths)),
      objects_text_(app::LoadString(kIdsNoObject)),
      size_text_(app::LoadString(kIdsNoSize)) {}

SecurelyDeleteWindow::~SecurelyDeleteWindow() {
  if (window_ != 0 && loop_ != nullptr) loop_->DestroyWindow(window_);
}

ui::DialogRequest SecurelyDeleteWindow::Describe() const {
  std::vector<std::string> rows;
  rows.reserve(entries_.size() + 1);
  rows.push_back(app::LoadString(kIdsColumnName) + "\t" + app::LoadString(kIdsColumnType) + "\t" +
                 app::LoadString(kIdsColumnPath));
  for (const std::string& path : entries_) rows.push_back(DropListRow(path));
  ui::DialogRequest request;
  request.dialog = kSecurelyDeleteDialog;
  request.caption = "Securely Delete";
  request.Text("The following objects will be irrecoverably deleted by [Securely Delete].")
      .List(kDropListId, std::move(rows))
      .Button(ui::IDOK, "&Securely Delete")
      .Button(ui::IDCANCEL, "&Cancel")
      .Text("Drag files and folders into this list for [Securely Delete].")
      .Text(
          "Note: You can also select files/folders and then right-click to select [Securely "
          "Delete].")
      .Text(objects_text_, kStatusObjectsId)
      .Text(size_text_, kStatusSizeId);
  return request;
}

app::WindowHandle SecurelyDeleteWindow::Open(app::EventLoop& loop) {
  if (window_ != 0) return window_;
  loop_ = &loop;
  window_ =
      loop.CreateWindow([this](app::WindowHandle, uint32_t message, app::WParam wparam,
                               app::LParam lparam) { return Procedure(message, wparam, lparam); });
  entries_ = preset_;
  Refresh();
  ui::CurrentView().OpenWindow(window_, Describe());
  return window_;
}

intptr_t SecurelyDeleteWindow::DoModal(app::EventLoop& loop) {
  const app::WindowHandle window = Open(loop);
  modal_ = true;
  const intptr_t result = loop.RunModal(window);
  modal_ = false;
  window_ = 0;
  return result == app::kModalAbandoned ? ui::IDCANCEL : result;
}

app::LResult SecurelyDeleteWindow::Procedure(uint32_t message, app::WParam wparam,
                                             app::LParam lparam) {
  switch (message) {
    case app::kWmCommand:
      if ((wparam & 0xFFFF) == static_cast<app::WParam>(ui::IDOK)) PressSecurelyDelete();
      if ((wparam & 0xFFFF) == static_cast<app::WParam>(ui::IDCANCEL)) Close(ui::IDCANCEL);
      return 0;
    case kWmDropFiles:
      if (lparam == 0) return 0;
      return DropFiles(*reinterpret_cast<const std::vector<std::string>*>(lparam));
    case app::kWmDestroy:
      ui::CurrentView().CloseWindow(window_);
      return 0;
    default:
      return 0;
  }
}

bool SecurelyDeleteWindow::HasSameFileName(const std::string& path) const {
  const std::string name = FileNameOf(path);
  for (const std::string& entry : entries_) {
    if (app::EqualNoCase(FileNameOf(entry), name)) return true;
  }
  return false;
}

int SecurelyDeleteWindow::DropFiles(const std::vector<std::string>& paths) {
  int taken = 0;
  for (const std::string& path : paths) {
    if (HasSameFileName(path)) {
      ui::MessageBox(window_, app::LoadString(kIdsSameFileName), app::LoadString(app::kIdsWarning),
                     ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
      continue;
    }
    entries_.push_back(path);
    ++taken;
  }
  Refresh();
  return taken;
}

void SecurelyDeleteWindow::PressSecurelyDelete() {
  const std::vector<std::string> paths = entries_;
  if (paths.empty() || !SecurelyDelete(paths, window_)) return;
  const bool had_preset = !preset_.empty();
  preset_.clear();
  entries_.clear();
  for (const std::string& path : paths) {
    if (app::PathKind(path) != -1) entries_.push_back(path);
  }
  Refresh();
  if (had_preset) Close(ui::IDOK);
}

void SecurelyDeleteWindow::Close(intptr_t result) {
  if (window_ == 0 || loop_ == nullptr) return;
  if (modal_) {
    loop_->EndModal(window_, result);
  } else {
    loop_->DestroyWindow(window_);
    window_ = 0;
  }
}

void SecurelyDeleteWindow::Refresh() {
  const int count = static_cast<int>(entries_.size());
  objects_text_ = FormatText(app::LoadString(count < 2 ? kIdsObject : kIdsObjects).c_str(), count);
  uint64_t bytes = 0;
  for (const std::string& path : entries_) bytes += BytesUnder(path);
  size_text_ = FormatText("%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
  if (window_ == 0) return;
  ui::View& view = ui::CurrentView();
  view.SetItemText(window_, kStatusObjectsId, objects_text_);
  view.SetItemText(window_, kStatusSizeId, size_text_);
  std::string rows;
  for (const std::string& path : entries_) rows += DropListRow(path) + "\n";
  view.SetItemText(window_, kDropListId, rows);
}

}  // namespace kst::clean
