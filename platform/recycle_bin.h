// The recycle bin (SHFileOperation's delete with undo, SHEmptyRecycleBin).
//
// Each fixed drive keeps deleted files in its own bin folder: "X:\RECYCLED"
// on Windows 9x, "X:\RECYCLER\<user SID>" on the NT family. A recycled file
// is renamed "D<drive letter><n><.ext>" and recorded in the folder's INFO2
// file (a 20-byte header, then one 800-byte record per file: the original
// path, n, the drive number, the deletion time, the size and the path again
// in UTF-16).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::platform {

// The bin folder of a drive ("C:\RECYCLER\S-1-5-21-...").
std::string RecycleBinFolder(char drive_letter);

// Moves a file or folder into the bin of its drive; false with last error
// (2 missing, 32 in use, 5 refused) when it stays.
bool RecyclePath(std::string_view path);

inline constexpr uint32_t kSherbNoConfirmation = 0x1;
inline constexpr uint32_t kSherbNoProgressUi = 0x2;
inline constexpr uint32_t kSherbNoSound = 0x4;

// SHEmptyRecycleBinA: empties the bin of the drive of `root`, or of every
// fixed drive when `root` is empty. Everything in the bin folders goes except
// desktop.ini and files another process holds open; INFO2 keeps its header
// and the records of what stayed. Nothing is ever asked or shown here (the
// flags only spare a window this port never makes). 0, or the Win32 error
// of the first item that stayed.
uint32_t SHEmptyRecycleBin(std::string_view root, uint32_t flags);

}  // namespace kst::platform
