/*
 * Turns a packing request into a self-extracting executable: the sources are zipped straight into
 * a temporary archive under names from ArchiveName, the archive's tail is scrambled with the
 * password, and the builder appends the header file and the archive to a copy of the stub.
 * Temporaries ties both temporary files to the call, so any return shreds them. The stop hook is
 * polled before and after compression and inside it.
 */
#include "securefolder/sfx_pack.h"

#include "clean/shred_file.h"
#include "core/log.h"
#include "core/no_case.h"
#include "core/paths.h"
#include "platform/files.h"
#include "platform/win_error.h"
#include "platform/zip.h"
#include "securefolder/sfx_builder.h"
#include "securefolder/sfx_pieces.h"

namespace kst::securefolder {
namespace {

// What the packing makes on its way, wiped however it ends: the archive
// holds the plain content, the header the password's digest.
struct Temporaries {
  std::string archive;
  std::string header;
  ~Temporaries() {
    if (!archive.empty()) clean::ShredFile(archive);
    if (!header.empty()) clean::ShredFile(header);
  }
};

}  // namespace

std::string ArchiveName(const std::string& source, const std::string& secure_folder) {
  const std::string path = core::TrimPathEnd(source);
  const std::string folder = core::TrimPathEnd(secure_folder);
  // With no backslash, npos + 1 wraps to 0 and the whole path is kept.
  std::string name = path.substr(path.find_last_of('\\') + 1);
  if (!folder.empty()) {
    if (core::EqualNoCase(path, folder)) {
      name = kSecureFolderName;
    } else if (path.size() > folder.size() + 1 && path[folder.size()] == '\\' &&
               core::EqualNoCase(path.substr(0, folder.size()), folder)) {
      name = path.substr(folder.size() + 1);
    }
  }
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

SfxPackResult PackSfx(const SfxPackRequest& request, const SfxPackHooks& hooks) {
  const auto stopping = [&hooks] { return hooks.stopping && hooks.stopping(); };
  Temporaries temporaries;
  // Set before anything can fail, so even the first early return shreds the header file.
  temporaries.header = request.header_file;

  // The sources go into the archive straight from where they are: no plain
  // copy of them is ever written.
  std::vector<platform::ZipRoot> roots;
  for (const std::string& source : request.sources) {
    if (core::PathKind(source) == -1) return {kSfxSourceFailed, source};
    roots.push_back({core::TrimPathEnd(source), ArchiveName(source, request.secure_folder)});
  }
  if (stopping()) return {kSfxStopped, {}};

  const std::string temp_folder = platform::GetTempPath();
  // An empty temp path, or one that cannot be made, reports kSfxNoTemporary with that folder.
  const std::string archive = temp_folder.empty() || !core::MakePath(temp_folder)
                                  ? std::string()
                                  : platform::GetTempFileName(temp_folder, "kst", 0);
  if (archive.empty()) return {kSfxNoTemporary, temp_folder};
  temporaries.archive = archive;

  platform::ZipFolderOptions options;
  options.keep_folders = true;
  options.cancelled = stopping;
  if (hooks.progress) {
    options.compressing = [&hooks](const std::string& name) { hooks.progress(name); };
  }
  const bool zipped = platform::WriteZipTrees(roots, archive, kSfxArchiveLevel, options);
  if (stopping()) return {kSfxStopped, {}};
  if (!zipped) {
    // Read before logging so the zip's error is not replaced.
    const uint32_t error = platform::GetLastError();
    core::LogLine("zip %s to [%s]error!!!", request.sources.front().c_str(), archive.c_str());
    if (error == platform::kErrorFileExists) return {kSfxSameName, {}};
    return {kSfxZipFailed, {}};
  }

  if (!ScrambleArchiveTail(archive, request.password)) return {kSfxZipFailed, {}};
  SfxBuilder builder;
  if (!builder.AddFile(request.header_file) || !builder.AddFile(archive)) {
    return {kSfxAddedFileFailed, {}};
  }
  // The builder's code becomes the result as is; its progress goes through the same hook as
  // compression.
  core::MakePath(request.destination);
  const clean::CopyProgress& progress = hooks.progress;
  return {builder.Build(request.stub, request.destination,
                        [&progress](std::string_view name) {
                          if (progress) progress(std::string(name));
                        }),
          {}};
}

}  // namespace kst::securefolder
