#include "core/delete_at_restart.h"

#include <cstdio>
#include <string>

#include "core/no_case.h"
#include "platform/files.h"
#include "platform/machine.h"

namespace kst::core {
namespace {

bool StartsWithRename(const char* line) {
  return core::EqualNoCase(std::string_view(line).substr(0, 8), "[rename]");
}

bool DeleteAtRestartNt(const std::string& file, const std::string& folder) {
  const std::string temp = platform::GetTempFileName(folder, "tmp", 0);
  if (!temp.empty() && platform::MoveFileEx(file, temp, platform::kMoveReplaceExisting)) {
    return platform::MoveFileEx(temp, "", platform::kMoveDelayUntilReboot);
  }
  if (!temp.empty()) platform::DeleteFile(temp);
  // A file held open without delete sharing cannot be renamed either; the
  // restart deletes it under its own name.
  return platform::MoveFileEx(file, "", platform::kMoveDelayUntilReboot);
}

bool DeleteAtRestartWin9x(const std::string& file) {
  std::string short_path;
  if (!platform::GetShortPathName(file, &short_path)) return false;
  const std::string wininit = platform::WindowsFolder() + "\\WININIT.INI";
  std::string text;
  std::FILE* in = platform::OpenStream(wininit, "r");
  char line[1024];
  bool header_seen = false;
  while (in && std::fgets(line, sizeof line, in)) {
    if (StartsWithRename(line)) {
      header_seen = true;
      break;
    }
    text += line;
  }
  text += "[rename]\r\nNUL=" + short_path + "\r\n";
  if (in && header_seen) {
    // The old section's entries follow the new one under the same header.
    while (std::fgets(line, sizeof line, in)) text += line;
  }
  if (in) std::fclose(in);
  // Replaced whole: a crash never leaves the restart without its old entries.
  auto out = platform::FileReplacement::Begin(wininit);
  return out && out->Write(text.data(), text.size()) && out->Commit();
}

}  // namespace

bool DeleteAtNextRestart(std::string_view file_view, std::string_view folder_view) {
  const std::string file(file_view);
  const std::string folder(folder_view);
  platform::SetFileAttributes(file, platform::kAttrNormal);
  return platform::IsNt() ? DeleteAtRestartNt(file, folder) : DeleteAtRestartWin9x(file);
}

}  // namespace kst::core
