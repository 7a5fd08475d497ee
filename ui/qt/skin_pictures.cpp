/*
 * Loads skin pictures for the Qt UI, either from host files named by Windows paths or from entries
 * of the skin archive, and caches each result by its key. Picture uses IsPath to tell paths from
 * entry names. It extracts entries to a file, decodes them through LoadDibFile and then deletes
 * the file. LoadDibFile reads the size a BMP header claims before decoding and refuses, with a
 * warning box, any side larger than kMaxPictureSide. Bitmap resolves a skin name through
 * SkinBitmapName, and Animation extracts a GIF and returns its host path, leaving the file in
 * place.
 */
#include "ui/qt/skin_pictures.h"

#include <QFile>
#include <QImageReader>

#include "core/string_table.h"
#include "platform/files.h"
#include "ui/message_box.h"
#include "ui/skin_archive.h"

namespace kst::ui::qt {
namespace {

QString HostOf(const std::string& windows_path) {
  const auto host = platform::ToHostPath(windows_path);
  return host ? QString::fromStdString(*host) : QString();
}

// A drive colon or a leading backslash marks a file path; anything else is treated as an archive
// entry name.
bool IsPath(const std::string& name) {
  return name.find(':') != std::string::npos || (!name.empty() && name[0] == '\\');
}

// The size a bitmap file's header claims; invalid when it has none.
QSize ClaimedSize(const QString& host) {
  // Reads the info-header size at offset 14 and the width and height at 18 and 22, all
  // little-endian. Headers smaller than 40 bytes give an invalid size, so the caller falls back to
  // the reader.
  QFile file(host);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray head = file.read(26);
  if (head.size() < 26 || !head.startsWith("BM")) return {};
  auto int32 = [&](int at) {
    return static_cast<int32_t>(static_cast<uint8_t>(head[at]) | static_cast<uint8_t>(head[at + 1]) << 8 |
                                static_cast<uint8_t>(head[at + 2]) << 16 |
                                static_cast<uint32_t>(static_cast<uint8_t>(head[at + 3])) << 24);
  };
  if (int32(14) < 40) return {};  // the old core header: too small to matter
  // A negative height marks a top-down bitmap, so -600 counts as 600; the clamp covers the
  // absolute value of INT32_MIN, which does not fit an int32.
  const int64_t height = std::min<int64_t>(std::abs(static_cast<int64_t>(int32(22))), INT32_MAX);
  return QSize(int32(18), static_cast<int>(height));
}

}  // namespace

QPixmap SkinPictures::LoadDibFile(const std::string& windows_path) {
  const QString host = HostOf(windows_path);
  if (host.isEmpty()) return {};
  QImageReader reader(host);
  reader.setAutoTransform(false);
  QSize size = ClaimedSize(host);
  if (!size.isValid()) size = reader.size();
  if (!size.isValid() || size.isEmpty()) return {};
  // The check comes before read(), so an oversized bitmap is never decoded.
  if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
    MessageBox(0, "Insufficient Memory! The bmp image cannot be loaded!",
               core::LoadString(core::kIdsWarning), MB_ICONWARNING | MB_TOPMOST);
    return {};
  }
  const QImage image = reader.read();
  if (image.isNull()) return {};
  return QPixmap::fromImage(image);
}

QPixmap SkinPictures::Picture(const std::string& entry_or_path) {
  const QString key = QString::fromStdString(entry_or_path);
  // Failures are cached as null pixmaps too, so a missing picture is not looked up again.
  if (const auto it = cache_.constFind(key); it != cache_.constEnd()) return *it;
  QPixmap picture;
  if (IsPath(entry_or_path)) {
    picture = LoadDibFile(entry_or_path);
  } else {
    const std::string file = archive_.Extract(entry_or_path);
    if (!file.empty()) {
      picture = LoadDibFile(file);
      // An empty result from Extract means the entry could not be extracted; otherwise the
      // extracted file is removed once decoded.
      platform::DeleteFile(file);
    }
  }
  cache_.insert(key, picture);
  return picture;
}

QPixmap SkinPictures::Bitmap(const std::string& name) {
  const std::string entry = SkinBitmapName(name);
  // Names without an entry return a null pixmap and leave the cache untouched.
  return entry.empty() ? QPixmap() : Picture(entry);
}

QString SkinPictures::Animation(const std::string& name) {
  // Rejecting separators keeps the lookup inside the bkimage folder of the archive.
  if (name.find_first_of("\\/") != std::string::npos) return {};
  const std::string file = archive_.Extract("bkimage\\" + name + ".gif");
  return file.empty() ? QString() : HostOf(file);
}

}  // namespace kst::ui::qt
