#include "clean/folder_tree.h"

#include <cctype>
#include <string>
#include <vector>

#include "clean/file_primitives.h"
#include "core/log.h"
#include "core/paths.h"
#include "platform/files.h"
#include "platform/win_error.h"
#include "ui/private_messages.h"

namespace kst::clean {
namespace {

// Shorter than this once trimmed, a path is a drive root or worse.
constexpr size_t kShortestTreePath = 4;

struct FolderListing {
  std::vector<platform::FindData> files;
  std::vector<platform::FindData> folders;
};

// `folder` ends in a backslash. The walk is read in full before anything
// moves, so changes made by the walk itself cannot confuse the finder.
FolderListing ListFolder(const std::string& folder) {
  FolderListing listing;
  for (platform::FindData& entry : core::FolderEntries(folder.substr(0, folder.size() - 1))) {
    // A linked folder moves as one entry, like a file.
    auto& side = core::IsSubfolder(entry) ? listing.folders : listing.files;
    side.push_back(std::move(entry));
  }
  return listing;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SamePath(text.substr(0, prefix.size()), prefix);
}

// Trims both paths and appends a backslash; false (logged with `refusal`)
// when the target lies inside the source.
bool PrepareTreePaths(std::string_view source, std::string_view target, const char* refusal,
                      std::string* from, std::string* to) {
  *from = core::TrimPathEnd(source);
  *to = core::TrimPathEnd(target);
  if (from->size() < kShortestTreePath) {
    core::LogLine("SYSTEM ERROR: [%s]", std::string(source).c_str());
    return false;
  }
  *from += '\\';
  *to += '\\';
  if (StartsWithNoCase(*to, *from)) {
    core::LogLine(refusal, from->c_str(), to->c_str());
    return false;
  }
  return true;
}

bool MoveTree(const std::string& from, const std::string& to) {
  core::MakePath(to);
  const FolderListing listing = ListFolder(from);
  for (const platform::FindData& file : listing.files) MovePath(from + file.name, to + file.name);
  for (const platform::FindData& folder : listing.folders) {
    MoveTree(from + folder.name + "\\", to + folder.name + "\\");
  }
  const std::string folder = from.substr(0, from.size() - 1);
  platform::SetFileAttributes(folder, platform::kAttrNormal);
  if (!platform::RemoveDirectory(folder)) {
    const int error = static_cast<int>(platform::GetLastError());
    core::LogLine("Can't delete folder[%s], error code=[%d]", folder.c_str(), error);
  }
  return true;
}

void CopyTree(const std::string& from, const std::string& to, const CopyProgress& progress,
              ui::WindowHandle owner, int* failures) {
  core::MakePath(to);
  const FolderListing listing = ListFolder(from);
  for (const platform::FindData& file : listing.files) {
    if (progress) progress(file.name);
    const std::string target = to + file.name;
    // A target that was there may have been kept by the user's choice.
    const bool existed = platform::GetFileAttributes(target) != platform::kInvalidFileAttributes;
    if (!CopyPath(from + file.name, target, true, owner) && !existed) ++*failures;
  }
  for (const platform::FindData& folder : listing.folders) {
    platform::CreateDirectory(to + folder.name);
    CopyTree(from + folder.name + "\\", to + folder.name + "\\", progress, owner, failures);
  }
}

bool FolderHoldsSystemFile(const std::string& folder) {
  const FolderListing listing = ListFolder(folder);
  for (const platform::FindData& file : listing.files) {
    // A linked folder sits among the files but is a folder: its own
    // attributes do not count (profiles are full of hidden system links).
    if (file.attributes & platform::kAttrDirectory) continue;
    if (file.attributes & platform::kAttrSystem) return true;
  }
  for (const platform::FindData& sub : listing.folders) {
    if (FolderHoldsSystemFile(folder + sub.name + "\\")) return true;
  }
  return false;
}

}  // namespace

uint64_t BytesUnder(std::string_view path) {
  platform::FileInfo info;
  if (!platform::GetFileInfo(path, &info)) return 0;
  if (!(info.attributes & platform::kAttrDirectory)) return info.size;
  uint64_t total = 0;
  const std::string folder = core::TrimPathEnd(path);
  for (const platform::FindData& entry : core::FolderEntries(folder)) {
    total += core::IsSubfolder(entry) ? BytesUnder(folder + "\\" + entry.name) : entry.size;
  }
  return total;
}

CopyProgress ProgressToWindow(ui::EventLoop& loop, ui::WindowHandle window) {
  return [&loop, window](std::string_view file_name) {
    loop.SendMessage(window, ui::kMsgFileProgress, 0,
                     reinterpret_cast<ui::LParam>(file_name.data()));
  };
}

bool MoveFolderTree(std::string_view source, std::string_view target) {
  std::string from, to;
  if (!PrepareTreePaths(source, target, "Can't move father[%s] to the sub[%s]", &from, &to)) {
    return false;
  }
  return MoveTree(from, to);
}

bool CopyFolderTree(std::string_view source, std::string_view target, const CopyProgress& progress,
                    ui::WindowHandle owner, int* failures) {
  std::string from, to;
  if (!PrepareTreePaths(source, target, "Can't copy father[%s] to the sub[%s]", &from, &to)) {
    return false;
  }
  int ignored = 0;
  CopyTree(from, to, progress, owner, failures ? failures : &ignored);
  return true;
}

bool ContainsSystemFile(std::string_view path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  if (attributes == platform::kInvalidFileAttributes) return false;
  if (!(attributes & platform::kAttrDirectory)) return (attributes & platform::kAttrSystem) != 0;
  return FolderHoldsSystemFile(core::TrimPathEnd(path) + "\\");
}

}  // namespace kst::clean
