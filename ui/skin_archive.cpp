/*
 * Decides which skin entry names may be extracted, builds layout picture entry names, and extracts
 * entries from a zip archive into a folder on demand. Extract checks the name and opens the
 * archive under the mutex on its first call. It then writes the entry below image_folder_, with
 * forward slashes turned into backslashes.
 */
#include "ui/skin_archive.h"

#include "core/log.h"
#include "core/paths.h"
#include "platform/zip.h"

namespace kst::ui {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsSafeSkinName(std::string_view name) {
  if (name.empty() || IsSeparator(name.front()) || IsSeparator(name.back())) return false;
  // Parts are split at either separator, and two separators in a row give an empty part, which is
  // refused. For example, "bkimage\bg.bmp" passes as "bkimage" and "bg.bmp", while "a\..\b" fails
  // at "..". The loop ends once start is one past the end of the name.
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ')
      return false;
    for (unsigned char c : part) {
      if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
          c == '|')
        return false;
    }
    start = end + 1;
  }
  return true;
}

std::string SkinBitmapName(std::string_view name) {
  // The name itself must hold no separator, and the full entry is checked as well, so a name such
  // as "a:b" still gives "".
  if (name.empty() || name.find_first_of("\\/") != std::string_view::npos) return "";
  std::string entry = "bkimage\\" + std::string(name) + ".bmp";
  return IsSafeSkinName(entry) ? entry : "";
}

// Trailing separators are trimmed so that Extract's image_folder_ + "\" never doubles one: "C:\k\"
// becomes "C:\k".
SkinArchive::SkinArchive(std::string archive_path, std::string image_folder)
    : archive_path_(std::move(archive_path)), image_folder_(std::move(image_folder)) {
  while (!image_folder_.empty() && IsSeparator(image_folder_.back())) image_folder_.pop_back();
}

SkinArchive::~SkinArchive() = default;

SkinArchive& SkinArchive::Installed() {
  // Lives as long as the process, like the application object that owns it.
  static SkinArchive* archive = new SkinArchive(core::InstallPath(core::kSkinArchiveName),
                                                core::InstallPath(core::kSkinImageFolderName));
  return *archive;
}

std::string SkinArchive::Extract(std::string_view name) {
  if (!IsSafeSkinName(name) || image_folder_.empty()) return "";
  std::lock_guard lock(mutex_);
  if (!opened_) {
    // opened_ is set before the attempt, so a failed open is neither retried nor logged again, and
    // every later call returns "".
    opened_ = true;
    if (!archive_path_.empty()) reader_ = platform::ZipReader::Open(archive_path_);
    if (!reader_) core::LogLine("The skin archive cannot be read[%s]", archive_path_.c_str());
  }
  if (!reader_ || !reader_->Has(name)) return "";
  std::string path = image_folder_ + "\\";
  for (char c : name) path += c == '/' ? '\\' : c;
  if (!core::MakePath(path)) return "";
  if (!platform::ExtractZipEntry(*reader_, name, path, kMaxSkinPictureBytes)) return "";
  return path;
}

}  // namespace kst::ui
