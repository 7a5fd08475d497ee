// Files a tool writes at a path its user names.
#pragma once

#include <string>
#include <string_view>

namespace kst::tools {

// Writes `bytes` to the host path `path` and nowhere else: a regular file is
// replaced only once the new content is complete (platform::FileReplacement),
// a link there is replaced rather than written through, and a pipe or device
// is written in place, never turned into a regular file. False with *error
// set to one line ("cannot write PATH: reason").
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace kst::tools
