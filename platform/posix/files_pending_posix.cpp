// File operations left for the next restart: the NT list in the registry and
// the [rename] section of WININIT.INI on Windows 9x.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/ini_document.h"
#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/posix/files_host.h"
#include "platform/registry.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingValue[] = "PendingFileRenameOperations";
constexpr std::string_view kNtPrefix = "\\??\\";

// The list keeps empty strings (deletions), which the usual multi-string
// reading would take for its end; so the bytes are split here.
std::vector<std::string> SplitMultiString(const std::vector<uint8_t>& data) {
  std::vector<std::string> items;
  std::string current;
  for (uint8_t b : data) {
    if (b == 0) {
      items.push_back(std::move(current));
      current.clear();
    } else {
      current.push_back(static_cast<char>(b));
    }
  }
  if (!current.empty()) items.push_back(std::move(current));
  // The list ends in one more NUL: an odd trailing empty string is that end.
  if (items.size() % 2 == 1 && items.back().empty()) items.pop_back();
  return items;
}

std::vector<uint8_t> JoinMultiString(const std::vector<std::string>& items) {
  std::vector<uint8_t> data;
  for (const auto& item : items) {
    data.insert(data.end(), item.begin(), item.end());
    data.push_back(0);
  }
  data.push_back(0);
  return data;
}

std::string StripNtPrefix(std::string_view path) {
  if (path.substr(0, kNtPrefix.size()) == kNtPrefix) path.remove_prefix(kNtPrefix.size());
  return std::string(path);
}

// Boot-time deletion: no process holds anything then, so share modes and
// the read-only bit do not stand in the way.
bool DeleteAtBoot(const std::string& path) {
  files_host::HostFile file;
  if (!files_host::Resolve(path, &file) || !file.exists) return false;
  int rc = file.is_dir() ? rmdir(file.host.c_str()) : unlink(file.host.c_str());
  if (rc == 0 && file.st.st_nlink <= 1) files_host::ForgetDosState(file.st);
  return rc == 0;
}

bool RenameAtBoot(const std::string& from, const std::string& to, bool replace) {
  files_host::HostFile source, target;
  if (!files_host::Resolve(from, &source) || !source.exists) return false;
  if (!files_host::Resolve(to, &target)) return false;
  if (target.exists) {
    if (!replace || target.is_dir()) return false;
    if (target.st.st_dev == source.st.st_dev && target.st.st_ino == source.st.st_ino) return true;
  }
  if (!target.exists && !target.parent_exists) return false;
  if (rename(source.host.c_str(), target.host.c_str()) == 0) return true;
  if (errno != EXDEV || source.is_dir()) return false;
  if (files_host::CopyHostFile(source, target.host, true, true) != 0) return false;
  return unlink(source.host.c_str()) == 0;
}

int RunNtList() {
  // The restart runs as the system; should the machine's user lack the
  // rights to clear the list, the operations still run.
  RegKey key;
  if (RegOpenKey(RootKey(RegRoot::kLocalMachine), kSessionManager, kKeyAllAccess, &key) != 0 &&
      RegOpenKey(RootKey(RegRoot::kLocalMachine), kSessionManager, kKeyRead, &key) != 0) {
    return 0;
  }
  RegValue value;
  if (RegQueryValue(key, kPendingValue, &value) != 0) return 0;
  std::vector<std::string> items = SplitMultiString(value.data);
  int done = 0;
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    std::string from = StripNtPrefix(items[i]);
    const std::string& to = items[i + 1];
    bool ok;
    if (to.empty()) {
      ok = DeleteAtBoot(from);
    } else {
      bool replace = to[0] == '!';
      ok = RenameAtBoot(from, StripNtPrefix(std::string_view(to).substr(replace ? 1 : 0)), replace);
    }
    if (ok) ++done;
  }
  RegDeleteValue(key, kPendingValue);
  return done;
}

int RunWininit() {
  std::string wininit = WindowsFolder() + "\\WININIT.INI";
  files_host::HostFile file;
  if (!files_host::Resolve(wininit, &file) || !file.exists || file.is_dir()) return 0;
  std::ifstream in(file.host, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  IniDocument doc = IniDocument::Parse(text.str());
  int done = 0;
  for (const std::string& line : doc.SectionLines("rename")) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string target(TrimIniBlanks(std::string_view(line).substr(0, eq)));
    std::string source(TrimIniBlanks(std::string_view(line).substr(eq + 1)));
    if (source.empty()) continue;
    bool ok =
        NamesEqualNoCase(target, "NUL") ? DeleteAtBoot(source) : RenameAtBoot(source, target, true);
    if (ok) ++done;
  }
  // Windows 9x keeps the processed file as WININIT.BAK.
  std::string bak = file.host.substr(0, file.host.rfind('/') + 1) + "WININIT.BAK";
  rename(file.host.c_str(), bak.c_str());
  return done;
}

}  // namespace

namespace files_host {

uint32_t QueuePendingOperation(std::string_view from, std::string_view to, bool replace) {
  std::string source = FullPathName(from);
  if (source.empty()) return GetLastError();
  std::string target;
  if (!to.empty()) {
    std::string full = FullPathName(to);
    if (full.empty()) return GetLastError();
    target = (replace ? "!" : "") + std::string(kNtPrefix) + full;
  }
  RegKey key;
  if (uint32_t err =
          RegCreateKey(RootKey(RegRoot::kLocalMachine), kSessionManager, kKeyAllAccess, &key)) {
    return err;
  }
  std::vector<std::string> items;
  RegValue value;
  if (RegQueryValue(key, kPendingValue, &value) == 0 && value.type == kRegMultiSz) {
    items = SplitMultiString(value.data);
  }
  items.push_back(std::string(kNtPrefix) + source);
  items.push_back(target);
  std::vector<uint8_t> data = JoinMultiString(items);
  return RegSetValue(key, kPendingValue, kRegMultiSz, data.data(), data.size());
}

}  // namespace files_host

int RunPendingFileOperations() { return RunNtList() + RunWininit(); }

}  // namespace kst::platform
