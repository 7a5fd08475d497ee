#include "platform/zip.h"

#include "platform/files.h"

namespace kst::platform {

bool ExtractZipEntry(ZipReader& archive, std::string_view name, std::string_view destination,
                     uint64_t max_bytes) {
  const std::optional<std::string> data = archive.Read(name, max_bytes);
  if (!data) return false;
  // A destination is never left half written, and an earlier copy stays
  // until the new one is complete.
  auto out = FileReplacement::Begin(destination);
  return out && out->Write(data->data(), data->size()) && out->Commit();
}

}  // namespace kst::platform
