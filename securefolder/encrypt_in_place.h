// The Secure Folder's per-file step: replace a plain file by its .vxf.
#pragma once

#include <string_view>

namespace kst::securefolder {

// Encrypts `path` into `path` + ".vxf" for the given user and password, makes
// sure the .vxf is on the device, then shreds the plain file. True on
// success. An empty file becomes an empty .vxf by renaming (false then, as
// nothing was encrypted). Failures are logged; the plain file is kept
// whenever its .vxf is not complete.
bool EncryptInPlace(std::string_view path, std::string_view user, std::string_view password);

}  // namespace kst::securefolder
