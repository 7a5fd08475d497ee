// An ini file held as text lines, with the lookup and trimming rules of the
// Windows profile functions. Independent of any backend: the profile port
// and machine.ini both read and rewrite through it.
//
// Lines keep their text (comments and unknown lines survive a rewrite);
// blank lines are dropped. Section and key names compare without case
// (as file names do), and the first matching section and the first matching key in it
// win. Names given by callers are trimmed at both ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

// Trims space, tab, CR, LF, VT and FF at both ends.
std::string_view TrimIniBlanks(std::string_view text);

// Comparison without case, as profile names are compared.
bool IniNamesEqual(std::string_view a, std::string_view b);

class IniDocument {
 public:
  IniDocument() = default;

  // Accepts LF, CRLF and CR line ends, and any bytes (damaged files parse to
  // whatever lines they hold).
  static IniDocument Parse(std::string_view text);
  // Every line ended by CRLF; "" for an empty document.
  std::string Serialize() const;

  // Whether a name or value written through Set* reads back the same: no
  // line breaks anywhere, and a key holds no '=' and does not start with '['
  // or ';' (after trimming). Set* and Delete* assume storable arguments.
  static bool IsStorableSection(std::string_view section);
  static bool IsStorableKey(std::string_view key);
  static bool IsStorableValue(std::string_view value);

  bool HasSection(std::string_view section) const;
  // True for a key line with or without '='.
  bool HasKey(std::string_view section, std::string_view key) const;
  // The trimmed text after '=' of the first matching key; nullopt when the
  // section or key is missing or the key line has no '='. Quotes are kept.
  std::optional<std::string> GetValue(std::string_view section, std::string_view key) const;

  // Section names in file order, first of duplicates only.
  std::vector<std::string> SectionNames() const;
  // Key names of the first matching section in file order, first of
  // duplicates only; comment lines are not keys.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The key lines of the first matching section as stored (trimmed), e.g.
  // "key=value" or "flag" for a key without '='.
  std::vector<std::string> SectionLines(std::string_view section) const;

  // Replaces the first matching key's line by "key=value" (keeping the
  // stored spelling of the key), or appends it to the first matching
  // section, or appends a new section at the end.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first matching key line; the section header stays. False
  // when there was nothing to remove.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes the first matching section with all its lines.
  bool DeleteSection(std::string_view section);

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // [begin, end) line indexes of the body of the first matching section
  // (the line after its header up to the next header); nullopt when absent.
  struct Range {
    size_t header;
    size_t begin;
    size_t end;
  };
  std::optional<Range> FindSection(std::string_view section) const;
  // Index of the first line in `range` whose key matches.
  std::optional<size_t> FindKey(const Range& range, std::string_view key) const;

  std::vector<std::string> lines_;
};

}  // namespace kst::platform
