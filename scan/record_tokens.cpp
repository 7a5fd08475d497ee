/*
 * Splits a deciphered database body into records of ';'-ended tokens and decodes single tokens as
 * C-string text or raw little-endian integers.
 */
#include "scan/record_tokens.h"

#include <cstring>
#include <vector>

namespace kst::scan {

void ForEachRecord(std::string_view body,
                   const std::function<void(std::span<const std::string_view>)>& on_record) {
  std::vector<std::string_view> tokens;
  size_t token_start = 0;
  bool spoiled = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == ';') {
      // Only tokens closed by ';' are measured; the spoiled flag holds until the '\n', so the
      // whole line is dropped.
      if (i - token_start > kMaxTokenBytes) spoiled = true;
      tokens.push_back(body.substr(token_start, i - token_start));
      token_start = i + 1;
    } else if (c == '\n') {
      // For ab;cd;x followed by a newline the record is {ab, cd}; a line with no ';' gives no
      // call.
      if (!tokens.empty() && !spoiled) on_record(tokens);
      tokens.clear();
      spoiled = false;
      token_start = i + 1;
    }
  }
}

std::string TextField(std::string_view token) {
  const size_t nul = token.find('\0');
  return std::string(nul == std::string_view::npos ? token : token.substr(0, nul));
}

int32_t IntegerField(std::string_view token) {
  unsigned char bytes[4] = {0, 0, 0, 0};
  // A token of bytes 01 02 gives 0x0201, which is 513.
  if (!token.empty()) std::memcpy(bytes, token.data(), token.size() < 4 ? token.size() : 4);
  const uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                         static_cast<uint32_t>(bytes[2]) << 16 |
                         static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

}  // namespace kst::scan
