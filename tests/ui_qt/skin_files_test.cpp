// The skin the build ships, read by other programs than ours: unzip tests
// the archive, and ImageMagick reads every picture in it at the size the
// panel and the dialogs draw it.
#include <gtest/gtest.h>

#include <QImageReader>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/temp_prefix.h"

namespace kst::testing {
namespace {

using Size = std::pair<int, int>;

// Sizes the layout puts these pictures at; the others follow kst_para.ini,
// which the panel's own tests check.
Size LayoutSize(const std::string& name) {
  if (name.starts_with("tlb_") || name == "bg_start.bmp") return {480, 64};  // dialog banners
  if (name.starts_with("bg_") && name != "bg_head.bmp" && name != "bg_coverpg.bmp")
    return {410, 295};  // the pages
  return {0, 0};
}

TEST(SkinFilesTest, OtherProgramsReadTheArchiveAndEveryPicture) {
  TempPrefix scratch;
  const std::string archive = ToolPath("bkimage2.dat");
  const std::string folder = scratch.Host("C:\\skin");
  ASSERT_EQ(RunTool({"/usr/bin/unzip", "-tqq", archive}, scratch.dir()).exit_code, 0);
  ASSERT_EQ(RunTool({"/usr/bin/unzip", "-qq", archive, "-d", folder}, scratch.dir()).exit_code, 0);

  const ToolResult shown = RunToolStreams(
      {"/usr/bin/identify", "-format", "%f %w %h\\n", folder + "/bkimage/*"}, scratch.dir());
  ASSERT_EQ(shown.exit_code, 0) << shown.error;
  std::map<std::string, Size> sizes;  // the first frame of each
  std::istringstream lines(shown.output);
  std::string name;
  Size size;
  while (lines >> name >> size.first >> size.second) sizes.emplace(name, size);

  for (const auto& entry : std::filesystem::directory_iterator(folder + "/bkimage")) {
    const std::string file = entry.path().filename().string();
    ASSERT_TRUE(sizes.count(file)) << file << " is not read by identify";
    const QSize ours = QImageReader(QString::fromStdString(entry.path().string())).size();
    EXPECT_EQ(sizes[file], Size(ours.width(), ours.height())) << file;
    const Size layout = LayoutSize(file);
    if (layout.first != 0) EXPECT_EQ(sizes[file], layout) << file;
  }
  for (const char* named : {"bg_status.bmp", "msg_01.bmp", "tlb_09.bmp", "time.gif", "bg_start.bmp"})
    EXPECT_TRUE(sizes.count(named)) << named;
}

}  // namespace
}  // namespace kst::testing
