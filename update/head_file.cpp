/*
 * Reads head files: ReadHeadFile downloads one into the kgdownload folder, takes at most
 * kHeadReadLimit bytes (deleting the file) and passes the text to ParseHeadText. The parser works
 * on fixed column positions, checking the markers and ';' separators in stages and filling
 * HeadInfo between the checks.
 */
#include "update/head_file.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "update/download.h"
#include "update/locations.h"

namespace kst::update {
namespace {

int32_t Number(std::string_view text, size_t from, size_t count) {
  // substr clamps count at the end of the text; atoi skips leading spaces, takes a sign, stops at
  // the first non-digit and gives 0 when no digits come first.
  return static_cast<int32_t>(std::atoi(std::string(text.substr(from, count)).c_str()));
}

}  // namespace

bool ParseHeadText(std::string_view text, HeadInfo* out) {
  // find returns npos when there is no NUL, so the min leaves only the read limit.
  text = text.substr(0, std::min(text.find('\0'), kHeadReadLimit));
  // A position beyond the end fails its check, so every test below first
  // needs the text to reach it.
  auto is = [&](size_t at, char c) { return at < text.size() && text[at] == c; };
  if (text.size() <= 20 || !text.starts_with("++++++") || !text.ends_with("######") ||
      !is(12, ';')) {
    return false;
  }
  // Fields are stored before the later separator checks, which is why a failed check leaves them
  // set.
  out->version = Number(text, 6, 6);
  out->size_check = Number(text, 13, 4);
  // For "++++++000123;0456;789;x;000010456;######" the parse gives version 123, size check 456,
  // size 10,456 and build 789.
  if (!is(33, ';')) return false;
  out->size = Number(text, 24, 9);
  if (!is(21, ';') || !is(17, ';')) return false;
  out->build = Number(text, 18, 3);
  return true;
}

bool ReadHeadFile(std::string_view name, HeadInfo* out) {
  const std::string local = DownloadPath(name);
  const std::string url = ReadUpdateLocations().update + std::string(name);
  std::string text;
  if (!DownloadFile(url, local, kSmallFileLimit) || !TakeSmallFile(local, kHeadReadLimit, &text)) {
    return false;
  }
  return ParseHeadText(text, out);
}

}  // namespace kst::update
