/*
 * Checks the securefolder cipher pieces against fixed answers. Rc4 is checked against a published
 * key-stream table, fed in several chunk sizes, and Rc4KeyFromText against its 128-byte key
 * layout. Md5 and Md5Hex are checked against a reference suite, and the Base64 variant is checked
 * in both directions. SealText and UnsealText are checked with the keys from cipher_keys.h for
 * round trips, output length and alphabet. FromHex and ParseRfc6229 turn the text tables into
 * bytes, so the test data can stay in its published layout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "securefolder/base64_variant.h"
#include "securefolder/cipher_keys.h"
#include "securefolder/md5_hex.h"
#include "securefolder/rc4.h"
#include "securefolder/seal_text.h"

namespace kst::securefolder {
namespace {

// Keeps only the hex digits and pairs them up, so spaces and column gaps do not matter. A lone
// digit left at the end is dropped.
std::vector<uint8_t> FromHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
  }
  for (size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// Published RC4 key streams (RFC 6229, section 2), in the RFC's own layout.
constexpr char kRfc6229[] = R"(
key: 0x0102030405
DEC    0 HEX    0:  b2 39 63 05  f0 3d c0 27   cc c3 52 4a  0a 11 18 a8
DEC   16 HEX   10:  69 82 94 4f  18 fc 82 d5   89 c4 03 a4  7a 0d 09 19
DEC  240 HEX   f0:  28 cb 11 32  c9 6c e2 86   42 1d ca ad  b8 b6 9e ae
DEC  256 HEX  100:  1c fc f6 2b  03 ed db 64   1d 77 df cf  7f 8d 8c 93
DEC  496 HEX  1f0:  42 b7 d0 cd  d9 18 a8 a3   3d d5 17 81  c8 1f 40 41
DEC  512 HEX  200:  64 59 84 44  32 a7 da 92   3c fb 3e b4  98 06 61 f6
DEC  752 HEX  2f0:  ec 10 32 7b  de 2b ee fd   18 f9 27 76  80 45 7e 22
DEC  768 HEX  300:  eb 62 63 8d  4f 0b a1 fe   9f ca 20 e0  5b f8 ff 2b
DEC 1008 HEX  3f0:  45 12 90 48  e6 a0 ed 0b   56 b4 90 33  8f 07 8d a5
DEC 1024 HEX  400:  30 ab bc c7  c2 0b 01 60   9f 23 ee 2d  5f 6b b7 df
DEC 1520 HEX  5f0:  32 94 f7 44  d8 f9 79 05   07 e7 0f 62  e5 bb ce ea
DEC 1536 HEX  600:  d8 72 9d b4  18 82 25 9b   ee 4f 82 53  25 f5 a1 30
DEC 2032 HEX  7f0:  1e b1 4a 0c  13 b3 bf 47   fa 2a 0b a9  3a d4 5b 8b
DEC 2048 HEX  800:  cc 58 2f 8b  a9 f2 65 e2   b1 be 91 12  e9 75 d2 d7
DEC 3056 HEX  bf0:  f2 e3 0f 9b  d1 02 ec bf   75 aa ad e9  bc 35 c4 3c
DEC 3072 HEX  c00:  ec 0e 11 c4  79 dc 32 9d   c8 da 79 68  fe 96 56 81
DEC 4080 HEX  ff0:  06 83 26 a2  11 84 16 d2   1f 9d 04 b2  cd 1c a0 50
DEC 4096 HEX 1000:  ff 25 b5 89  95 99 67 07   e5 1f bd f0  8b 34 d8 75
key: 0x0102030405060708090a0b0c0d0e0f10
DEC    0 HEX    0:  9a c7 cc 9a  60 9d 1e f7   b2 93 28 99  cd e4 1b 97
DEC   16 HEX   10:  52 48 c4 95  90 14 12 6a   6e 8a 84 f1  1d 1a 9e 1c
DEC  240 HEX   f0:  06 59 02 e4  b6 20 f6 cc   36 c8 58 9f  66 43 2f 2b
DEC  256 HEX  100:  d3 9d 56 6b  c6 bc e3 01   07 68 15 15  49 f3 87 3f
DEC  496 HEX  1f0:  b6 d1 e6 c4  a5 e4 77 1c   ad 79 53 8d  f2 95 fb 11
DEC  512 HEX  200:  c6 8c 1d 5c  55 9a 97 41   23 df 1d bc  52 a4 3b 89
DEC  752 HEX  2f0:  c5 ec f8 8d  e8 97 fd 57   fe d3 01 70  1b 82 a2 59
DEC  768 HEX  300:  ec cb e1 3d  e1 fc c9 1c   11 a0 b2 6c  0b c8 fa 4d
DEC 1008 HEX  3f0:  e7 a7 25 74  f8 78 2a e2   6a ab cf 9e  bc d6 60 65
DEC 1024 HEX  400:  bd f0 32 4e  60 83 dc c6   d3 ce dd 3c  a8 c5 3c 16
DEC 1520 HEX  5f0:  b4 01 10 c4  19 0b 56 22   a9 61 16 b0  01 7e d2 97
DEC 1536 HEX  600:  ff a0 b5 14  64 7e c0 4f   63 06 b8 92  ae 66 11 81
DEC 2032 HEX  7f0:  d0 3d 1b c0  3c d3 3d 70   df f9 fa 5d  71 96 3e bd
DEC 2048 HEX  800:  8a 44 12 64  11 ea a7 8b   d5 1e 8d 87  a8 87 9b f5
DEC 3056 HEX  bf0:  fa be b7 60  28 ad e2 d0   e4 87 22 e4  6c 46 15 a3
DEC 3072 HEX  c00:  c0 5d 88 ab  d5 03 57 f9   35 a6 3c 59  ee 53 76 23
DEC 4080 HEX  ff0:  ff 38 26 5c  16 42 c1 ab   e8 d3 c2 fe  5e 57 2b f8
DEC 4096 HEX 1000:  a3 6a 4c 30  1a e8 ac 13   61 0c cb c1  22 56 ca cc
key: 0x0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20
DEC    0 HEX    0:  ea a6 bd 25  88 0b f9 3d   3f 5d 1e 4c  a2 61 1d 91
DEC   16 HEX   10:  cf a4 5c 9f  7e 71 4b 54   bd fa 80 02  7c b1 43 80
DEC  240 HEX   f0:  11 4a e3 44  de d7 1b 35   f2 e6 0f eb  ad 72 7f d8
DEC  256 HEX  100:  02 e1 e7 05  6b 0f 62 39   00 49 64 22  94 3e 97 b6
DEC  496 HEX  1f0:  91 cb 93 c7  87 96 4e 10   d9 52 7d 99  9c 6f 93 6b
DEC  512 HEX  200:  49 b1 8b 42  f8 e8 36 7c   be b5 ef 10  4b a1 c7 cd
DEC  752 HEX  2f0:  87 08 4b 3b  a7 00 ba de   95 56 10 67  27 45 b3 74
DEC  768 HEX  300:  e7 a7 b9 e9  ec 54 0d 5f   f4 3b db 12  79 2d 1b 35
DEC 1008 HEX  3f0:  c7 99 b5 96  73 8f 6b 01   8c 76 c7 4b  17 59 bd 90
DEC 1024 HEX  400:  7f ec 5b fd  9f 9b 89 ce   65 48 30 90  92 d7 e9 58
DEC 1520 HEX  5f0:  40 f2 50 b2  6d 1f 09 6a   4a fd 4c 34  0a 58 88 15
DEC 1536 HEX  600:  3e 34 13 5c  79 db 01 02   00 76 76 51  cf 26 30 73
DEC 2032 HEX  7f0:  f6 56 ab cc  f8 8d d8 27   02 7b 2c e9  17 d4 64 ec
DEC 2048 HEX  800:  18 b6 25 03  bf bc 07 7f   ba bb 98 f2  0d 98 ab 34
DEC 3056 HEX  bf0:  8a ed 95 ee  5b 0d cb fb   ef 4e b2 1d  3a 3f 52 f9
DEC 3072 HEX  c00:  62 5a 1a b0  0e e3 9a 53   27 34 6b dd  b0 1a 9c 18
DEC 4080 HEX  ff0:  a1 3a 7c 79  c7 e1 19 b5   ab 02 96 ab  28 c3 00 b9
DEC 4096 HEX 1000:  f3 e4 c0 a2  e0 2d 1d 01   f7 f0 a7 46  18 af 2b 48
key: 0x1ada31d5cf688221c109163908ebe51debb46227c6cc8b37641910833222772a
DEC    0 HEX    0:  dd 5b cb 00  18 e9 22 d4   94 75 9d 7c  39 5d 02 d3
DEC   16 HEX   10:  c8 44 6f 8f  77 ab f7 37   68 53 53 eb  89 a1 c9 eb
DEC  240 HEX   f0:  af 3e 30 f9  c0 95 04 59   38 15 15 75  c3 fb 90 98
DEC  256 HEX  100:  f8 cb 62 74  db 99 b8 0b   1d 20 12 a9  8e d4 8f 0e
DEC  496 HEX  1f0:  25 c3 00 5a  1c b8 5d e0   76 25 98 39  ab 71 98 ab
DEC  512 HEX  200:  9d cb c1 83  e8 cb 99 4b   72 7b 75 be  31 80 76 9c
DEC  752 HEX  2f0:  a1 d3 07 8d  fa 91 69 50   3e d9 d4 49  1d ee 4e b2
DEC  768 HEX  300:  85 14 a5 49  58 58 09 6f   59 6e 4b cd  66 b1 06 65
DEC 1008 HEX  3f0:  5f 40 d5 9e  c1 b0 3b 33   73 8e fa 60  b2 25 5d 31
DEC 1024 HEX  400:  34 77 c7 f7  64 a4 1b ac   ef f9 0b f1  4f 92 b7 cc
DEC 1520 HEX  5f0:  ac 4e 95 36  8d 99 b9 eb   78 b8 da 8f  81 ff a7 95
DEC 1536 HEX  600:  8c 3c 13 f8  c2 38 8b b7   3f 38 57 6e  65 b7 c4 46
DEC 2032 HEX  7f0:  13 c4 b9 c1  df b6 65 79   ed dd 8a 28  0b 9f 73 16
DEC 2048 HEX  800:  dd d2 78 20  55 01 26 69   8e fa ad c6  4b 64 f6 6e
DEC 3056 HEX  bf0:  f0 8f 2e 66  d2 8e d1 43   f3 a2 37 cf  9d e7 35 59
DEC 3072 HEX  c00:  9e a3 6c 52  55 31 b8 80   ba 12 43 34  f5 7b 0b 70
DEC 4080 HEX  ff0:  d5 a3 9e 3d  fc c5 02 80   ba c4 a6 b5  aa 0d ca 7d
DEC 4096 HEX 1000:  37 0b 1c 1f  e6 55 91 6d   97 fd 0d 47  ca 1d 72 b8
)";

struct StreamSample {
  std::vector<uint8_t> key;
  size_t offset;
  std::vector<uint8_t> expected;
};

// Each "key:" line sets the key for the DEC lines below it. The text after "key: 0x" is taken, so
// the prefix's own 0 is not read as a digit.
std::vector<StreamSample> ParseRfc6229() {
  std::vector<StreamSample> samples;
  std::istringstream in(kRfc6229);
  std::vector<uint8_t> key;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("key: 0x", 0) == 0) {
      key = FromHex(line.substr(7));
    } else if (line.rfind("DEC", 0) == 0) {
      const size_t colon = line.find(':');
      // stoul skips the spaces after "DEC" and stops at "HEX", which gives the decimal offset. The
      // 16 expected bytes come from after the first ':', which follows the hex offset.
      samples.push_back({key, std::stoul(line.substr(3)), FromHex(line.substr(colon + 1))});
    }
  }
  return samples;
}

// Applies the stream to zeros in pieces of `chunk` bytes, so the word-wide
// and byte-wise paths of Apply both have to hand over the state correctly.
std::vector<uint8_t> KeyStream(const std::vector<uint8_t>& key, size_t length, size_t chunk) {
  // Applying the stream to zero bytes leaves exactly the key stream in the buffer.
  std::vector<uint8_t> stream(length, 0);
  Rc4 rc4(key.data(), key.size());
  for (size_t at = 0; at < length; at += chunk) {
    // min trims the last piece. For example, length 256 with chunk 7 ends in a 4-byte piece, since
    // 36 × 7 = 252.
    rc4.Apply(stream.data() + at, std::min(chunk, length - at));
  }
  return stream;
}

TEST(Rc4Test, MatchesPublishedKeyStreamsWhateverTheChunking) {
  const std::vector<StreamSample> samples = ParseRfc6229();
  // The table has four keys with eighteen offsets each, 4 × 18 = 72. Any other count means the
  // table was parsed wrongly.
  ASSERT_EQ(samples.size(), 72u);
  // Chunk 1 keeps every call to a single byte. Chunks 7 and 13 leave uneven remainders. Chunk 5000
  // is longer than the largest length (4096 + 16 = 4112), so the whole stream comes from one call.
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{8}, size_t{13}, size_t{1024}, size_t{5000}}) {
    for (const StreamSample& s : samples) {
      // Generates up to the sample's offset plus 16 bytes, then compares only that last stretch.
      const std::vector<uint8_t> stream = KeyStream(s.key, s.offset + 16, chunk);
      const std::vector<uint8_t> got(stream.begin() + s.offset, stream.end());
      EXPECT_EQ(got, s.expected) << "key of " << s.key.size() << " bytes, offset " << s.offset
                                 << ", chunk " << chunk;
    }
  }
}

TEST(Rc4Test, KeyTextIsZeroPaddedOrCutToExactly128Bytes) {
  struct Case {
    std::string text;
    std::string key_prefix;  // the rest of the 128 bytes is zero
  };
  const std::string long_text(200, 'k');
  // The key is the text up to its first zero byte or its first 128 bytes, whichever ends sooner.
  // The rest of the key is zero, and an empty text gives an all-zero key.
  const Case cases[] = {
      {"", ""},
      {"Key", "Key"},
      {std::string("ab\0cd", 5), "ab"},  // the text ends at its first zero byte
      {std::string(128, 'x'), std::string(128, 'x')},
      {long_text, long_text.substr(0, 128)},
  };
  for (const Case& c : cases) {
    const Rc4Key key = Rc4KeyFromText(c.text);
    std::string expected = c.key_prefix;
    // Pads the expected prefix with zeros to the full key size, so every case compares all of the
    // key.
    expected.resize(kRc4KeySize, '\0');
    EXPECT_EQ(std::string(key.begin(), key.end()), expected) << c.text.size();
  }
}

TEST(Rc4Test, PaddingZerosArePartOfTheKey) {
  // "Key" keyed as 128 bytes must not give the stream of the 3-byte key.
  const Rc4Key padded = Rc4KeyFromText("Key");
  // Keying with only the first 3 bytes has to give a different stream. That proves the padding
  // zeros take part in the key schedule.
  std::vector<uint8_t> a(32, 0), b(32, 0);
  Rc4(padded).Apply(a.data(), a.size());
  Rc4(padded.data(), 3).Apply(b.data(), b.size());
  EXPECT_NE(a, b);
  std::vector<uint8_t> c(32, 0);
  // The array constructor and the pointer form over all of padded.size() bytes must give the same
  // stream.
  Rc4(padded.data(), padded.size()).Apply(c.data(), c.size());
  EXPECT_EQ(a, c);
}

TEST(Md5Test, MatchesTheReferenceSuite) {
  // The test suite of RFC 1321, appendix A.5.
  struct Case {
    std::string text;
    std::string hex;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
       "0",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Md5Hex(c.text), c.hex) << c.text;
    // The raw 16-byte digest is checked too, so Md5 and its hex text cannot drift apart.
    const Md5Digest digest = Md5(c.text);
    EXPECT_EQ(std::vector<uint8_t>(digest.begin(), digest.end()), FromHex(c.hex));
  }
}

TEST(Base64VariantTest, EncodesWithLowerCaseFirstAndStarForSlash) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // Case is swapped compared to common Base64: "Man" gives "twfU", and three zero bytes give four
  // 'a', so index 0 is lower case. Three 0xff bytes give index 63 four times and show that it is
  // '*'. The bytes fb ef be split into 111110 four times, index 62, which is '+'.
  const Case cases[] = {
      {"", ""},
      {"f", "zG=="},
      {"fo", "zM8="},
      {"foo", "zM9V"},
      {"foob", "zM9VyG=="},
      {"Man", "twfU"},
      {"\xff\xff\xff", "****"},
      {"\xfb\xef\xbe", "++++"},
      {std::string("\0\0\0", 3), "aaaa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBase64Variant(c.bytes.data(), c.bytes.size()), c.text);
    EXPECT_EQ(DecodeBase64Variant(c.text), c.bytes) << c.text;
  }
}

TEST(Base64VariantTest, DecoderSkipsForeignCharactersAndTakesShortFinalGroups) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // The decoder skips every character outside its alphabet, including '=' and line breaks,
  // wherever they stand. A final group of 2 or 3 characters still decodes into 1 or 2 bytes.
  const Case cases[] = {
      {"zM9V\r\nyG==", "foob"},
      {"z M 9 V", "foo"},
      {"zM9VyG", "foob"},  // two characters cover one byte
      {"zM8", "fo"},       // three cover two
      {"zM9Vy", "foo"},    // one covers nothing
      {"/zM9V/", "foo"},   // "/" is not part of this alphabet
      {"==zM==8=", "fo"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeBase64Variant(c.text), c.bytes) << c.text;
}

TEST(SealTextTest, RoundTripsAnyBytesAndOnlyWithTheSameKey) {
  // The secret holds a zero byte and 0xff, so sealing must work on raw bytes and not stop at a
  // NUL.
  const std::string secret("tail\0of\xffpassword", 17);
  const std::string sealed = SealText(secret, SealKey());
  // The sealed length is 4 characters for each started group of 3 input bytes. For example, 16
  // bytes make 6 groups and 24 characters.
  EXPECT_EQ(sealed.size(), (secret.size() + 2) / 3 * 4);
  EXPECT_EQ(
      sealed.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+*="),
      std::string::npos);
  EXPECT_EQ(UnsealText(sealed, SealKey()), secret);
  // A fresh key schedule per call: sealing twice gives the same text.
  EXPECT_EQ(SealText(secret, SealKey()), sealed);
  // Unsealing with another key must not give back the secret.
  EXPECT_NE(UnsealText(sealed, NameFieldKey()), secret);
  // Empty input seals to empty text, with no padding.
  EXPECT_EQ(SealText("", SealKey()), "");
}

TEST(CipherKeysTest, HaveTheirSizesAndSaltsCarryNoZeroByte) {
  EXPECT_EQ(KeySalt1().size(), kKeySalt1Size);
  EXPECT_EQ(KeySalt2().size(), kKeySalt2Size);
  // The salts travel inside a zero-terminated key text.
  EXPECT_EQ(KeySalt1().find('\0'), std::string::npos);
  EXPECT_EQ(KeySalt2().find('\0'), std::string::npos);
  const Rc4Key seal = SealKey();
  // Every byte of SealKey is printable ASCII, 0x20 through 0x7e.
  for (uint8_t c : seal) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int{c};
  EXPECT_NE(NameFieldKey(), TailFieldKey());
}

}  // namespace
}  // namespace kst::securefolder
