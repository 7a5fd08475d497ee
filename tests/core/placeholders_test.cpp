/*
 * Tests the printf placeholder checks used on translated texts. PlaceholderSignature turns a
 * format into one letter per argument it consumes, or nullopt for forms printf must never get.
 * SamePlaceholders compares two formats through those signatures.
 */
#include "core/placeholders.h"

#include <gtest/gtest.h>

namespace kst::core {
namespace {

TEST(PlaceholdersTest, SignatureListsWhatEachArgumentMustBe) {
  struct Case {
    const char* text;
    std::optional<std::string> signature;
  };
  // One letter per argument: s for a string; i for int-sized conversions such as d, x, c, the h
  // and hh forms, and each * width or precision; d for f; l and q for l and ll; z; D for Lf; p;
  // and w for ls. %% takes no argument.
  const Case cases[] = {
      {"no placeholders, 100%% sure", ""},
      {"%s Bytes", "s"},
      {"%d objects in %s", "is"},
      {"%-10s|%05.2f|%+x|%c", "sdii"},
      {"%*d and %.*s", "iiis"},
      {"%hd %hhu %ld %lld %zu %Lf %p %ls", "iilqzDpw"},
      // What printf must never be handed.
      {"count%n", std::nullopt},
      {"%1$s", std::nullopt},
      {"ends in %", std::nullopt},
      {"%y", std::nullopt},
      {"%Ld", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceholderSignature(c.text), c.signature) << c.text;
}

TEST(PlaceholdersTest, ATranslationMustTakeTheSameArgumentsInTheSameOrder) {
  struct Case {
    const char* builtin;
    const char* translated;
    bool same;
  };
  // Widths, flags and a literal %% may differ between the two texts. The type, order, count and
  // length modifier of each argument must match, and %n in the translation fails.
  const Case cases[] = {
      {"Delete %d files?", "%d Dateien löschen?", true},
      {"Delete %d files?", "%5d Dateien löschen?", true},
      {"%s Bytes", "%s Byte (100%%)", true},
      {"Delete %d files?", "%s Dateien löschen?", false},
      {"%d objects in %s", "in %s: %d Objekte", false},
      {"%d objects", "Objekte", false},
      {"Warning!", "Warnung %s", false},
      {"%d objects", "%d Objekte%n", false},
      {"%d objects", "%ld Objekte", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SamePlaceholders(c.builtin, c.translated), c.same)
        << c.builtin << " / " << c.translated;
  }
}

}  // namespace
}  // namespace kst::core
