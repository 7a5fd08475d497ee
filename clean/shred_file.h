// Destroying a file's content before deleting it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kst::clean {

inline constexpr size_t kShredBlockSize = 1024;
inline constexpr unsigned char kShredByte = 0x20;

// Overwrites the file once with spaces in whole 1,024-byte blocks (so it
// grows to the next multiple of 1,024) and pushes that to the device. True
// when the spaces are on the device, or there was nothing to overwrite (an
// empty file, a folder, a link, whose target is not ours to wipe).
// Without `flush` the spaces reach the device with the caller's
// platform::FlushVolume.
bool OverwriteFile(std::string_view path, bool flush = true);

// Overwrites, then deletes. A file that cannot be opened for writing
// (read-only, in use) is only deleted. Never reports: the calling thread's
// last error is 0 when the file was deleted, else the error of the delete.
void ShredFile(std::string_view path);

// Overwrites and deletes many files with one push to the device for all of
// them, so the wait for the device is paid once instead of once per file.
// Unlike ShredFile, a file whose overwrite fails is kept, as WipeFile does;
// returns those kept.
std::vector<std::string> ShredFiles(const std::vector<std::string>& paths);

// What a user's Securely Delete does with one file: a read-only file is made
// writable and overwritten too, and a file whose overwrite fails is kept, so
// nothing is deleted with its content still readable on the device. True when
// the file was overwritten and deleted.
bool WipeFile(std::string_view path);

}  // namespace kst::clean
