// The record layer shared by the threat and web databases: after deciphering,
// a body is lines ended by '\n' whose fields each end with ';'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kst::scan {

// The format keeps a token within a 1024-byte buffer with its terminator.
inline constexpr size_t kMaxTokenBytes = 1023;

// Calls `on_record` with the tokens of every line that holds at least one ';'
// and is closed by '\n', in body order. Bytes after a line's last ';' are
// dropped, and so is an unterminated last line. A line with a token longer
// than kMaxTokenBytes is outside the format and is skipped whole, so a cut
// name can never match something it was not meant to.
void ForEachRecord(std::string_view body,
                   const std::function<void(std::span<const std::string_view>)>& on_record);

// A text field is the token up to its first NUL, as the producer's C strings
// see it.
std::string TextField(std::string_view token);

// An integer field is four raw little-endian bytes; a shorter token is
// zero-extended and a longer one is cut.
int32_t IntegerField(std::string_view token);

}  // namespace kst::scan
