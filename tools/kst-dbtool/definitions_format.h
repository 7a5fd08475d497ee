// qshn.dat / qshn2.dat from a readable source and back.
//
// Source: one definition per line, '#' starts a comment line:
//   md5 <32 hex digits> <virus name>   the MD5 of the infected file's content;
//                                      the signature is derived from it
//   sig <signature> <virus name>       the signature line exactly as given
// The name is the rest of the line and must not be empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "qsscan/definitions_container.h"

namespace kst::dbtool {

struct DefinitionPair {
  std::string signature;
  std::string name;
};

// Filler that makes up the leading pairs every reader drops.
inline constexpr char kFillerSignature[] = "00000000000000000000000000000000";
inline constexpr char kFillerName[] = "Reserved";
// The default key; any four bytes serve.
inline constexpr qsscan::ScrambleKey kDefaultScrambleKey = {0x51, 0x53, 0x4B, 0x47};

bool ParseDefinitionsSource(std::string_view text, std::vector<DefinitionPair>* out,
                            std::string* error);
std::string FormatDefinitionsSource(const std::vector<DefinitionPair>& pairs);

// The container image: `lead` filler pairs, then the pairs. Fails on a pair
// that would break the line structure (an empty line or one with a line feed).
bool BuildDefinitionsImage(const std::vector<DefinitionPair>& pairs, size_t lead,
                           const qsscan::ScrambleKey& key, std::string* image, std::string* error);

// All pairs of an image in file order, dropped ones included; false when the
// container check fails.
bool ReadDefinitionsImage(std::string_view image, std::vector<DefinitionPair>* out);

}  // namespace kst::dbtool
