// The bytes of a self-extracting executable: header file, scrambled tail,
// and the table read backwards from the end marker.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "securefolder/sfx_format.h"

namespace kst::securefolder {
namespace {

// Reads a native-endian 32-bit value starting at byte `at`; the caller must keep at + 4 within
// `bytes`.
uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

TEST(SfxHeader, LayoutAndRoundTrip) {
  const std::string empty = EncodeSfxHeader("secret pass", "");
  // The fixed part holds two constant 32-bit values, the 32-character digest at 8 and the
  // description's byte count at 40. An empty description therefore leaves exactly 44 bytes.
  ASSERT_EQ(empty.size(), 44u);
  EXPECT_EQ(U32At(empty, 0), 532u);
  EXPECT_EQ(U32At(empty, 4), 6662u);
  EXPECT_EQ(empty.substr(8, 32), SfxPasswordDigest("secret pass"));
  EXPECT_EQ(U32At(empty, 40), 0u);

  // "Tax papers\r\n2024" is 16 bytes, so the header grows to 60 and the count at 40 reads 16. The
  // format keeps the line breaks; trimming belongs to the dialogs.
  const std::string bytes = EncodeSfxHeader("secret pass", "Tax papers\r\n2024");
  ASSERT_EQ(bytes.size(), 44u + 16u);
  EXPECT_EQ(U32At(bytes, 40), 16u);
  const auto header = ParseSfxHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->description, "Tax papers\r\n2024");
  // The match is exact: a letter in another case or one added trailing space is refused.
  EXPECT_TRUE(SfxPasswordMatches(*header, "secret pass"));
  EXPECT_FALSE(SfxPasswordMatches(*header, "secret pasS"));
  EXPECT_FALSE(SfxPasswordMatches(*header, "secret pass "));
}

// Each refused input has one defect: it is empty, one byte short of the 44-byte fixed part, has a
// changed low byte in the second constant, or raises the description count from 3 to 4.
TEST(SfxHeader, RefusesWhatIsNotAHeader) {
  const std::string good = EncodeSfxHeader("secret pass", "abc");
  std::string wrong_magic = good;
  wrong_magic[4] = 7;
  std::string long_claim = good;
  long_claim[40] = 4;  // one byte more than there is
  for (const std::string& bytes : {std::string(), good.substr(0, 43), wrong_magic, long_claim})
    EXPECT_FALSE(ParseSfxHeader(bytes)) << bytes.size();
}

TEST(SfxHeader, DigestIsLowerCaseHexAndSalted) {
  const std::string digest = SfxPasswordDigest("123456");
  ASSERT_EQ(digest.size(), 32u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The unsalted MD5 of "123456" is in every dictionary.
  EXPECT_NE(digest, "e10adc3949ba59abbe56e057f20f883e");
}

// The tail is the size modulo 1024, except that a non-zero multiple of 1024 gives a whole 1024. So
// 1500 gives 476, 2048 gives 1024, 2049 gives 1 and 0 gives 0. The 5 GiB case needs more than 32
// bits.
TEST(SfxTail, LengthIsTheRestOfWholeKilobytes) {
  const struct {
    uint64_t size, tail;
  } cases[] = {{0, 0}, {1, 1}, {1023, 1023}, {1024, 1024}, {1500, 476},
               {2048, 1024}, {2049, 1}, {5u << 30, 1024}};
  for (const auto& c : cases) EXPECT_EQ(ScrambledTailLength(c.size), c.tail) << c.size;
}

// Scrambling twice with one password gives the plain bytes back, so one call both hides and
// restores the tail. Another password gives other bytes.
TEST(SfxTail, ScramblingTwiceRestoresAndDependsOnThePassword) {
  const std::string plain(1024, 'P');
  std::string tail = plain;
  ScrambleTailBytes("password one", tail.data(), tail.size());
  EXPECT_NE(tail, plain);
  std::string other = plain;
  ScrambleTailBytes("password two", other.data(), other.size());
  EXPECT_NE(other, tail);
  ScrambleTailBytes("password one", tail.data(), tail.size());
  EXPECT_EQ(tail, plain);
}

// Zero-filled buffers make the output depend on the key text alone. 128 'k' with or without more
// text after them give equal output.
TEST(SfxTail, OnlyTheFirst128BytesOfTheKeyTextCount) {
  const std::string long_password(128, 'k');
  std::string a(64, '\0'), b(64, '\0');
  ScrambleTailBytes(long_password, a.data(), a.size());
  ScrambleTailBytes(long_password + "ignored", b.data(), b.size());
  EXPECT_EQ(a, b);
}

// An executable in memory: `stub`, the pieces' bytes, then the table.
struct Image {
  std::string bytes;
  ReadAt reader() const {
    return [this](uint64_t offset, void* buffer, size_t size) {
      // Offset is tested first, then size against what remains after it, so a huge offset plus
      // size cannot wrap around and pass.
      if (offset > bytes.size() || size > bytes.size() - offset) return false;
      std::memcpy(buffer, bytes.data() + offset, size);
      return true;
    };
  }
  // ReadSfxTable gets the reader and the whole image size, and works back from that end.
  SfxTableStatus Read(std::vector<SfxPiece>* pieces) const {
    return ReadSfxTable(reader(), bytes.size(), pieces);
  }
};

// Each piece's offset is the image size before its data is appended, so it points past the stub
// and the earlier pieces. The table goes after the last piece.
Image MakeImage(const std::string& stub, const std::vector<std::pair<std::string, std::string>>& files) {
  Image image{stub};
  std::vector<SfxPiece> pieces;
  for (const auto& [name, data] : files) {
    pieces.push_back({static_cast<uint32_t>(image.bytes.size()), static_cast<uint32_t>(data.size()), name});
    image.bytes += data;
  }
  image.bytes += EncodeSfxTable(pieces);
  return image;
}

TEST(SfxTable, BytesAsTheExtractorExpectsThem) {
  const std::string table = EncodeSfxTable({{100, 5, "ab"}});
  // For one piece at offset 100 with length 5 named "ab", the table holds 100 (0x64) and 5 as
  // little-endian 32-bit values. Then come the name bytes, the name length 2, the piece count 1
  // and the ten-byte marker, 28 bytes in all.
  const std::string expected("\x64\0\0\0\x05\0\0\0ab\x02\0\0\0\x01\0\0\0!QXRN_SFX!", 28);
  EXPECT_EQ(table, expected);
}

// The pieces come back in the order written, and their offsets and lengths cut out exactly the
// original data.
TEST(SfxTable, ReadsThePiecesBackInOrder) {
  const Image image = MakeImage("STUB-PROGRAM", {{"kst1A2.TMP", "header"}, {"kst1A3.TMP", "zip"}});
  std::vector<SfxPiece> pieces;
  ASSERT_EQ(image.Read(&pieces), SfxTableStatus::kOk);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].name, "kst1A2.TMP");
  EXPECT_EQ(image.bytes.substr(pieces[0].offset, pieces[0].length), "header");
  EXPECT_EQ(pieces[1].name, "kst1A3.TMP");
  EXPECT_EQ(image.bytes.substr(pieces[1].offset, pieces[1].length), "zip");
}

TEST(SfxTable, AFileWithoutMarkerCarriesNothing) {
  // The marker alone, with no room for a count before it, counts as no payload rather than damage.
  // So do a marker with its last character changed and bytes with no marker at all.
  for (const std::string& bytes : {std::string(), std::string("!QXRN_SFX!"),
                                   std::string(4096, 'x'), std::string("program!QXRN_SFX?")}) {
    std::vector<SfxPiece> pieces;
    EXPECT_EQ((Image{bytes}).Read(&pieces), SfxTableStatus::kNoPayload) << bytes.size();
  }
}

TEST(SfxTable, DamagedTablesAreRefused) {
  const Image good = MakeImage("STUB", {{"h.TMP", "header"}, {"a.TMP", "archive"}});
  // The table ends with the ten-byte marker after the four-byte count, so the count begins 14
  // bytes from the end.
  const size_t count_at = good.bytes.size() - 14;
  auto with_u32 = [&](size_t at, uint32_t value) {
    Image image = good;
    std::memcpy(image.bytes.data() + at, &value, 4);
    return image;
  };
  const size_t last_name_size_at = count_at - 4;
  // Going back from the count, the last record's name length comes first, then the five bytes of
  // "a.TMP", and then that record's data length.
  const size_t last_length_at = last_name_size_at - 5 - 4;
  const std::vector<Image> damaged = {
      with_u32(count_at, 0),                      // no files
      with_u32(count_at, 257),                    // more than the builder writes
      with_u32(count_at, 3),                      // more records than there are
      with_u32(last_name_size_at, 0x7FFFFFFF),    // a name longer than the file
      with_u32(last_length_at, 1000),             // a piece running into the table
      Image{good.bytes.substr(good.bytes.size() - 20)},  // the end of it only
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    std::vector<SfxPiece> pieces;
    EXPECT_EQ(damaged[i].Read(&pieces), SfxTableStatus::kDamaged) << i;
    // A refused table must leave the vector empty, not partly filled.
    EXPECT_TRUE(pieces.empty());
  }
}

}  // namespace
}  // namespace kst::securefolder
