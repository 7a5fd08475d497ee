/*
 * Writes a tool's output through a platform file replacement and reports any failure as one line
 * built from the last system error.
 */
#include "tools/common/output_file.h"

#include "platform/files.h"
#include "platform/win_error.h"

namespace kst::tools {

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error) {
  auto out = platform::FileReplacement::BeginOnHost(path, platform::SpecialTarget::kWriteInPlace);
  // Any failing step falls through to the error line.
  if (out && out->Write(bytes.data(), bytes.size()) && out->Commit()) return true;
  *error = "cannot write " + path + ": " + platform::SystemErrorMessage(platform::GetLastError());
  return false;
}

}  // namespace kst::tools
