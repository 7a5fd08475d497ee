// Head files: the small texts on the update location that announce the
// current version and size of a detection database.
//
//   ++++++VVVVVV;CCCC;BBB;x;SSSSSSSSS;######
//   0     6     12   17  21 23       33
//
// V version, C the database size modulo 10,000, B the program build, S the
// database size; x is not used.
#pragma once

#include <cstdint>
#include <string_view>

namespace kst::update {

struct HeadInfo {
  int32_t version = 0;
  int32_t size_check = 0;
  int32_t build = 0;
  int32_t size = 0;
};

// At most this much of a head file is read.
inline constexpr size_t kHeadReadLimit = 1024;

// Checks the text (cut at a NUL and at kHeadReadLimit) and takes its fields
// in the order the download client always has: version, size check and
// size, build. A failed check returns false with the fields taken before it
// left in *out. Numbers are read as atoi reads them from the exact ranges.
bool ParseHeadText(std::string_view text, HeadInfo* out);

// Fetches `name` from the update location into the kgdownload folder, reads
// it, deletes it and parses it. False when it could not be fetched or fails
// a check (fields taken before the failure stay in *out).
bool ReadHeadFile(std::string_view name, HeadInfo* out);

}  // namespace kst::update
