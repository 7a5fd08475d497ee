// Moving a file's content through RC4 into another file, for the .vxf
// operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "securefolder/rc4.h"

namespace kst::securefolder {

// What CipherRest reports.
enum class CipherOutcome { kDone, kReadFailed, kWriteFailed };

// Applies `rc4` to the `lead` bytes already read and then to everything
// else `source` holds from its position on, writing the result to `target`
// in order. Memory stays
// bounded (a few runs of 1 MB at most). Long sources are read and written on
// a helper thread while this one ciphers, so the disk and the cipher overlap;
// the output is the same either way.
CipherOutcome CipherRest(platform::File& source, platform::FileReplacement& target, Rc4& rc4, const uint8_t* lead,
                         size_t lead_size);

}  // namespace kst::securefolder
