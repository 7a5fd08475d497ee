/*
 * Tests the three database validators and the streaming definitions checksum against crafted byte
 * images. ThreatDatabaseStructureOk checks a 1024-byte minimum, a marker at size - 69, a body
 * offset stored at size - 68 that must lie strictly inside the file with a marker at it, and the
 * exact length. WebDatabaseStructureOk checks a 0xF4 first byte, a 4-byte length and an end marker
 * at 5 plus that length. VerifyDefinitions and DefinitionsChecksum check a body followed by "kkkk"
 * and the 32-bit sum of its unsigned bytes. Each image is written to the same temporary file and
 * checked by its Windows path.
 */
#include "update/database_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "qsscan/definitions_container.h"
#include "tests/scan/database_fixtures.h"
#include "tests/support/temp_prefix.h"

namespace kst::update {
namespace {

using scan::testing::Int;
using scan::testing::ThreatImage;
using scan::testing::WebImage;

class DatabaseChecksTest : public ::testing::Test {
 protected:
  // Each call overwrites the one file, so cases do not affect each other.
  bool Check(bool (*check)(std::string_view), const std::string& bytes) {
    prefix_.WriteHostFile(prefix_.Host("C:\\f.dat"), bytes);
    return check("C:\\f.dat");
  }
  kst::testing::TempPrefix prefix_;
};

TEST_F(DatabaseChecksTest, ThreatDatabaseStructure) {
  const std::string body = scan::testing::ThreatLine("evil.exe", 0);
  // The 1000-byte area is what lifts the good image past 1024 bytes; without it the image is
  // rejected.
  const std::string area(1000, 'a');
  const std::string good = ThreatImage(body, area);
  auto with = [&](size_t at, char byte) {
    std::string s = good;
    s[at] = byte;
    return s;
  };
  // Overwrites the 4-byte body offset in the trailer, 68 bytes from the end.
  auto trailer_offset = [&](int32_t b) {
    std::string s = good;
    s.replace(s.size() - 68, 4, Int(b));
    return s;
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  // Appending a byte or dropping the first one moves every trailer position, so both must fail.
  const Case cases[] = {
      {"well formed", good, true},
      {"well formed but under 1024 bytes", ThreatImage(body), false},
      {"no marker at size - 69", with(good.size() - 69, 'x'), false},
      {"body offset 0", trailer_offset(0), false},
      {"body offset at the size", trailer_offset(static_cast<int32_t>(good.size())), false},
      {"body offset negative", trailer_offset(-5), false},
      {"no marker at the body offset", with(area.size(), 'x'), false},
      {"one byte more", good + "x", false},
      {"one byte less at the front", good.substr(1), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(ThreatDatabaseStructureOk, c.bytes), c.ok);
  }
  EXPECT_FALSE(ThreatDatabaseStructureOk("C:\\missing.dat"));
}

TEST_F(DatabaseChecksTest, WebDatabaseStructure) {
  const std::string good = WebImage("http://bad.example;" + Int(1) + ";\n");
  // The length field that makes the image valid: everything after the 5-byte header minus the last
  // 17 bytes. The end marker sits at 5 + n.
  const int32_t n = static_cast<int32_t>(good.size()) - 5 - 17;
  auto with_length = [&](int32_t length) { return "\xF4" + Int(length) + good.substr(5); };
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {"well formed", good, true},
      {"first byte", "x" + good.substr(1), false},
      {"length one too long", with_length(n + 1), false},
      {"length reaching the end", with_length(static_cast<int32_t>(good.size()) - 5), false},
      {"negative length", with_length(-1), false},
      {"end marker is the last byte", good.substr(0, 5 + static_cast<size_t>(n) + 1), true},
      {"cut before the end marker", good.substr(0, 5 + static_cast<size_t>(n)), false},
      {"four bytes", good.substr(0, 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(WebDatabaseStructureOk, c.bytes), c.ok);
  }
}

TEST_F(DatabaseChecksTest, DefinitionsChecksum) {
  const std::string good = qsscan::SealContainer("sig\nname\n", {1, 2, 3, 4});
  std::string off_by_one = good;
  // Raises the lowest byte of the stored sum, which is stored least significant byte first.
  off_by_one[good.size() - 4] = static_cast<char>(off_by_one[good.size() - 4] + 1);
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {"sealed", good, true},
      {"checksum off by one", off_by_one, false},
      {"body changed", "x" + good.substr(1), false},
      {"eight bytes", std::string(8, '\0'), false},
      {"one body byte", std::string("\xFF") + "kkkk" + std::string("\xFF\0\0\0", 4), true},
      // Bytes count unsigned: 0xFF is 255, not -1.
      {"one body byte as signed", std::string("\xFF") + "kkkk" + Int(-1), false},
      {"cut short", good.substr(0, good.size() - 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(VerifyDefinitions, c.bytes), c.ok);
    // A download is checked as it arrives, in blocks of any size.
    for (size_t block : {size_t{1}, size_t{3}, size_t{8}, size_t{9}, c.bytes.size() + 1}) {
      DefinitionsChecksum streamed;
      for (size_t at = 0; at < c.bytes.size(); at += block) {
        const std::string piece = c.bytes.substr(at, block);
        streamed.Add(piece.data(), piece.size());
      }
      EXPECT_EQ(streamed.Matches(), c.ok) << "blocks of " << block;
    }
  }
}

TEST_F(DatabaseChecksTest, DefinitionsSumWrapsInThirtyTwoBits) {
  // 17 MB of 0xFF sums past 2^32.
  std::string body(17 << 20, '\xFF');
  uint32_t sum = 0;
  for (unsigned char c : body) sum += c;
  const std::string image = body + "kkkk" + Int(static_cast<int32_t>(sum));
  EXPECT_TRUE(Check(VerifyDefinitions, image));
}

}  // namespace
}  // namespace kst::update
