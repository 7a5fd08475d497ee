// Extracting an archive into a folder without ever writing outside it: a
// stored name that is absolute, climbs with "..", names a drive, or leads
// through a link already on disk is refused; an existing file is replaced
// only when the caller's question says so; every file is written beside its
// name and takes it only once complete.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/zip.h"

namespace kst::kgcab {

enum class Overwrite { kReplace, kKeep, kStop };
// Asked for each file that exists already (its Windows path).
using AskOverwrite = std::function<Overwrite(const std::string& path)>;

struct ExtractionResult {
  int files = 0;    // files written
  int folders = 0;  // folders made
  int kept = 0;     // existing files left as they were
  // "<stored name>: <why>" for each entry that was refused or failed.
  std::vector<std::string> refused;
  std::vector<std::string> failed;
  bool stopped = false;  // the user stopped at an overwrite question
  std::string error;     // the run as a whole could not start
  bool Complete() const {
    return error.empty() && !stopped && kept == 0 && refused.empty() && failed.empty();
  }
};

// The relative Windows path ("a\b.txt") for a stored name, or nullopt when it
// could lead outside the folder it is extracted into: empty, absolute, a
// drive, an empty step or one of periods and spaces only (".", "..",
// "..."), or a colon or control character.
std::optional<std::string> SafeRelativePath(std::string_view stored_name);

// Extracts every entry of `archive` below `target` (a Windows folder path,
// made when missing). Fails as a whole, before anything is written, when
// the declared sizes do not fit on the target's drive.
ExtractionResult ExtractArchive(platform::ZipReader& archive, std::string_view target,
                                const AskOverwrite& ask);

}  // namespace kst::kgcab
