/*
 * Reads the STRINGTABLE blocks of a resource script into a map from string number to text, one
 * line at a time. Parse moves through three states: outside a table, in its header until BEGIN or
 * "{", and inside until END or "}". It hands each line to a LineReader, a cursor that reads words,
 * numbers, an optional comma and a quoted text from one advancing position. A line that fails is
 * reported with its number and skipped, so one bad line never ends the parse. Find then looks
 * numbers up in the finished map.
 */
#include "core/language_library.h"

#include <cctype>
#include <charconv>

#include "core/no_case.h"

namespace kst::core {

namespace {

// Cursor over one line of the script.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  void SkipBlanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  }
  // Blank lines, and lines whose first non-blank characters are "//", both count as empty; after a
  // string it tells whether only a comment remains.
  bool AtEndOrComment() {
    SkipBlanks();
    return pos_ >= line_.size() || line_.substr(pos_).starts_with("//");
  }
  // A brace is a word by itself. Otherwise letters, digits and underscores are taken, so the word
  // is empty when the next character is none of these, as for "#include".
  std::string_view Word() {
    SkipBlanks();
    const size_t start = pos_;
    if (pos_ < line_.size() && (line_[pos_] == '{' || line_[pos_] == '}')) {
      return line_.substr(pos_++, 1);
    }
    while (pos_ < line_.size() &&
           (std::isalnum(static_cast<unsigned char>(line_[pos_])) || line_[pos_] == '_')) {
      ++pos_;
    }
    return line_.substr(start, pos_ - start);
  }
  // Reads decimal or "0x" hex with an optional L suffix, so "0x1F4L" gives 500. Values above
  // 0xFFFF, overflow and missing digits return false.
  bool Number(uint32_t* out) {
    SkipBlanks();
    std::string_view rest = line_.substr(pos_);
    int base = 10;
    // A size above 2 needs a digit after "0x"; a bare "0x" is read in decimal as 0, leaving "x"
    // behind.
    if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
      base = 16;
      rest.remove_prefix(2);
      pos_ += 2;
    }
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), *out, base);
    if (ec != std::errc() || end == rest.data()) return false;
    pos_ += end - rest.data();
    if (pos_ < line_.size() && (line_[pos_] == 'L' || line_[pos_] == 'l')) ++pos_;
    return *out <= 0xFFFF;
  }
  void OptionalComma() {
    SkipBlanks();
    if (pos_ < line_.size() && line_[pos_] == ',') ++pos_;
  }
  // A quoted string with C escapes; "" inside stands for one quote.
  bool Quoted(std::string* out, std::string* problem) {
    SkipBlanks();
    if (pos_ >= line_.size() || line_[pos_] != '"') {
      *problem = "a quoted text is expected";
      return false;
    }
    ++pos_;
    out->clear();
    while (pos_ < line_.size()) {
      const char c = line_[pos_++];
      // A doubled quote becomes one quote and the text goes on, so "say ""hi""" reads as say "hi".
      if (c == '"') {
        if (pos_ < line_.size() && line_[pos_] == '"') {
          out->push_back('"');
          ++pos_;
          continue;
        }
        return true;
      }
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      // A backslash at the very end of the line falls through to the missing-quote problem.
      if (pos_ >= line_.size()) break;
      const char e = line_[pos_++];
      switch (e) {
        case 'n':
          out->push_back('\n');
          break;
        case 'r':
          out->push_back('\r');
          break;
        case 't':
          out->push_back('\t');
          break;
        case 'a':
          out->push_back('\a');
          break;
        case '\\':
          out->push_back('\\');
          break;
        case '"':
          out->push_back('"');
          break;
        case 'x': {
          unsigned value = 0;
          int digits = 0;
          // At most two digits are taken, so "\x7fa" gives byte 127 followed by "a".
          while (digits < 2 && pos_ < line_.size() &&
                 std::isxdigit(static_cast<unsigned char>(line_[pos_]))) {
            const char h = line_[pos_++];
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(h))
                                      ? h - '0'
                                      : (std::tolower(static_cast<unsigned char>(h)) - 'a' + 10));
            ++digits;
          }
          if (digits == 0) {
            *problem = "\\x without hex digits";
            return false;
          }
          out->push_back(static_cast<char>(value));
          break;
        }
        default:
          *problem = std::string("unknown escape \\") + e;
          return false;
      }
    }
    *problem = "the text has no closing quote";
    return false;
  }

 private:
  std::string_view line_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<LanguageLibrary> LanguageLibrary::Parse(std::string_view text,
                                                      std::vector<std::string>* problems) {
  // A compiled module or any other binary file is not a library of ours.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // The UTF-8 byte-order mark is dropped so that the first line's word still compares.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  enum class State { kOutside, kHeader, kInside } state = State::kOutside;
  LanguageLibrary library;
  size_t line_number = 0;
  // problems may be null; line_number is counted either way.
  auto report = [&](const std::string& what) {
    if (problems) problems->push_back("line " + std::to_string(line_number) + ": " + what);
  };

  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line needs no line feed, and a CRLF line loses its CR below.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    LineReader reader(line);
    // Comments and blank lines are skipped in every state, including between STRINGTABLE and
    // BEGIN.
    if (reader.AtEndOrComment()) continue;
    switch (state) {
      case State::kOutside:
        // Only a line starting with STRINGTABLE matters here; others, such as LANGUAGE or
        // #include, pass without a report.
        if (EqualNoCase(reader.Word(), "STRINGTABLE")) state = State::kHeader;
        break;
      case State::kHeader: {
        const std::string_view word = reader.Word();
        if (EqualNoCase(word, "BEGIN") || word == "{") {
          state = State::kInside;
        } else if (!EqualNoCase(word, "LANGUAGE") && !EqualNoCase(word, "CHARACTERISTICS") &&
                   !EqualNoCase(word, "VERSION")) {
          report("BEGIN expected after STRINGTABLE");
          state = State::kOutside;
        }
        break;
      }
      case State::kInside: {
        // A second reader peeks at the first word, so `reader` still stands before the number.
        LineReader probe(line);
        const std::string_view word = probe.Word();
        if (EqualNoCase(word, "END") || word == "}") {
          state = State::kOutside;
          break;
        }
        uint32_t id = 0;
        if (!reader.Number(&id)) {
          report("a string number from 0 to 65535 is expected");
          break;
        }
        // The comma may be left out, as both forms in the header show.
        reader.OptionalComma();
        std::string value;
        std::string problem;
        if (!reader.Quoted(&value, &problem)) {
          report(problem);
          break;
        }
        // Only a trailing "//" comment may follow the text; anything else drops the line.
        if (!reader.AtEndOrComment()) {
          report("unexpected text after the string");
          break;
        }
        // emplace keeps an existing entry, so the first text of a repeated number wins.
        if (!library.strings_.emplace(id, std::move(value)).second) {
          report("string " + std::to_string(id) + " is given twice; the first one counts");
        }
        break;
      }
    }
  }
  // An unclosed table still keeps the strings read so far.
  if (state == State::kInside) report("STRINGTABLE without END");
  // A text with no readable string, such as an empty one, gives nullopt rather than an empty
  // library.
  if (library.strings_.empty()) return std::nullopt;
  return library;
}

const std::string* LanguageLibrary::Find(uint32_t id) const {
  const auto it = strings_.find(id);
  // The pointer stays valid until KeepOnly erases that entry or the library itself goes away.
  return it == strings_.end() ? nullptr : &it->second;
}

}  // namespace kst::core
