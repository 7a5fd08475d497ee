/*
 * Parses a Windows path text against a current folder into a WinPath (drive, components and a
 * trailing-separator flag), and formats one back. ParseWinPath turns slashes into backslashes,
 * removes the "\\?\" prefix, takes the drive and the inherited components from current_dir, splits
 * the rest and checks only the components that came from the input. It then applies "." and ".."
 * and trims the final name. FormatWinPath joins the drive and the parts.
 */
#include "platform/win_path.h"

#include "platform/win_error.h"

namespace kst::platform {
namespace {

// The length is checked in bytes before any character is looked at. Control characters and < > : "
// | are always refused; * and ? are refused unless the caller allows wildcards, which ParseWinPath
// does only for the last component.
uint32_t CheckComponent(std::string_view name, bool wildcards) {
  if (name.size() > kMaxComponentBytes) return kErrorFilenameExcedRange;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|')
      return kErrorInvalidName;
    if ((c == '*' || c == '?') && !wildcards) return kErrorInvalidName;
  }
  return kErrorSuccess;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

// Empty pieces from leading, doubled or trailing backslashes are dropped, so "\a\\b\" yields {"a",
// "b"}. The loop runs while pos <= size so that the final piece is taken too.
void SplitInto(std::string_view text, std::vector<std::string>* parts) {
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\\', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) parts->emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
}

}  // namespace

uint32_t ParseWinPath(std::string_view path, std::string_view current_dir, bool wildcards_in_last,
                      WinPath* out) {
  // An empty path gives 3 (path not found), not 123.
  if (path.empty() || path.size() > kMaxPathBytes) {
    return path.empty() ? kErrorPathNotFound : kErrorFilenameExcedRange;
  }
  std::string text(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  std::string_view s = text;
  // After "\\?\" only a drive-letter path is accepted. Removing the prefix leaves the rest to be
  // parsed by the same rules as any other path.
  if (s.substr(0, 4) == "\\\\?\\") {
    s.remove_prefix(4);
    if (s.size() < 2 || s[1] != ':') return kErrorPathNotFound;
  } else if (s.substr(0, 2) == "\\\\") {
    return kErrorPathNotFound;  // UNC shares and devices are not part of this machine
  }

  WinPath base;
  std::string cur(current_dir);
  // A current_dir without a drive letter leaves base at its defaults: drive 'C' and no parts.
  if (cur.size() >= 2 && IsLetter(cur[0]) && cur[1] == ':') {
    base.drive = Upper(cur[0]);
    SplitInto(std::string_view(cur).substr(2), &base.parts);
  }

  std::vector<std::string> raw;
  WinPath result;
  if (s.size() >= 2 && s[1] == ':') {
    if (!IsLetter(s[0])) return kErrorInvalidName;
    result.drive = Upper(s[0]);
    s.remove_prefix(2);
    // "C:" or "C:name" inherits the current folder only when its drive is the current one. With
    // current "C:\work", the input "D:x" gives D:\x.
    if (s.empty() || s[0] != '\\') {
      // "C:name" is relative to the current folder when that is on C:.
      if (result.drive == base.drive) raw = base.parts;
    }
  } else {
    result.drive = base.drive;
    // s is not empty here. Without a drive, a leading backslash starts at the root of the current
    // drive; anything else continues the current folder.
    if (s[0] != '\\') raw = base.parts;
  }
  // Components inherited from current_dir are not checked again. With "C:\work" and "a", raw is
  // {"work", "a"} and inherited is 1.
  size_t inherited = raw.size();
  SplitInto(s, &raw);
  result.trailing_separator = !s.empty() && s.back() == '\\';

  for (size_t i = 0; i < raw.size(); ++i) {
    std::string& part = raw[i];
    bool last = i + 1 == raw.size();
    if (i >= inherited) {
      if (uint32_t err = CheckComponent(part, wildcards_in_last && last)) return err;
    }
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the root is ignored, so "\..\a" gives C:\a. It can also remove inherited parts:
      // "C:\work" with "..\x" gives C:\x.
      if (!result.parts.empty()) result.parts.pop_back();
      continue;
    }
    result.parts.push_back(std::move(part));
  }
  // The final name loses trailing periods and spaces ("a.txt." is "a.txt");
  // a name of nothing else goes entirely, and the one before it is final then.
  while (!wildcards_in_last && !result.parts.empty()) {
    std::string& final_name = result.parts.back();
    size_t keep = final_name.find_last_not_of(" .");
    if (keep + 1 == final_name.size()) break;
    final_name.erase(keep == std::string::npos ? 0 : keep + 1);
    if (!final_name.empty()) break;
    result.parts.pop_back();
  }
  // A path without components is the root, which never carries the flag, so FormatWinPath never
  // writes a second "\" after "C:\".
  if (result.parts.empty()) result.trailing_separator = false;
  *out = std::move(result);
  return kErrorSuccess;
}

std::string FormatWinPath(const WinPath& path, bool keep_trailing_separator) {
  std::string out;
  out.push_back(path.drive);
  out += ":\\";
  for (size_t i = 0; i < path.parts.size(); ++i) {
    if (i > 0) out.push_back('\\');
    out += path.parts[i];
  }
  // The root always ends in "\"; the flag adds one only below the root, for example "C:\a\".
  if (keep_trailing_separator && path.trailing_separator && !path.parts.empty())
    out.push_back('\\');
  return out;
}

}  // namespace kst::platform
