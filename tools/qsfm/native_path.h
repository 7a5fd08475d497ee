// Native (kernel) forms of a file's Windows path, as the driver reports them.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_activity.h"

namespace kst::qsfm {

// A written file as "\Device\HarddiskVolumeN\dir\name" (its drive's volume
// device); a started program as "\??\C:\dir\name", the form an image load is
// reported in. Bytes that are not UTF-8 become U+FFFD. Empty for a path off
// the drives.
std::u16string NativePath(const platform::FileActivity& activity);

// UTF-16 to UTF-8 for log lines; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);

}  // namespace kst::qsfm
