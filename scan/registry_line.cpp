/*
 * Parses a registry-export-style line into root, subkey, value name and data, then either compares
 * the live value with the data or deletes the value; both actions parse the line again and return
 * false when it does not parse or the key cannot be opened.
 */
#include "scan/registry_line.h"

#include "core/no_case.h"

namespace kst::scan {
namespace {

constexpr size_t kFirstClosingBracket = 20;
constexpr char kLocalMachine[] = "HKEY_LOCAL_MACHINE";
constexpr char kCurrentUser[] = "HKEY_CURRENT_USER";
// Values are read into a buffer of this size; a longer one reads as empty.
constexpr size_t kValueBuffer = 8192;

}  // namespace

bool ParseRegistryLine(std::string_view line, RegistryLine* out) {
  if (line.empty() || line[0] != '[') return false;
  const size_t close = line.find(']');
  // "[HKEY_CURRENT_USER]" has its ']' at 18 and is rejected; "[HKEY_CURRENT_USER\A]" has it at 20
  // and passes.
  if (close == std::string_view::npos || close < kFirstClosingBracket) return false;
  const std::string_view key = line.substr(1, close - 1);
  std::string_view rest;
  // A prefix test: the character straight after the root name is not checked, only skipped as the
  // separator below.
  if (key.starts_with(kLocalMachine)) {
    out->root = platform::RegRoot::kLocalMachine;
    rest = key.substr(sizeof(kLocalMachine) - 1);
  } else if (key.starts_with(kCurrentUser)) {
    out->root = platform::RegRoot::kCurrentUser;
    rest = key.substr(sizeof(kCurrentUser) - 1);
  } else {
    return false;
  }
  // One separator character follows the root name.
  out->subkey = std::string(rest.empty() ? rest : rest.substr(1));

  const std::string_view tail = line.substr(close + 1);
  size_t quotes[4];
  size_t from = 0;
  // The first four quotes after ']' are taken in order; a quote inside the name or data cuts it
  // short.
  for (size_t& q : quotes) {
    q = tail.find('"', from);
    if (q == std::string_view::npos) return false;
    from = q + 1;
  }
  // For "Run"="x.exe" the name is Run and the data x.exe; text between the second and third quote
  // is ignored.
  out->value_name = std::string(tail.substr(quotes[0] + 1, quotes[1] - quotes[0] - 1));
  out->data = std::string(tail.substr(quotes[2] + 1, quotes[3] - quotes[2] - 1));
  return !out->value_name.empty() && !out->data.empty();
}

bool RegistryEntryTest(std::string_view line) {
  RegistryLine parsed;
  if (!ParseRegistryLine(line, &parsed)) return false;
  platform::RegKey key;
  if (platform::RegOpenKey(platform::RootKey(parsed.root), parsed.subkey, platform::kKeyRead,
                           &key) != 0) {
    return false;
  }
  platform::RegValue value;
  // A missing value and one larger than the value buffer both count as no match.
  if (platform::RegQueryValue(key, parsed.value_name, &value) != 0 ||
      value.data.size() > kValueBuffer) {
    return false;
  }
  // Taken as a string whatever the type: up to the first NUL.
  std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size());
  text = text.substr(0, text.find('\0'));
  return core::EqualNoCase(text, parsed.data);
}

bool RegistryEntryRemove(std::string_view line) {
  RegistryLine parsed;
  if (!ParseRegistryLine(line, &parsed)) return false;
  platform::RegKey key;
  // Opened with full access, unlike the read-only open of the test, because the value is deleted.
  if (platform::RegOpenKey(platform::RootKey(parsed.root), parsed.subkey, platform::kKeyAllAccess,
                           &key) != 0) {
    return false;
  }
  return platform::RegDeleteValue(key, parsed.value_name) == 0;
}

}  // namespace kst::scan
