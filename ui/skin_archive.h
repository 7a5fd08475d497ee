// The skin archive (bkimage2.dat) and its pictures. A picture is used by
// extracting its entry into the installation's "ksttmp" folder under the
// entry's own name and loading it from there; the front end deletes a bitmap
// right after loading it, and the program deletes the folder at exit.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kst::platform {
class ZipReader;
}

namespace kst::ui {

// No skin picture is anywhere near this; bigger entries are refused unread.
inline constexpr uint64_t kMaxSkinPictureBytes = 16u << 20;

// The entry name of a layout picture: "bkimage\<name>.bmp"; "" for a name that
// is empty or not a plain file name.
std::string SkinBitmapName(std::string_view name);

// True for a name that stays inside the folder it is extracted to: relative,
// no drive, no "." or ".." component, no empty component, no control
// characters or characters Windows refuses in names.
bool IsSafeSkinName(std::string_view name);

class SkinArchive {
 public:
  // The archive at `archive_path`, extracting into `image_folder` (Windows
  // paths). The archive is opened on first use.
  SkinArchive(std::string archive_path, std::string image_folder);
  ~SkinArchive();
  SkinArchive(const SkinArchive&) = delete;
  SkinArchive& operator=(const SkinArchive&) = delete;

  // The installation's: bkimage2.dat into ksttmp.
  static SkinArchive& Installed();

  // Extracts the entry `name` ("bkimage\bg_clean.bmp") to image_folder\name
  // and returns that file's Windows path; "" when the archive or the entry is
  // missing or damaged, the name is not safe, or the file cannot be written.
  // Any thread.
  std::string Extract(std::string_view name);

  const std::string& image_folder() const { return image_folder_; }

 private:
  std::string archive_path_;
  std::string image_folder_;
  std::mutex mutex_;  // guards reader_ and opened_
  std::unique_ptr<platform::ZipReader> reader_;
  bool opened_ = false;
};

}  // namespace kst::ui
