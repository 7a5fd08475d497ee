// Destroying a file's content before deleting it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kst::clean {

inline constexpr size_t kShredBlockSize = 1024;
inline constexpr unsigned char kShredByte = 0x20;

// Overwrites the file once with spaces in whole 1,024-byte blocks (so it
// grows to the next multiple of 1,024), pushes that to the device, then
// deletes it. A file that cannot be opened for writing (read-only, in use)
// is only deleted. Never reports: the calling thread's last error is 0 when
// the file was deleted, else the error of the delete.
void ShredFile(std::string_view path);

}  // namespace kst::clean
