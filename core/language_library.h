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

namespace kst::core {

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

  // Drops the texts for which `keep(id, text)` is false; returns their ids.
  template <typename Keep>
  std::vector<uint32_t> KeepOnly(Keep keep) {
    std::vector<uint32_t> dropped;
    for (auto it = strings_.begin(); it != strings_.end();) {
      if (keep(it->first, it->second)) {
        ++it;
      } else {
        dropped.push_back(it->first);
        it = strings_.erase(it);
      }
    }
    return dropped;
  }

 private:
  std::map<uint32_t, std::string> strings_;
};

}  // namespace kst::core
