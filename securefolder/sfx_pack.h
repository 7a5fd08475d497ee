// The packing of "Encrypt As *.exe", whoever asks for it: the sources
// compressed into an archive at level 8 whose tail is scrambled with the
// password, appended with the header file to a copy of the extractor. The
// panel runs it as the background worker's job 2; kst-sfx runs it directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "clean/folder_tree.h"

namespace kst::securefolder {

inline constexpr int kSfxArchiveLevel = 8;
inline constexpr char kSfxStubName[] = "kgcab.exe";
inline constexpr char kSecureFolderName[] = "Secure Folder";

// Outcomes of PackSfx besides the builder's codes (sfx_builder.h).
inline constexpr int kSfxSourceFailed = -1;  // `place` names a source that is not there
inline constexpr int kSfxNoTemporary = -2;   // `place` names the temporary folder
inline constexpr int kSfxSameName = -3;      // two files would take one name
inline constexpr int kSfxZipFailed = -4;     // a source unreadable, or the disk full
inline constexpr int kSfxStopped = -5;       // asked to stop; nothing was made

// The name under which `source` goes into the archive: its own name;
// "Secure Folder" for the Secure Folder itself; its path below the Secure
// Folder for an item inside it ("tax/2024.xls.vxf").
std::string ArchiveName(const std::string& source, const std::string& secure_folder);

struct SfxPackRequest {
  std::vector<std::string> sources;
  std::string destination;
  std::string password;
  // Written by WriteSfxHeaderFile; wiped however the packing ends.
  std::string header_file;
  std::string secure_folder;  // "" when there is none
  std::string stub;           // the extractor to copy
};

struct SfxPackHooks {
  // Each file as it is compressed or appended.
  clean::CopyProgress progress;
  std::function<bool()> stopping;
};

struct SfxPackResult {
  int code = kSfxStopped;
  std::string place;  // for the source and temporary outcomes
};

// Packs `request`. Neither the archive nor the header file survives it, and
// the destination changes only when the result is kSfxBuilt.
SfxPackResult PackSfx(const SfxPackRequest& request, const SfxPackHooks& hooks);

}  // namespace kst::securefolder
