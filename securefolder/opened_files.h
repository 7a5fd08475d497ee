// The files the user opened from their .vxf and that stay plain until the
// application using them lets go: the encryption pass leaves them alone
// while they are listed.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kst::securefolder {

// A listed file is let go once it is no longer in use and either was seen
// in use, changed since it was listed, or has been listed this long.
inline constexpr int64_t kOpenedFileGraceSeconds = 60;

struct OpenedFile {
  std::string name;   // for people; not used by the list
  std::string path;
  std::string stamp;  // modification time, "%I:%M%p %d %b %Y"; "" when unknown
  bool seen_in_use = false;
  int64_t added = 0;  // seconds since 1970
};

// The modification stamp of a file as the list keeps it.
std::string ModificationStamp(std::string_view path);

// True when some program holds the file: an exclusive open of it fails.
// False when the path is not an existing file.
bool IsFileInUse(std::string_view path);

// The list. Changed on the UI thread, read by the encryption pass on the
// worker.
class OpenedFiles {
 public:
  // Appends the path, or refreshes the stamp of a listed one.
  void Add(std::string_view path);
  // Drops every entry that is let go (above), or all of them.
  void Prune(bool drop_all);
  bool Contains(std::string_view path) const;
  std::vector<OpenedFile> Entries() const;

 private:
  mutable std::mutex mutex_;  // guards entries_
  std::vector<OpenedFile> entries_;
};

}  // namespace kst::securefolder
