/*
 * Writes a desktop.ini into an existing folder that points the folder's icon at the given program,
 * marks it hidden and system, and keeps a read handle on it that shares only reading, so no one
 * can write the file while it is held. Protect drops any earlier handles before rewriting, and
 * Release drops them all.
 */
#include "securefolder/folder_protection.h"

#include "clean/format_text.h"
#include "core/log.h"
#include "core/paths.h"

namespace kst::securefolder {
namespace {

bool WriteDesktopIni(const std::string& path, const std::string& text) {
  std::unique_ptr<platform::FileReplacement> out = platform::FileReplacement::Begin(path);
  // Begin, Write and Commit must all succeed; any failure returns false, and the new text only
  // takes effect on Commit.
  return out && out->Write(text.data(), text.size()) && out->Commit();
}

}  // namespace

void FolderProtection::Protect(std::string_view folder_view, std::string_view program) {
  const std::string folder = core::TrimPathEnd(folder_view);
  if (folder.empty() || core::PathKind(folder) != 1) return;
  const std::string ini = folder + "\\desktop.ini";
  // A handle of ours from an earlier call would deny our own rewrite.
  handles_.clear();
  // Clears the hidden and system attributes that an earlier Protect set, so the replacement can be
  // written over the file.
  platform::SetFileAttributes(ini, platform::kAttrNormal);
  const std::string text = clean::FormatText(kDesktopIniFormat, std::string(program).c_str());
  if (!WriteDesktopIni(ini, text)) {
    core::LogLine("SetPrvPathProtect. %s is fail in first time\n", ini.c_str());
    // After a first failed write, builds the folder path and tries exactly once more.
    core::MakePath(folder + "\\");
    if (!WriteDesktopIni(ini, text)) return;
  }
  platform::SetFileAttributes(ini, platform::kAttrHidden | platform::kAttrSystem);
  std::unique_ptr<platform::File> held = platform::File::Open(
      ini, platform::kGenericRead, platform::kShareRead, platform::Disposition::kOpenExisting);
  if (held) handles_.push_back(std::move(held));
}

void FolderProtection::Release() { handles_.clear(); }

}  // namespace kst::securefolder
