// Encrypting and decrypting whole files in the .vxf format, and telling
// .vxf files apart.
#pragma once

#include <string_view>

#include "securefolder/rc4.h"
#include "securefolder/vxf_header.h"

namespace kst::securefolder {

// Result codes of EncryptFile and DecryptFile.
inline constexpr int kVxfOk = 0;
inline constexpr int kVxfCannotOpenSource = -1;
inline constexpr int kVxfCannotCreateTarget = -2;
// Encrypt: the source already is a .vxf; decrypt: it is not one.
inline constexpr int kVxfWrongMagic = -3;
inline constexpr int kVxfBadVersion = -4;
inline constexpr int kVxfWrongPassword = -5;

// Writes `header` and the source's content enciphered with `key` to `target`
// (deleted first). An empty source gives an empty target without header.
// -3 when the source begins with the magic: the target stays empty. A failed
// read or write gives -1 or -2 and removes the half-written target, so a
// non-zero code never leaves something that looks like a finished file.
// With `flushed` false the target reaches the device only with the caller's
// platform::FlushVolume.
int EncryptFile(std::string_view source, std::string_view target, const Rc4Key& key,
                const VxfHeader& header, bool flushed = true);

// Deciphers `source` into `target`. The magic is always checked; with
// `verify`, the version and the verification bytes against `expected` too.
// Nothing is written until the header has passed. An empty source gives an
// empty target (no password check); a source with some bytes but no complete
// header is refused (-3, or -4 when it begins with the magic).
int DecryptFile(std::string_view source, std::string_view target, const Rc4Key& key,
                const VxfHeader& expected, bool verify);

// Reads the header of a .vxf file. False when the file cannot be opened or is
// shorter than a header.
bool ReadVxfHeader(std::string_view path, VxfHeader* out);

// True when the name's final extension is ".vxf" (any case) and the first
// four bytes read as the text "VXF" without regard to case.
bool IsVxfFile(std::string_view path);

// True when the extension is ".vxf" (any case) or the file begins with the
// magic: such files are left alone by encryption.
bool HasVxfMark(std::string_view path);

// True when the final extension of `path` is ".vxf", without regard to case.
bool HasVxfExtension(std::string_view path);

}  // namespace kst::securefolder
