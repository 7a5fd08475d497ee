// How the profile functions reach their files; each backend implements it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/ini_document.h"

namespace kst::platform {

// The file a profile function means: a bare file name is in the Windows
// folder, anything else is a path. Both backend functions below apply it.
std::string ProfileFilePath(std::string_view file);

// Reads the profile file named by a Windows path. False with last error set
// (2 for a missing file, 5 for a folder) when it cannot be read.
bool LoadProfileDocument(std::string_view file, IniDocument* doc);

// Under the lock that serialises every writer of the file: reads the current
// content (empty when the file is missing), lets `edit` change it, and when
// `edit` returns true (something changed) replaces the file atomically. A
// missing folder fails with 3, a read-only file with 5.
bool UpdateProfileDocument(std::string_view file, const std::function<bool(IniDocument&)>& edit);

}  // namespace kst::platform
