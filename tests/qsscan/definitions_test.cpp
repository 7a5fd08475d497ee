/*
 * These tests cover three steps: sealing and opening the checksummed, keyed container; parsing a
 * definitions list; and computing content signatures. Parse skips the first kDroppedPairs
 * signature and name pairs, so each parse case is prefixed with Lead() padding. Signatures come
 * from ParseSignature on hex text or from file contents, and Definitions::Find matches a signature
 * against the entries that were kept.
 */
#include "qsscan/definitions.h"

#include <gtest/gtest.h>

#include "qsscan/definitions_container.h"
#include "qsscan/signature.h"
#include "tests/qsscan/test_files.h"
#include "tests/support/temp_prefix.h"

namespace kst::qsscan {
namespace {

using testing::kEicarSignature;

// The pairs every reader drops, as `line_end`-terminated lines.
std::string Lead(size_t pairs = kDroppedPairs, std::string_view line_end = "\n") {
  std::string text;
  for (size_t i = 0; i < pairs; ++i) {
    // The 32 zero characters stand where a signature would; the line ending is passed in so CRLF
    // input can be tested too.
    text += "00000000000000000000000000000000";
    text += line_end;
    text += "Dropped";
    text += line_end;
  }
  return text;
}

Signature Sig(std::string_view text) { return *ParseSignature(text); }

TEST(ContainerTest, ChecksumAndKey) {
  const std::string body = "line one\nline two\n";
  const std::string image = SealContainer(body, {1, 2, 3, 0x80});
  // The sealed image does not begin with the plain body, yet OpenContainer gives that body back.
  EXPECT_NE(image.substr(0, body.size()), body);
  EXPECT_EQ(OpenContainer(image), body);

  std::string off_by_one = image;
  // image[size - 4] is a checksum byte, as the next test reads it, so raising it by one must make
  // opening fail. Flipping one body bit must also fail.
  off_by_one[off_by_one.size() - 4] = static_cast<char>(off_by_one[off_by_one.size() - 4] + 1);
  EXPECT_EQ(OpenContainer(off_by_one), std::nullopt);
  std::string body_changed = image;
  body_changed[0] = static_cast<char>(body_changed[0] ^ 1);
  EXPECT_EQ(OpenContainer(body_changed), std::nullopt);

  // Eight bytes are a key and a checksum with no body: nothing; nine hold one byte.
  EXPECT_EQ(OpenContainer(std::string(8, '\0')), std::nullopt);
  EXPECT_EQ(OpenContainer(SealContainer("x", {7, 7, 7, 7})), "x");
  EXPECT_EQ(OpenContainer(""), std::nullopt);
}

TEST(ContainerTest, ChecksumSumsUnsignedBytesAndWraps) {
  // 0xFF bytes summed as unsigned; a signed sum would differ.
  const std::string body(300, '\xFF');
  const std::string image = SealContainer(body, {0, 0, 0, 0});
  // 300 * 0xFF = 76500, and 76500 & 0xFF = 212.
  EXPECT_EQ(static_cast<uint8_t>(image[image.size() - 4]), (300 * 0xFF) & 0xFF);
  EXPECT_EQ(OpenContainer(image), body);
}

TEST(DefinitionsTest, WhatGetsLoaded) {
  const std::string eicar = std::string(kEicarSignature) + "\nEICAR-Test-File\n";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  };
  // With exactly kDroppedPairs lead pairs, the EICAR pair is the first one kept. With one pair
  // fewer, it falls among the dropped ones. A blank line ends the list, while a NUL ends a single
  // line.
  const Case cases[] = {
      {"50,001 pairs: the last one", Lead() + eicar, {"EICAR-Test-File"}},
      {"50,000 pairs: none", Lead(kDroppedPairs - 1) + eicar, {}},
      {"blank line ends the list", Lead() + "AAAA\nfirst\n\nBBBB\nsecond\n", {"first"}},
      {"CRLF lines",
       Lead(kDroppedPairs, "\r\n") + "AAAA\r\nfirst\r\nBBBB\r\nsecond\r\n",
       {"first", "second"}},
      {"carriage return inside a line", Lead() + "AA\rAA\nfi\rrst\n", {"first"}},
      {"signature without a name", Lead() + "AAAA\nfirst\nBBBB\n", {"first"}},
      {"no line feed after the last name", Lead() + "AAAA\nfirst", {"first"}},
      {"NUL ends a line too", Lead() + std::string("AAAA\0first\n", 11), {"first"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    Definitions d;
    d.Parse(c.text);
    std::vector<std::string> names;
    for (size_t i = 0; i < d.size(); ++i) names.emplace_back(d.name(i));
    EXPECT_EQ(names, c.names) << c.what;
  }
}

TEST(DefinitionsTest, LookupIgnoresCaseAndTheFirstEqualSignatureWins) {
  const std::string lower = "0123456789abcdef0123456789abcdef";
  Definitions d;
  // The upper-case copy is a second entry with an equal signature. "not a signature" is kept
  // although it does not parse. After the EICAR line comes a line holding only a carriage return,
  // which gives that entry an empty name, for four entries in all.
  d.Parse(Lead() + lower + "\nFirst\n" + "0123456789ABCDEF0123456789ABCDEF\nSecond\n" +
          "not a signature\nOdd\n" + std::string(kEicarSignature) + "\n\r\n");
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d.Find(Sig(lower)), "First");
  // An empty name is still a match and is told apart from nullopt, which means no match at all.
  EXPECT_EQ(d.Find(Sig(kEicarSignature)), "");  // listed with an empty name
  EXPECT_EQ(d.Find(Sig("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF")), std::nullopt);
  // Entries keep their file order, and each keeps its original text, even when that text does not
  // parse.
  EXPECT_EQ(d.signature_text(2), "not a signature");
}

TEST(SignatureTest, KnownContent) {
  EXPECT_EQ(SignatureText(ContentSignature(testing::EicarTestFile())), kEicarSignature);
  EXPECT_EQ(ParseSignature("670bf5237e3eb56984e6616e0c04b1e4"), Sig(kEicarSignature));
  // One hex digit too few, or a character that is not hex, gives nullopt.
  EXPECT_EQ(ParseSignature("670bf5237e3eb56984e6616e0c04b1e"), std::nullopt);
  EXPECT_EQ(ParseSignature("670bf5237e3eb56984e6616e0c04b1eg"), std::nullopt);
}

TEST(SignatureTest, FilesThatHaveOne) {
  kst::testing::TempPrefix prefix;
  // The lambda writes `name` under the host folder for `C:\f` and returns its Windows path.
  const auto file = [&](const std::string& name, std::string content) {
    prefix.WriteHostFile(prefix.Host("C:\\f") + "/" + name, content);
    return "C:\\f\\" + name;
  };
  const std::string largest(kMaxSignedFileSize, 'a');
  // A file of exactly kMaxSignedFileSize bytes gets a signature, and one byte more gets none. An
  // empty file, a missing file and a folder also get none.
  EXPECT_EQ(FileSignature(file("largest", largest)), ContentSignature(largest));
  EXPECT_EQ(FileSignature(file("too-large", largest + "a")), std::nullopt);
  EXPECT_EQ(FileSignature(file("one-byte", "a")), ContentSignature("a"));
  EXPECT_EQ(FileSignature(file("empty", "")), std::nullopt);
  EXPECT_EQ(FileSignature("C:\\f\\missing"), std::nullopt);
  EXPECT_EQ(FileSignature("C:\\f"), std::nullopt);
}

}  // namespace
}  // namespace kst::qsscan
