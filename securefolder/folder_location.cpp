/*
 * Path helpers for placing the Secure Folder and for keeping tree walks inside it. Whether a name
 * is free is probed through its file attributes. The prefix test compares ASCII without regard to
 * case and treats "/" as "\".
 */
#include "securefolder/folder_location.h"

#include "core/paths.h"
#include "platform/files.h"
#include "platform/name_case.h"

namespace kst::securefolder {
namespace {

bool Occupied(const std::string& path) {
  return platform::GetFileAttributes(path) != platform::kInvalidFileAttributes;
}

// Mapping "/" to "\" lets "C:/Data" match the prefix "C:\Data\".
char Lower(char c) { return c == '/' ? '\\' : platform::LowerAscii(c); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::string FirstFreeName(std::string_view base) {
  std::string name = core::TrimPathEnd(base);
  if (!Occupied(name)) return name;
  // Numbers are appended directly with no separator: a taken "D:\Kestrel\Secure Folder" gives
  // "D:\Kestrel\Secure Folder2". The loop ends only when a free name turns up.
  for (int number = 2;; ++number) {
    const std::string candidate = name + std::to_string(number);
    if (!Occupied(candidate)) return candidate;
  }
}

std::string ProposedFolderPath(std::string_view drive_root) {
  std::string root(drive_root);
  // An empty root gives an empty path rather than one that starts with a backslash.
  if (root.empty()) return {};
  if (root.back() != '\\') root += '\\';
  return FirstFreeName(root + kSecureFolderSubpath);
}

std::string ParentFolder(std::string_view path) {
  const size_t slash = path.find_last_of("\\/");
  // A path with no separator has no parent here and gives "".
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool NamesProductFolder(std::string_view path) {
  const std::string_view name = kProductFolderName;
  // The name is matched anywhere in the path, not only as a whole component. A path shorter than
  // the name never enters the loop and gives false.
  for (size_t i = 0; i + name.size() <= path.size(); ++i) {
    if (platform::EqualNoCaseAscii(path.substr(i, name.size()), name)) return true;
  }
  return false;
}

bool IsInside(std::string_view path, std::string_view folder) {
  const std::string base = core::TrimPathEnd(folder) + "\\";
  // The appended backslash keeps "C:\Foo" from counting as inside "C:\F". The strict size test
  // keeps the folder itself from counting as inside.
  return path.size() > base.size() && StartsWithNoCase(path, base);
}

std::string DriveRoot(std::string_view path) {
  // Only the drive-letter form counts: "D:\data" gives "D:\", and a path that starts with "\\"
  // gives "".
  if (path.size() < 2 || path[1] != ':') return {};
  return std::string(path.substr(0, 2)) + "\\";
}

}  // namespace kst::securefolder
