// Comparing file names the way the Windows file system does: without case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::platform {

// Length of the valid UTF-8 sequence at text[i] and its code point in *cp;
// 0 when there is none (overlong forms and surrogates are invalid).
size_t Utf8SequenceLength(std::string_view text, size_t i, uint32_t* cp);

// Decodes the code point at text[*i] and advances *i. A byte that does not
// start a valid UTF-8 sequence comes back as 0x110000 + byte, so it only ever
// equals itself.
uint32_t DecodeCodePoint(std::string_view text, size_t* i);

// Upper-case form of one code point for name comparison: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic; other code points map to themselves.
uint32_t UpcaseCodePoint(uint32_t c);

// True when two UTF-8 names are equal without case. Bytes that are not valid
// UTF-8 compare as themselves.
bool NamesEqualNoCase(std::string_view a, std::string_view b);

// Orders names by their upper-case form (the order a folder lists in):
// <0, 0 (equal without case), >0.
int CompareNamesNoCase(std::string_view a, std::string_view b);

// ASCII upper and lower case; other bytes unchanged.
std::string UpperAscii(std::string_view text);
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
std::string LowerAscii(std::string_view text);

// Equal when only ASCII letters differ in case (keywords, section headers,
// command words); names of files and keys use NamesEqualNoCase.
bool EqualNoCaseAscii(std::string_view a, std::string_view b);

}  // namespace kst::platform
