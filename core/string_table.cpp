/*
 * Resolves numbered texts. LoadString asks the loaded language library under a shared lock and
 * otherwise binary-searches the built-in table, which must stay sorted by id. LoadLanguageLibrary
 * reads the file under a size cap, parses it and drops translations whose placeholders differ from
 * the built-in text. Only after that does it swap the shared pointer under an exclusive lock.
 * LoadInstalledLanguageLibrary derives the file name from the executable and loads it only when
 * the installed langid is positive.
 */
#include "core/string_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "core/language_library.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/placeholders.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/string_table_data.h"
#include "platform/files.h"
#include "platform/win_error.h"

namespace kst::core {

namespace {

// Larger files are not language libraries of ours.
constexpr size_t kMaxLibraryBytes = 4 << 20;

// Guards g_library; look-ups share it, loading and freeing take it alone.
std::shared_mutex g_library_mutex;
// Replaced as a whole and never changed in place, so a look-up sees either the old library or the
// new one.
std::shared_ptr<const LanguageLibrary> g_library;

bool ReadWholeFile(std::string_view path, std::string* out) {
  std::FILE* file = platform::OpenStream(path, "rb");
  if (file == nullptr) return false;
  out->clear();
  char buffer[8192];
  size_t got;
  bool ok = true;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    out->append(buffer, got);
    // The size is checked after each append, so reading stops at most one 8 KiB chunk past the cap
    // and reports failure.
    if (out->size() > kMaxLibraryBytes) {
      ok = false;
      break;
    }
  }
  std::fclose(file);
  return ok;
}

}  // namespace

const char* BuiltinString(uint32_t id) {
  const auto table = BuiltinStringTable();
  const auto it = std::lower_bound(
      table.begin(), table.end(), id,
      [](const BuiltinStringEntry& entry, uint32_t wanted) { return entry.id < wanted; });
  // lower_bound finds the first entry not below id; the equality test rejects the neighbouring
  // entry it lands on when id itself is absent.
  return (it != table.end() && it->id == id) ? it->text : nullptr;
}

std::string LoadString(uint32_t id) {
  {
    std::shared_lock lock(g_library_mutex);
    if (g_library) {
      // The returned string is built from *text before the lock is released, so a concurrent load
      // or free cannot drop the text while it is being copied.
      if (const std::string* text = g_library->Find(id)) return *text;
    }
  }
  const char* text = BuiltinString(id);
  return text ? text : "";
}

bool LoadLanguageLibrary(std::string_view windows_path) {
  std::string text;
  if (!ReadWholeFile(windows_path, &text)) return false;
  std::optional<LanguageLibrary> parsed = LanguageLibrary::Parse(text);
  if (!parsed) {
    platform::SetLastError(platform::kErrorInvalidData);
    return false;
  }
  // The program formats its texts with the built-in text's arguments; a
  // translation that expects others would read the wrong memory.
  const std::vector<uint32_t> dropped = parsed->KeepOnly([](uint32_t id, const std::string& text) {
    const char* builtin = BuiltinString(id);
    // An id with no built-in text is checked against "", a text without placeholders.
    return SamePlaceholders(builtin ? builtin : "", text);
  });
  for (uint32_t id : dropped) {
    LogLine("Language library[%s]: string %u does not take the placeholders of the built-in text, "
            "which is used instead.",
            std::string(windows_path).c_str(), id);
  }
  // Parsing and filtering run without the lock; readers are blocked only for the pointer swap.
  auto library = std::make_shared<const LanguageLibrary>(std::move(*parsed));
  std::unique_lock lock(g_library_mutex);
  g_library = std::move(library);
  return true;
}

void FreeLanguageLibrary() {
  std::unique_lock lock(g_library_mutex);
  g_library.reset();
}

bool LanguageLibraryLoaded() {
  std::shared_lock lock(g_library_mutex);
  return g_library != nullptr;
}

std::string LanguageLibraryPath() {
  const std::string exe = ExecutablePath();
  const size_t slash = exe.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  std::string stem = exe.substr(slash + 1);
  const size_t dot = stem.find_last_of('.');
  // A name without a dot keeps all of it: "C:\a\tool" gives "C:\a\tool.dll".
  if (dot != std::string::npos) stem.resize(dot);
  return exe.substr(0, slash + 1) + stem + ".dll";
}

bool LoadInstalledLanguageLibrary() {
  const std::string langid =
      ReadRegString(platform::RegRoot::kLocalMachine, kSettingsKey, setting::kLangId);
  // atoi semantics: leading blanks and sign, digits up to the first other character.
  if (std::atol(langid.c_str()) <= 0) return false;
  const std::string path = LanguageLibraryPath();
  if (path.empty() || PathKind(path) != 0) return false;
  return LoadLanguageLibrary(path);
}

}  // namespace kst::core
