// What the dialogs of "Encrypt As *.exe" propose and refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "securefolder/sfx_dialogs.h"

namespace kst::securefolder {
namespace {

// Only the last extension is replaced, so "archive.tar.gz" gives "archive.tar.exe". A trailing
// backslash still gives the folder's name, and a leading dot stays part of the name. Two sources,
// or none, fall back to "filename.exe". The expected name doubles as the failure message.
TEST(SfxDialogs, TheProposedNameFollowsTheSelection) {
  const struct {
    std::vector<std::string> sources;
    const char* proposed;
  } cases[] = {
      {{"C:\\Work\\report.doc"}, "report.exe"},
      {{"C:\\Work\\archive.tar.gz"}, "archive.tar.exe"},
      {{"C:\\Work\\Photos\\"}, "Photos.exe"},
      {{"C:\\Work\\.profile"}, ".profile.exe"},
      {{"C:\\Work\\a.txt", "C:\\Work\\b.txt"}, "filename.exe"},
      {{}, "filename.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProposedExeName(c.sources), c.proposed) << c.proposed;
  }
}

// Six characters are taken, while five or none are refused for length. Two passwords that are long
// enough but differ are refused for inequality.
TEST(SfxDialogs, PasswordsAreRefusedWithTheirReason) {
  const struct {
    const char* password;
    const char* confirmation;
    const char* refusal;  // nullptr: taken
  } cases[] = {
      {"12345", "12345", "For security, Password must be longer than 6 characters."},
      {"", "", "For security, Password must be longer than 6 characters."},
      {"123456", "123457", "Both passwords must be equal!"},
      {"123456", "123456", nullptr},
      {"correct horse", "correct horse", nullptr},
  };
  for (const auto& c : cases) {
    const char* refusal = SfxPasswordRefusal(c.password, c.confirmation);
    // A nullptr on either side becomes "taken", so both sides compare as strings and a failure
    // prints readable text.
    EXPECT_EQ(refusal == nullptr ? std::string("taken") : std::string(refusal),
              c.refusal == nullptr ? std::string("taken") : std::string(c.refusal))
        << c.password;
  }
  // Trailing breaks are cut whether they are "\r\n" pairs or a bare "\n", while a break between
  // two lines stays.
  EXPECT_EQ(TrimmedDescription("for Ann\r\n\r\n"), "for Ann");
  EXPECT_EQ(TrimmedDescription("two\nlines\n"), "two\nlines");
}

}  // namespace
}  // namespace kst::securefolder
