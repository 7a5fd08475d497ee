// 8.3 aliases of long file names, as a folder of the Windows file system
// hands them out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kst::platform {

// True when the name is already a valid 8.3 name: base of 1-8 and extension
// of 0-3 printable ASCII characters, at most one '.', no spaces and none of
// * ? < > | " + = , ; [ ]. Such a name is its own short name (case kept).
bool IsShortNameValid(std::string_view name);

// The aliases of every name of one folder, in the given order; "" for a name
// that is its own short name and for "." and "..". A collision gets ~2, ~3 ...
// in the order of the names without case, so a folder with the same content
// always gives the same aliases whatever order the host lists it in.
std::vector<std::string> ShortNamesOfFolder(const std::vector<std::string>& names);

}  // namespace kst::platform
