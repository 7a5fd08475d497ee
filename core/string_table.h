// The numbered string table of all user-visible texts.
//
// Look-ups consult the loaded language library first and fall back to the
// built-in English text, so a partial translation still shows every string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::core {

// Captions every message box uses.
inline constexpr uint32_t kIdsWarning = 57810;      // "Warning!"
inline constexpr uint32_t kIdsQuestion = 57811;     // "Question"
inline constexpr uint32_t kIdsInformation = 57812;  // "Information"
inline constexpr uint32_t kIdsProductName = 57813;  // "Kestrel"

// The text of string `id`: the language library's when it has one, else the
// built-in one, else "" (as LoadString gives for an unknown number).
std::string LoadString(uint32_t id);

// The built-in text, or nullptr for an unknown number.
const char* BuiltinString(uint32_t id);

// --- Language library -------------------------------------------------------

// Loads the language library at `windows_path` (see docs/language-library.md)
// in place of any loaded one. False, with the built-in strings left in force,
// when the file is missing or is not a language library. A text whose printf
// placeholders differ from the built-in text's (SamePlaceholders) is not
// used, and the load logs it once.
bool LoadLanguageLibrary(std::string_view windows_path);
// Forgets the loaded library; look-ups fall back to the built-in table.
void FreeLanguageLibrary();
bool LanguageLibraryLoaded();

// The file named like the executable with ".dll" in the installation folder
// ("C:\Program Files\Kestrel\KstApp.dll" for KstApp.exe); "" when unknown.
std::string LanguageLibraryPath();
// The start-up rule: when HKLM "langid" parses to a number above 0 and
// LanguageLibraryPath() exists, load it. True when a library is loaded.
bool LoadInstalledLanguageLibrary();

}  // namespace kst::core
