// kst-skin-art: draws our own skin at build time.
//
//   kst-skin-art OUTPUT_FOLDER
//
// Writes bkimage2.dat (every picture of the panel, its buttons, the dialogs'
// banners and the status page's animations, as "bkimage/<name>.bmp" and
// ".gif"), kst_para.ini (the skin buttons of each panel) and tlb_23.bmp (the
// website warning's banner, which lives beside the program).
#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bitmap.h"
#include "platform/zip.h"
#include "ui/qt/art/skin_buttons.h"
#include "ui/qt/skin_art/gif_writer.h"
#include "ui/qt/skin_art/pictures.h"

namespace {

using namespace kst;

std::string Bmp(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  platform::Bitmap bitmap{rgb.width(), rgb.height(), {}};
  bitmap.pixels.reserve(static_cast<size_t>(rgb.width()) * rgb.height());
  for (int y = 0; y < rgb.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) bitmap.pixels.push_back(line[x] & 0xFFFFFF);
  }
  return platform::EncodeBmp(bitmap);
}

// The layout file: per panel its count section, then one section per button.
std::string LayoutIni() {
  std::map<ui::SkinPanel, std::vector<const ui::qt::art::SkinButtonArt*>> panels;
  for (const auto& button : ui::qt::art::SkinButtonTable()) panels[button.panel].push_back(&button);
  std::string ini = "; The skin buttons of each panel of Kestrel's main window.\r\n";
  for (const auto& [panel, buttons] : panels) {
    ini += "\r\n[" + std::string(ui::SkinCountSection(panel)) + "]\r\nbtnnums=" +
           std::to_string(buttons.size() - 1) + "\r\n";
    for (size_t i = 0; i < buttons.size(); ++i) {
      const auto& b = *buttons[i];
      ini += "\r\n[" + ui::SkinButtonSection(panel, static_cast<int>(i)) + "]\r\n";
      ini += "id=" + std::to_string(b.id) + "\r\n";
      ini += std::string("on=") + b.on + "\r\noff=" + b.off + "\r\n";
      ini += "xx=" + std::to_string(b.x) + "\r\nyy=" + std::to_string(b.y) + "\r\n";
      ini += std::string("tip=") + b.tip + "\r\n";
    }
  }
  return ini;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] = "usage: kst-skin-art OUTPUT_FOLDER\n";
  const std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "-h" || first == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // An option taken for the folder would leave a folder named after it.
  if (argc != 2 || first.starts_with('-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string folder = argv[1];
  QDir().mkpath(QString::fromStdString(folder));

  std::vector<platform::ZipEntry> entries;
  for (const auto& picture : ui::qt::skin_art::Bitmaps())
    entries.push_back({"bkimage/" + picture.name.toStdString() + ".bmp", Bmp(picture.image)});
  const auto pulse = ui::qt::skin_art::EncodeGif(ui::qt::skin_art::PulseFrames());
  const auto scan_line = ui::qt::skin_art::EncodeGif(ui::qt::skin_art::ScanLineFrames());
  if (!pulse || !scan_line) {
    std::fprintf(stderr, "kst-skin-art: cannot encode the animations\n");
    return 1;
  }
  entries.push_back({"bkimage/time.gif", *pulse});
  entries.push_back({"bkimage/timebak.gif", *scan_line});
  // Bitmaps shrink well; level 9 keeps the archive small for the installer.
  const auto archive = platform::ZipArchiveBytes(entries, 9);
  if (!archive || !WriteFile(folder + "/bkimage2.dat", *archive) ||
      !WriteFile(folder + "/kst_para.ini", LayoutIni()) ||
      !WriteFile(folder + "/tlb_23.bmp", Bmp(ui::qt::skin_art::WarningBanner()))) {
    std::fprintf(stderr, "kst-skin-art: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
