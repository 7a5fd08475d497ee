// The suite's main dialogs on the display with the skin's banners.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTreeWidget>
#include <filesystem>

#include "clean/cleaning_dialogs.h"
#include "clean/cleaning_reports.h"
#include "clean/cleaning_set.h"
#include "clean/securely_delete_window.h"
#include "clean/trace_files.h"
#include "kgbho/warning_dialog.h"
#include "tests/ui_qt/panel_fixture.h"
#include "ui/message_box.h"
#include "ui/qt/dialog_window.h"
#include "update/update_window.h"

namespace kst::ui::qt {
namespace {

using testing::Screenshot;
using testing::WhenShown;

// Each test starts from the panel fixture with the build's skin copied into the installation
// folder and its pictures loaded; the fixture's view only hands dialogs real banners once its
// pictures exist.
class DialogPicturesTest : public testing::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    InstallSkin();
    // Must come after InstallSkin, since Pictures() opens the archive from the installation folder
    // the first time it is called; without it the view's picture callback returns empty pixmaps
    // and the banner checks below see no banner.
    Pictures();
  }
};

TEST_F(DialogPicturesTest, SecurelyDeleteWindowShowsItsBannerOverItsList) {
  clean::SecurelyDeleteWindow window;
  window.Open(loop_);
  // The view maps the window handle to the Qt dialog that shows it; a null result means the window
  // was never put on the display.
  DialogWindow* dialog = view_.Window(window.window());
  ASSERT_NE(dialog, nullptr);
  const QImage shot = Screenshot(dialog, "dialog-securely-delete");
  // The banner's navy band is at the top left, under the caption.
  const QColor corner = shot.pixelColor(2, 2);
  // QColor::lightness runs from 0 to 255, so below 80 means a dark pixel; on failure the colour's
  // hex name is printed.
  EXPECT_LT(corner.lightness(), 80) << corner.name().toStdString();
  window.Close(IDCANCEL);
}

TEST_F(DialogPicturesTest, WebsiteWarningShowsThePictureBesideTheProgram) {
  // The picture goes into the installation folder before the request is built; the assertion then
  // only checks that the request names a background.
  std::filesystem::copy_file(testing::ToolPath("tlb_23.bmp"), InstallHost("tlb_23.bmp"));
  const DialogRequest request = kgbho::WarningDialogRequest("http://bad.example/", 2);
  ASSERT_FALSE(request.background.empty());
  // The callback runs once a DialogWindow appears; closing it there is what lets ShowDialog
  // return, with IDCANCEL as the answer.
  WhenShown<DialogWindow>([](DialogWindow* dialog) {
    const QImage shot = Screenshot(dialog, "dialog-website-warning");
    const QColor band = shot.pixelColor(shot.width() / 2, 4);
    // A band whose red exceeds its blue by more than 60, sampled in the middle of the fourth row.
    EXPECT_GT(band.red(), band.blue() + 60) << band.name().toStdString();
    dialog->close();
  });
  EXPECT_EQ(view_.ShowDialog(0, request).button, IDCANCEL);
}

TEST_F(DialogPicturesTest, AutoUpdateWindowSitsInTheCornerWithItsBannerAndBar) {
  update::UpdateWindow window(loop_, false);
  window.Open();
  DialogWindow* dialog = view_.Window(window.window());
  ASSERT_NE(dialog, nullptr);
  auto* bar = dialog->findChild<QProgressBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->isVisible());  // until the worker starts the progress

  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The frame, border included, ends exactly at the bottom-right corner of the screen's available
  // area, which leaves out panels and docks.
  EXPECT_EQ(dialog->frameGeometry().bottomRight(), area.bottomRight());

  // The progress value travels as item text; ProgressText(500) makes the bar visible with value
  // 500 out of kProgressRange.
  view_.SetItemText(window.window(), update::kProgressBarId, ProgressText(500));
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->value(), 500);
  EXPECT_EQ(bar->maximum(), kProgressRange);
  const QImage shot = Screenshot(dialog, "dialog-auto-update");
  EXPECT_LT(shot.pixelColor(2, 2).lightness(), 80);  // the banner
  // A negative value hides the bar again.
  view_.SetItemText(window.window(), update::kProgressBarId, ProgressText(-1));
  EXPECT_FALSE(bar->isVisible());
}

// Manual and startup choices are kept apart: the two cleaning dialogs read the manual set, so they
// tick cookies and search records, while the settings dialog reads the startup set and ticks only
// history.
TEST_F(DialogPicturesTest, CleaningChoicesShowOneBoxPerCategoryAsStored) {
  clean::CleaningSets sets;
  sets.manual.Set(clean::kCookies, 1);
  sets.manual.Set(clean::kSearchRecords, 1);
  sets.startup.Set(clean::kHistory, 1);
  const struct {
    const char* name;
    std::vector<std::string> ticked;
    int boxes;
    std::function<int()> run;
  } dialogs[] = {
      {"dialog-clean-browser", {clean::kCategories[clean::kCookies].caption}, 5,
       [&] { return clean::RunCleanDialog(0, true, &sets); }},
      {"dialog-clean-windows", {clean::kCategories[clean::kSearchRecords].caption}, 4,
       [&] { return clean::RunCleanDialog(0, false, &sets); }},
      {"dialog-cleaning-settings", {clean::kCategories[clean::kHistory].caption}, 9,
       [&] { return clean::RunCleaningSettingsDialog(0, &sets); }},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    WhenShown<DialogWindow>([&](DialogWindow* dialog) {
      Screenshot(dialog, d.name);
      std::vector<std::string> ticked;
      int boxes = 0;
      // findChildren reaches every check box under the dialog, so the count covers them all;
      // ticked captions are compared in the order the boxes are found.
      for (const QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
        ++boxes;
        EXPECT_TRUE(box->isVisible());
        if (box->isChecked()) ticked.push_back(box->text().toStdString());
      }
      EXPECT_EQ(boxes, d.boxes);
      EXPECT_EQ(ticked, d.ticked);
      dialog->close();
    });
    EXPECT_EQ(d.run(), IDCANCEL);
  }
}

TEST_F(DialogPicturesTest, CleaningReportsShowTheirBannerAndEveryCounterRow) {
  // The browser report's first row shows 1234 as "1,234"; the Windows report's first row shows 3.
  clean::WriteCounters("CLNIECOOKIE", 1234, 5678901);
  clean::WriteCounters("LNRECYCLE", 3, 4096);
  const struct {
    const char* name;
    DialogRequest request;
    // Seven rows for the browser report are five categories, the blank line and the total; six for
    // Windows are four categories plus the same two.
    int rows;  // categories, a blank line and the total
    std::string first_row_counts;
  } reports[] = {
      {"dialog-last-items-cleaned", clean::LastItemsCleanedRequest(clean::kReportModeBrowser), 7,
       "1,234"},
      {"dialog-new-items-found", clean::NewItemsFoundRequest(clean::kReportModeWindows), 6, "3"},
  };
  for (const auto& r : reports) {
    SCOPED_TRACE(r.name);
    WhenShown<DialogWindow>([&](DialogWindow* dialog) {
      const QImage shot = Screenshot(dialog, r.name);
      // The banner's dark band is at the top left, under the caption.
      EXPECT_LT(shot.pixelColor(2, 2).lightness(), 80) << shot.pixelColor(2, 2).name().toStdString();
      const QList<QTreeWidget*> lists = dialog->findChildren<QTreeWidget*>();
      // Each report has exactly one list, with three columns; column 1 of the first row holds the
      // count.
      ASSERT_EQ(lists.size(), 1);
      EXPECT_EQ(lists[0]->topLevelItemCount(), r.rows);
      EXPECT_EQ(lists[0]->columnCount(), 3);
      EXPECT_EQ(lists[0]->topLevelItem(0)->text(1).toStdString(), r.first_row_counts);
      dialog->close();
    });
    EXPECT_EQ(view_.ShowDialog(0, r.request).button, IDCANCEL);
  }
}

TEST_F(DialogPicturesTest, MessageBoxesOfEveryKind) {
  const struct {
    uint32_t flags;
    const char* text;
    const char* name;
  } boxes[] = {
      {MB_YESNO | MB_ICONQUESTION, "Do you want to Securely Delete the following file/folder?",
       "box-question"},
      {MB_OK | MB_ICONWARNING, "The list already contains the same filename!", "box-warning"},
      {MB_OK | MB_ICONINFORMATION, "You already have the latest definitions.", "box-information"},
      {MB_OK | MB_ICONSTOP, "Only administrator has the right to run this program file.",
       "box-stop"},
  };
  // One box per icon kind; MessageBox returns once the callback has closed the box, and its answer
  // is not checked.
  for (const auto& box : boxes) {
    WhenShown<DialogWindow>([&](DialogWindow* dialog) {
      Screenshot(dialog, box.name);
      dialog->close();
    });
    MessageBox(0, box.text, "Kestrel", box.flags);
  }
}

}  // namespace
}  // namespace kst::ui::qt
