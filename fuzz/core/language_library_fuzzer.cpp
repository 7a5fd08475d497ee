// Input: a language library's text. The reader must stay inside the text
// whatever it holds, and every translated text that passes the placeholder
// check must format safely with the arguments the program passes for the
// built-in text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/language_library.h"
#include "core/placeholders.h"
#include "core/string_table.h"

// Formatting texts that are data is what this target checks.
#pragma clang diagnostic ignored "-Wformat-security"
#pragma clang diagnostic ignored "-Wformat-nonliteral"

namespace {

// Formats `text` with arguments of the kinds `signature` names.
void FormatWith(const std::string& text, const std::string& signature) {
  char out[512];
  const char* s = "text";
  if (signature.empty()) {
    std::snprintf(out, sizeof(out), text.c_str(), 0);
  } else if (signature == "s") {
    std::snprintf(out, sizeof(out), text.c_str(), s);
  } else if (signature == "i") {
    std::snprintf(out, sizeof(out), text.c_str(), 7);
  } else if (signature == "is") {
    std::snprintf(out, sizeof(out), text.c_str(), 7, s);
  } else if (signature == "si") {
    std::snprintf(out, sizeof(out), text.c_str(), s, 7);
  } else if (signature == "ss") {
    std::snprintf(out, sizeof(out), text.c_str(), s, s);
  } else if (signature == "q") {
    std::snprintf(out, sizeof(out), text.c_str(), 7LL);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<kst::core::LanguageLibrary> library = kst::core::LanguageLibrary::Parse(text);
  if (!library) return 0;
  library->KeepOnly([](uint32_t id, const std::string& translated) {
    const char* builtin = kst::core::BuiltinString(id);
    const std::string_view wanted = builtin ? builtin : "";
    if (kst::core::SamePlaceholders(wanted, translated)) {
      FormatWith(translated, *kst::core::PlaceholderSignature(wanted));
    }
    // The same text against a placeholder of each kind.
    for (const char* other : {"%s", "%d", "%lld"}) {
      if (kst::core::SamePlaceholders(other, translated)) {
        FormatWith(translated, *kst::core::PlaceholderSignature(other));
      }
    }
    return true;
  });
  return 0;
}
