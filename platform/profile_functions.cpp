// The profile string, integer and listing functions over IniDocument.
#include <optional>
#include <string>

#include "platform/ini_document.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "platform/profile_file.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// The Windows buffer rule: room for max_chars - 1 characters and the NUL.
std::string FitBuffer(std::string_view text, size_t max_chars) {
  // With max_chars 5, "abcdefg" becomes "abcd"; max_chars 1 leaves room only for the NUL, so the
  // result is empty.
  if (max_chars > 0 && text.size() > max_chars - 1) text = text.substr(0, max_chars - 1);
  return std::string(text);
}

// One pair of quotes is stripped only when both ends carry the same quote character: 'x' gives x,
// while a value that opens with one kind and closes with the other stays as stored.
std::string_view StripQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The value of one key as the single-key read returns it; nullopt (last
// error set) when the file, section, key or its '=' is missing.
std::optional<std::string> ReadKey(std::string_view file, std::string_view section,
                                   std::string_view key) {
  IniDocument doc;
  if (!LoadProfileDocument(file, &doc)) return std::nullopt;
  std::optional<std::string> value = doc.GetValue(section, key);
  // A failed load has already set its own error; a loaded file without the key reports
  // kErrorFileNotFound too, so the error alone does not tell a missing file from a missing key.
  SetLastError(value ? kErrorSuccess : kErrorFileNotFound);
  return value;
}

}  // namespace

std::string ProfileFilePath(std::string_view file) {
  // A name without \, / or : is bare: "win.ini" becomes the Windows folder plus \win.ini, while
  // "C:x.ini" passes through unchanged; an empty name is not bare and stays empty.
  const bool bare = !file.empty() && file.find_first_of("\\/:") == std::string_view::npos;
  if (!bare) return std::string(file);
  return WindowsFolder() + "\\" + std::string(file);
}

std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view default_value, size_t max_chars) {
  if (std::optional<std::string> value = ReadKey(file, section, key)) {
    return FitBuffer(StripQuotes(*value), max_chars);
  }
  size_t end = default_value.size();
  while (end > 0 && TrimIniBlanks(default_value.substr(end - 1, 1)).empty()) --end;
  return FitBuffer(default_value.substr(0, end), max_chars);
}

uint32_t GetProfileInt(std::string_view file, std::string_view section, std::string_view key,
                       int32_t default_value) {
  std::optional<std::string> stored = ReadKey(file, section, key);
  std::string_view value = stored ? StripQuotes(*stored) : std::string_view();
  // A missing key and a key stored as empty or as a bare pair of quotes both give the default; a
  // default of -1 comes back as 4294967295.
  if (value.empty()) return static_cast<uint32_t>(default_value);
  bool negative = false;
  if (value.front() == '-' || value.front() == '+') {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  uint32_t result = 0;  // unsigned, so overflow wraps modulo 2^32
  for (char c : value) {
    if (c < '0' || c > '9') break;
    result = result * 10 + static_cast<uint32_t>(c - '0');
  }
  // "-12abc" gives 0u - 12 = 4294967284 and "4294967297" wraps to 1; a lone sign or a leading
  // blank stops the loop at once and gives 0.
  return negative ? 0u - result : result;
}

bool WriteProfileString(std::string_view file, std::string_view section,
                        std::optional<std::string_view> key,
                        std::optional<std::string_view> value) {
  // What could not be read back as written is refused rather than stored.
  if (!IniDocument::IsStorableSection(section) || (key && !IniDocument::IsStorableKey(*key)) ||
      (key && value && !IniDocument::IsStorableValue(*value))) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // The edit's return decides whether the file is rewritten: deleting a section or key that is not
  // there leaves the file untouched, while setting a value always rewrites it.
  return UpdateProfileDocument(file, [&](IniDocument& doc) {
    if (!key) return doc.DeleteSection(section);
    if (!value) return doc.DeleteKey(section, *key);
    doc.SetValue(section, *key, *value);
    return true;
  });
}

std::vector<std::string> GetProfileSectionNames(std::string_view file) {
  IniDocument doc;
  if (!LoadProfileDocument(file, &doc)) return {};
  // Success clears last error, so an empty list with error 0 means nothing is there, and an empty
  // list with an error set means the file could not be read.
  SetLastError(kErrorSuccess);
  return doc.SectionNames();
}

std::vector<std::string> GetProfileKeys(std::string_view file, std::string_view section) {
  IniDocument doc;
  if (!LoadProfileDocument(file, &doc)) return {};
  SetLastError(kErrorSuccess);
  return doc.KeyNames(section);
}

std::vector<std::string> GetProfileSection(std::string_view file, std::string_view section) {
  IniDocument doc;
  if (!LoadProfileDocument(file, &doc)) return {};
  SetLastError(kErrorSuccess);
  return doc.SectionLines(section);
}

}  // namespace kst::platform
