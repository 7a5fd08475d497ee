// The skin's pictures as the front end draws them: extracted from the skin
// archive, decoded, and kept decoded; a bitmap's extracted file is deleted
// right after loading, an animation's stays until the program ends.
#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <string>

namespace kst::ui {
class SkinArchive;
}

namespace kst::ui::qt {

// No panel picture is larger; a bitmap beyond it is refused with the
// "Insufficient Memory!" message.
inline constexpr int kMaxPictureSide = 4096;

class SkinPictures {
 public:
  explicit SkinPictures(SkinArchive& archive) : archive_(archive) {}

  // The bitmap "bkimage\<name>.bmp" of a layout name ("bg_status"); null
  // when it is missing or does not decode.
  QPixmap Bitmap(const std::string& name);
  // A picture by entry name ("bkimage\tlb_09.bmp"), or by Windows path when
  // the name has a drive or starts with "\" (a file outside the skin).
  QPixmap Picture(const std::string& entry_or_path);
  // The host path of the extracted animation "bkimage\<name>.gif"; "" when
  // it is missing.
  QString Animation(const std::string& name);

  // Loads a bitmap file (LoadDibFile): null when it cannot be read; a file
  // whose size is out of range also shows the "Insufficient Memory!" box.
  static QPixmap LoadDibFile(const std::string& windows_path);

 private:
  SkinArchive& archive_;
  QHash<QString, QPixmap> cache_;
};

}  // namespace kst::ui::qt
