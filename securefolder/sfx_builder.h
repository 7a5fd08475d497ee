// SfxBuilder: puts a self-extracting executable together from the extractor
// program and the files to append (securefolder/sfx_format.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kst::securefolder {

// Results of Build.
inline constexpr int kSfxBuilt = 1002;
inline constexpr int kSfxStubNotCopied = 1003;     // extractor unreadable, or destination not writable
inline constexpr int kSfxNothingAdded = 1004;
inline constexpr int kSfxDestinationFailed = 1005; // writing after the extractor failed
inline constexpr int kSfxAddedFileFailed = 1006;   // an added file could not be read whole

class SfxBuilder {
 public:
  // Receives each appended file's name once it is written.
  using Progress = std::function<void(std::string_view file_name)>;

  // Records the file's name, path and length. False past kSfxMaxFiles files
  // or when the file cannot be opened.
  bool AddFile(std::string_view path);

  // Writes the executable: the extractor at `stub`, the added files in order,
  // the table and the end marker. The new executable is written beside
  // `destination` and takes its name only when complete, so a failed build
  // leaves whatever was there before (or nothing); an existing destination
  // is replaced. Returns one of the codes above (last error set on failure).
  int Build(std::string_view stub, std::string_view destination, const Progress& progress = {});

  void Reset();

  size_t count() const { return files_.size(); }

 private:
  struct Added {
    std::string path;
    std::string name;
    uint64_t length = 0;
  };
  std::vector<Added> files_;
};

}  // namespace kst::securefolder
