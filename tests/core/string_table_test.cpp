/*
 * Tests string lookup by number. A sorted built-in table answers on its own, and a language
 * library named after the executable can be loaded to override single entries. LoadString asks the
 * loaded library first and falls back to the built-in table. It returns an empty string when
 * neither knows the number. Whether the library loads depends on the LangId setting, and the
 * fixture frees it in TearDown so a loaded table never carries over into the next test.
 */
#include "core/string_table.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/string_table_data.h"
#include "tests/core/installed_app_fixture.h"

namespace kst::core {
namespace {

// This is the executable path with its extension changed to .dll, the default that
// LanguageLibraryPath returns in the fixture.
constexpr char kLibraryPath[] = "C:\\Program Files\\Kestrel\\KstApp.dll";

TEST(BuiltinStringTableTest, LooksUpByNumber) {
  const struct {
    uint32_t id;
    const char* text;
  } cases[] = {
      {kIdsWarning, "Warning!"},
      {kIdsQuestion, "Question"},
      {kIdsInformation, "Information"},
      {kIdsProductName, "Kestrel"},
      {57857, "Kestrel - Warning!"},
      {57971, "Kestrel  -  Warning!"},
      {57844, "File Sharing Violation! \n\nThe following file cannot be deleted.\n\n%s\n"},
      {57961, "Document Records under \"Documents\""},
      {317, "0 object"},
  };
  for (const auto& c : cases) {
    // BuiltinString returns a C string, checked with EXPECT_STREQ, while LoadString returns a
    // std::string. With no library loaded the two must agree.
    EXPECT_STREQ(BuiltinString(c.id), c.text) << c.id;
    EXPECT_EQ(LoadString(c.id), c.text) << c.id;
  }
  // A number with no entry gives nullptr here, and LoadString turns an unknown number into an
  // empty string.
  EXPECT_EQ(BuiltinString(57811 + 1000), nullptr);
  EXPECT_EQ(LoadString(1), "");
}

TEST(BuiltinStringTableTest, NumbersAscendSoEveryEntryCanBeFound) {
  uint32_t previous = 0;
  for (const BuiltinStringEntry& entry : BuiltinStringTable()) {
    // Strictly ascending numbers are what lets every entry be found. A repeated or out-of-order
    // number fails this check, and the next check shows whether that entry can still be looked up.
    EXPECT_GT(entry.id, previous) << "out of order or twice: " << entry.id;
    previous = entry.id;
    EXPECT_EQ(BuiltinString(entry.id), entry.text) << entry.id;
  }
}

class LanguageLibraryLoadTest : public testing::InstalledAppTest {
 protected:
  void TearDown() override {
    FreeLanguageLibrary();
    InstalledAppTest::TearDown();
  }
  void InstallSample() const {
    const std::string sample =
        testing::ReadHostFile(std::string(KESTREL_SOURCE_DIR) + "/data/lang/sample-de.rc");
    // An empty read means the sample script is missing, and every German expectation later in the
    // test would then fail for that reason.
    ASSERT_FALSE(sample.empty());
    prefix_->WriteHostFile(prefix_->Host(kLibraryPath), sample);
  }
  void SetLangId(const char* value) const {
    // LangId is read from the machine-wide settings key. The cases below show which values let the
    // library load.
    ASSERT_TRUE(
        WriteRegString(platform::RegRoot::kLocalMachine, kSettingsKey, setting::kLangId, value));
  }
};

TEST_F(LanguageLibraryLoadTest, LibraryIsNamedLikeTheExecutable) {
  EXPECT_EQ(LanguageLibraryPath(), kLibraryPath);
  // Only the extension changes; the earlier dot in other.program stays.
  OverrideExecutablePath("D:\\Tools\\other.program.exe");
  EXPECT_EQ(LanguageLibraryPath(), "D:\\Tools\\other.program.dll");
}

TEST_F(LanguageLibraryLoadTest, LoadedLibraryComesFirstAndTheBuiltInTableFillsTheGaps) {
  InstallSample();
  SetLangId("7");
  ASSERT_TRUE(LoadInstalledLanguageLibrary());
  EXPECT_TRUE(LanguageLibraryLoaded());
  EXPECT_EQ(LoadString(kIdsWarning), "Warnung!");
  EXPECT_EQ(LoadString(57970), "Sicher &löschen");
  EXPECT_EQ(LoadString(57862),
            "Nach \"Sicher löschen\" sind die %d ausgewählten Dateien/Ordner unwiederbringlich "
            "gelöscht.");
  // The sample has no entry for 57864, so the built-in English text fills the gap.
  EXPECT_EQ(LoadString(57864), "Do you want to uninstall Kestrel now?");
  FreeLanguageLibrary();
  // Freeing the library brings back the built-in text straight away.
  EXPECT_EQ(LoadString(kIdsWarning), "Warning!");
}

TEST_F(LanguageLibraryLoadTest, LangIdDecidesWhetherTheLibraryIsLoaded) {
  InstallSample();
  const struct {
    const char* langid;
    bool loaded;
  } cases[] = {{"", false},    {"0", false}, {"-7", false},
               {"abc", false}, {"7", true},  {" 12x", true}};
  for (const auto& c : cases) {
    SetLangId(c.langid);
    EXPECT_EQ(LoadInstalledLanguageLibrary(), c.loaded) << "langid=" << c.langid;
    EXPECT_EQ(LoadString(kIdsQuestion), c.loaded ? "Frage" : "Question") << c.langid;
    // The library is freed each round so one case's load cannot decide the next.
    FreeLanguageLibrary();
  }
}

TEST_F(LanguageLibraryLoadTest, LibraryThatCannotBeLoadedLeavesTheBuiltInStrings) {
  SetLangId("7");
  EXPECT_FALSE(LoadInstalledLanguageLibrary());  // no file
  prefix_->WriteHostFile(prefix_->Host(kLibraryPath), std::string("MZ\x90\0\x03\0\0\0", 8));
  EXPECT_FALSE(LoadInstalledLanguageLibrary());  // a compiled module, not ours
  // Neither failure leaves a library loaded, so lookups still use the built-in texts.
  EXPECT_FALSE(LanguageLibraryLoaded());
  EXPECT_EQ(LoadString(kIdsWarning), "Warning!");
  // A directory at a library path is refused as well.
  ASSERT_TRUE(platform::CreateDirectory(std::string(kLibraryPath) + "x"));
  EXPECT_FALSE(LoadLanguageLibrary(std::string(kLibraryPath) + "x"));  // a folder
}

TEST_F(LanguageLibraryLoadTest, AFailedLoadKeepsTheLibraryAlreadyLoaded) {
  InstallSample();
  ASSERT_TRUE(LoadLanguageLibrary(kLibraryPath));
  // A failed load of another path leaves the earlier library in place, so its text still wins.
  EXPECT_FALSE(LoadLanguageLibrary("C:\\nowhere.dll"));
  EXPECT_EQ(LoadString(kIdsWarning), "Warnung!");
}

TEST_F(LanguageLibraryLoadTest, TextsWithOtherPlaceholdersGiveWayToTheBuiltInOnes) {
  // Here 57861 and 57990 carry placeholders that differ from their built-in texts, so they are
  // dropped in favour of the built-in ones. The entry 57909 is kept.
  prefix_->WriteHostFile(prefix_->Host(kLibraryPath),
                         "STRINGTABLE\nBEGIN\n"
                         "57810 \"Warnung!\"\n"
                         "57861 \"Die %s Dateien sicher l\xC3\xB6schen?\"\n"
                         "57990 \"%d Objekte%n\"\n"
                         "57909 \"%s Byte\"\n"
                         "END\n");
  ASSERT_TRUE(LoadLanguageLibrary(kLibraryPath));
  EXPECT_EQ(LoadString(kIdsWarning), "Warnung!");
  EXPECT_EQ(LoadString(57909), "%s Byte");
  EXPECT_EQ(LoadString(57861), BuiltinString(57861));
  EXPECT_EQ(LoadString(57990), BuiltinString(57990));
  // Each dropped text is logged exactly once, and the kept one not at all. The trailing space in
  // each search stops an id from matching a longer number that begins with the same digits.
  const std::string log = testing::ReadHostFile(prefix_->Host(LogFilePath()));
  for (const char* id : {"string 57861 ", "string 57990 "}) {
    const size_t first = log.find(id);
    EXPECT_NE(first, std::string::npos) << id << "\n" << log;
    EXPECT_EQ(log.find(id, first + 1), std::string::npos) << "logged more than once: " << id;
  }
  EXPECT_EQ(log.find("string 57909 "), std::string::npos) << log;
}

}  // namespace
}  // namespace kst::core
