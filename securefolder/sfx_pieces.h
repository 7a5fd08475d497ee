// The two files that "Encrypt As *.exe" appends to the extractor: the header
// file with the password digest and the description, and the archive whose
// tail is scrambled with the password.
#pragma once

#include <string>
#include <string_view>

namespace kst::securefolder {

// Writes the header file (securefolder/sfx_format.h) under a fresh temporary
// name in the system's temporary folder, which is made when missing. Returns
// its path, or "" on failure with nothing left behind.
std::string WriteSfxHeaderFile(std::string_view password, std::string_view description);

// Replaces the last bytes of the archive at `path` by their scrambled form
// (ScrambledTailLength of its size). A missing or empty file is left alone
// (true); false when the file cannot be read or written back.
bool ScrambleArchiveTail(std::string_view path, std::string_view password);

}  // namespace kst::securefolder
