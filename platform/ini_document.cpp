/*
 * Holds an ini file as a vector of non-blank text lines and answers every query by reparsing those
 * lines on demand. ParseLine classifies one line as a section header, a comment or a key;
 * FindSection finds the first matching header and the body up to the next header; FindKey scans
 * that body for the first matching key. The getters read through those two lookups, while
 * SetValue, DeleteKey and DeleteSection edit lines_ in place, so every line they do not touch
 * keeps its exact text through Serialize. No index is cached, so the next lookup always sees the
 * last edit.
 */
#include "platform/ini_document.h"

#include <algorithm>

#include "platform/name_case.h"

namespace kst::platform {
namespace {

bool IsIniBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

// What one stored line is, after trimming.
enum class LineKind { kSection, kComment, kKey };

struct ParsedLine {
  LineKind kind;
  std::string_view name;                  // section or key name, trimmed
  std::optional<std::string_view> value;  // key value, trimmed; nullopt without '='
};

// Works on the trimmed line: a leading '[' makes a header even with no ']' (then the whole rest is
// the name), a leading ';' a comment, and anything else a key, so a stray word is a key with no
// value. The returned views point into `raw` and are only valid while it lives.
ParsedLine ParseLine(std::string_view raw) {
  std::string_view line = TrimIniBlanks(raw);
  if (!line.empty() && line.front() == '[') {
    // The last ']' closes the name, so a name holding ']' reads back whole.
    std::string_view inner = line.substr(1);
    // Example: "[a]b] " trims to "[a]b]", inner is "a]b]", the last ']' is at 3, and the name is
    // "a]b".
    size_t close = inner.rfind(']');
    if (close != inner.npos) inner = inner.substr(0, close);
    return {LineKind::kSection, TrimIniBlanks(inner), std::nullopt};
  }
  if (!line.empty() && line.front() == ';') return {LineKind::kComment, {}, std::nullopt};
  size_t eq = line.find('=');
  if (eq == line.npos) return {LineKind::kKey, line, std::nullopt};
  return {LineKind::kKey, TrimIniBlanks(line.substr(0, eq)), TrimIniBlanks(line.substr(eq + 1))};
}

// No spaces around '=': KeyLine("Path", "C:\\x") gives "Path=C:\\x".
std::string KeyLine(std::string_view key, std::string_view value) {
  std::string line;
  line.reserve(key.size() + 1 + value.size());
  line.append(key).append("=").append(value);
  return line;
}

// The names of lines of one kind in [begin, end), first of duplicates only.
std::vector<std::string> CollectNames(const std::vector<std::string>& lines, size_t begin,
                                      size_t end, LineKind kind) {
  std::vector<std::string> names;
  for (size_t i = begin; i < end; ++i) {
    ParsedLine line = ParseLine(lines[i]);
    if (line.kind != kind) continue;
    // Linear search over the names kept so far; the comparison ignores case, so "Foo" then "FOO"
    // keeps only "Foo", in the first spelling.
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& n) { return IniNamesEqual(n, line.name); })) {
      names.emplace_back(line.name);
    }
  }
  return names;
}

}  // namespace

std::string_view TrimIniBlanks(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsIniBlank(text[begin])) ++begin;
  while (end > begin && IsIniBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IniNamesEqual(std::string_view a, std::string_view b) { return NamesEqualNoCase(a, b); }

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  size_t pos = 0;
  // Each LF, each CR, and each CR immediately followed by LF ends one line. Example: "a\r\n\r\nb"
  // yields "a", an empty line, then "b"; the empty one is dropped.
  while (pos < text.size()) {
    size_t brk = text.find_first_of("\r\n", pos);
    size_t next = text.size();
    std::string_view line = text.substr(pos);
    if (brk != text.npos) {
      line = text.substr(pos, brk - pos);
      next = brk + 1;
      if (text[brk] == '\r' && next < text.size() && text[next] == '\n') ++next;
    }
    // A kept line is stored untrimmed, so its leading and trailing blanks survive a rewrite.
    if (!TrimIniBlanks(line).empty()) doc.lines_.emplace_back(line);
    pos = next;
  }
  return doc;
}

std::string IniDocument::Serialize() const {
  size_t size = 0;
  // Two extra bytes per line for the CRLF appended below.
  for (const std::string& line : lines_) size += line.size() + 2;
  std::string out;
  out.reserve(size);
  for (const std::string& line : lines_) out.append(line).append("\r\n");
  return out;
}

bool IniDocument::IsStorableSection(std::string_view section) { return !HasLineBreak(section); }

bool IniDocument::IsStorableKey(std::string_view key) {
  // A '=' would split the key on reparse, and a leading '[' or ';' would turn the line into a
  // header or a comment; an all-blank key passes.
  if (HasLineBreak(key) || key.find('=') != key.npos) return false;
  std::string_view trimmed = TrimIniBlanks(key);
  return trimmed.empty() || (trimmed.front() != '[' && trimmed.front() != ';');
}

bool IniDocument::IsStorableValue(std::string_view value) { return !HasLineBreak(value); }

std::optional<IniDocument::Range> IniDocument::FindSection(std::string_view section) const {
  section = TrimIniBlanks(section);
  for (size_t i = 0; i < lines_.size(); ++i) {
    ParsedLine header = ParseLine(lines_[i]);
    if (header.kind != LineKind::kSection || !IniNamesEqual(header.name, section)) continue;
    size_t end = i + 1;
    while (end < lines_.size() && ParseLine(lines_[end]).kind != LineKind::kSection) ++end;
    return Range{i, i + 1, end};
  }
  return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(const Range& range, std::string_view key) const {
  key = TrimIniBlanks(key);
  for (size_t i = range.begin; i < range.end; ++i) {
    ParsedLine line = ParseLine(lines_[i]);
    if (line.kind == LineKind::kKey && IniNamesEqual(line.name, key)) return i;
  }
  return std::nullopt;
}

bool IniDocument::HasSection(std::string_view section) const {
  return FindSection(section).has_value();
}

bool IniDocument::HasKey(std::string_view section, std::string_view key) const {
  std::optional<Range> range = FindSection(section);
  // A key line without '=' still counts as present here, although GetValue returns nullopt for it.
  return range && FindKey(*range, key);
}

std::optional<std::string> IniDocument::GetValue(std::string_view section,
                                                 std::string_view key) const {
  std::optional<Range> range = FindSection(section);
  if (!range) return std::nullopt;
  std::optional<size_t> at = FindKey(*range, key);
  if (!at) return std::nullopt;
  std::optional<std::string_view> value = ParseLine(lines_[*at]).value;
  if (!value) return std::nullopt;
  return std::string(*value);
}

std::vector<std::string> IniDocument::SectionNames() const {
  return CollectNames(lines_, 0, lines_.size(), LineKind::kSection);
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::optional<Range> range = FindSection(section);
  if (!range) return {};
  return CollectNames(lines_, range->begin, range->end, LineKind::kKey);
}

std::vector<std::string> IniDocument::SectionLines(std::string_view section) const {
  std::vector<std::string> out;
  std::optional<Range> range = FindSection(section);
  if (!range) return out;
  for (size_t i = range->begin; i < range->end; ++i) {
    // Duplicate keys all appear here, unlike KeyNames; comment lines are skipped.
    if (ParseLine(lines_[i]).kind == LineKind::kKey) out.emplace_back(TrimIniBlanks(lines_[i]));
  }
  return out;
}

void IniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  // Only the key is trimmed here; the value is stored as given, but GetValue trims it on reading,
  // so trailing blanks do not read back.
  key = TrimIniBlanks(key);
  std::optional<Range> range = FindSection(section);
  if (!range) {
    // A missing section is appended at the end with its trimmed name, followed by its one key.
    lines_.push_back("[" + std::string(TrimIniBlanks(section)) + "]");
    lines_.push_back(KeyLine(key, value));
    return;
  }
  if (std::optional<size_t> at = FindKey(*range, key)) {
    // Keeps the stored spelling: with "Path=old" stored, SetValue(s, "PATH", "new") writes
    // "Path=new". A key line without '=' gains one.
    std::string stored(ParseLine(lines_[*at]).name);
    lines_[*at] = KeyLine(stored, value);
    return;
  }
  // Insertion at range->end puts the key just before the next header, or at the end of the file,
  // after any trailing comments of the section.
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(range->end), KeyLine(key, value));
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  std::optional<Range> range = FindSection(section);
  if (!range) return false;
  std::optional<size_t> at = FindKey(*range, key);
  if (!at) return false;
  // Only the first duplicate goes; a later line with the same key becomes the match afterwards.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

bool IniDocument::DeleteSection(std::string_view section) {
  std::optional<Range> range = FindSection(section);
  if (!range) return false;
  // Erases the header and its whole body; a later section of the same name then becomes the first
  // match.
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range->header),
               lines_.begin() + static_cast<std::ptrdiff_t>(range->end));
  return true;
}

}  // namespace kst::platform
