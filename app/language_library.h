// A language library: a translated string table in resource-script text.
//
//   STRINGTABLE
//   BEGIN
//       57810   "Warnung!"
//       57811,  "Frage"
//   END
//
// Lines outside STRINGTABLE blocks (LANGUAGE, #include, comments) are
// ignored; docs/language-library.md describes the format for translators.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::app {

class LanguageLibrary {
 public:
  // Parses the text of a library. Lines that cannot be read are skipped and
  // reported in *problems ("line 12: ..."); nullopt when no string at all
  // could be read (a binary file, say).
  static std::optional<LanguageLibrary> Parse(std::string_view text,
                                              std::vector<std::string>* problems = nullptr);

  // The translated text of `id`, or nullptr.
  const std::string* Find(uint32_t id) const;
  size_t size() const { return strings_.size(); }

 private:
  std::map<uint32_t, std::string> strings_;
};

}  // namespace kst::app
