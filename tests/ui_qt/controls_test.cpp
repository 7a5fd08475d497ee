// The skin controls: the animated picture plays each frame for its own delay
// and loops; the link control says why it cannot open its target.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMovie>
#include <set>

#include "platform/files.h"
#include "tests/ui_qt/panel_fixture.h"
#include "ui/qt/controls/animated_picture.h"
#include "ui/qt/controls/image_button.h"
#include "ui/qt/controls/link_label.h"
#include "ui/qt/dialog_window.h"

namespace kst::ui::qt {
namespace {

// Each test starts with the skin installed after the panel fixture's own set-up.
class SkinControlsTest : public testing::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    InstallSkin();
  }
};

TEST_F(SkinControlsTest, AnimatedPictureLoopsThroughTheFramesOfTheSkin) {
  const QString file = Pictures().Animation("time");
  ASSERT_FALSE(file.isEmpty());
  // The frames and their delays as the file holds them.
  QMovie movie(file);
  ASSERT_TRUE(movie.isValid());
  std::vector<int> delays;
  for (int i = 0; i < movie.frameCount(); ++i) {
    movie.jumpToFrame(i);
    delays.push_back(movie.nextFrameDelay());
  }
  EXPECT_GT(delays.size(), 4u);
  EXPECT_EQ(delays[0], 400);  // a pause before each pulse
  EXPECT_EQ(delays[1], 70);

  AnimatedPicture picture;
  ASSERT_TRUE(picture.Load(file));
  EXPECT_EQ(picture.size(), QSize(40, 40));
  // Loading alone does not start playback; Draw on a shown picture does.
  EXPECT_FALSE(picture.playing());
  picture.show();
  picture.Draw();
  EXPECT_TRUE(picture.playing());
  // Every frame comes to be drawn.
  std::set<QByteArray> seen;
  testing::PumpUntil([&] {
    const QImage frame = picture.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Frames are compared as raw RGB32 bytes, so each distinct frame adds one entry; the loop
    // needs every frame drawn at least once.
    seen.insert(QByteArray(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes()));
    return seen.size() >= delays.size();
  });
  // No images appear beyond the file's own frames.
  EXPECT_EQ(seen.size(), delays.size());
  picture.Stop();
  EXPECT_FALSE(picture.playing());
}

TEST_F(SkinControlsTest, WhatIsNotAnAnimationIsNotLoaded) {
  // A bare GIF header with no frames.
  prefix_->WriteHostFile(prefix_->Host("C:\\broken.gif"), "GIF89a");
  AnimatedPicture picture;
  EXPECT_FALSE(picture.Load(QString::fromStdString(prefix_->Host("C:\\broken.gif"))));
  // Draw after a failed Load starts nothing.
  picture.Draw();
  EXPECT_FALSE(picture.playing());
}

TEST_F(SkinControlsTest, LinkThatCannotOpenSaysWhy) {
  LinkLabel link("Kestrel on the web", "C:\\Program Files\\Kestrel\\missing.html");
  QString said;
  // Collects the text of the error box and closes it, so Open can return.
  testing::WhenShown<DialogWindow>([&](DialogWindow* box) {
    for (QLabel* label : box->findChildren<QLabel*>()) said += label->text();
    box->close();
  });
  // Open fails for the missing file and reports the reason in a DialogWindow.
  EXPECT_FALSE(link.Open());
  EXPECT_TRUE(said.contains("Unable to open hyperlink:\n\nThe specified file cannot be found.")) << said.toStdString();
}

TEST_F(SkinControlsTest, ImageButtonTakesItsPicturesSizeAndShowsTheirStates) {
  const QPixmap off = Pictures().Bitmap("btn_wide_off");
  const QPixmap on = Pictures().Bitmap("btn_wide_on");
  ImageButton button;
  // A null off picture is refused.
  EXPECT_FALSE(button.SetBitmaps(QPixmap(), on));
  ASSERT_TRUE(button.SetBitmaps(off, on));
  EXPECT_EQ(button.size(), off.size());
  // The pixel at (2,16) tells the off picture from the on one; SetSelected switches to the on
  // picture.
  const QPoint corner(2, 16);
  EXPECT_EQ(button.grab().toImage().pixelColor(corner), off.toImage().pixelColor(corner));
  button.SetSelected(true);
  EXPECT_EQ(button.grab().toImage().pixelColor(corner), on.toImage().pixelColor(corner));
}

}  // namespace
}  // namespace kst::ui::qt
