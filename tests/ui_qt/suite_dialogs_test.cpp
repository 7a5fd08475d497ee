// Every dialog of the suite, as its controller describes it, on the display
// with the build's skin: nothing of it is cut off or pushed off a small
// screen, and a picture of each is saved for people to look at.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/statistics_dialog.h"
#include "clean/securely_delete.h"
#include "kgbho/warning_dialog.h"
#include "qsscan/dialog_texts.h"
#include "scan/active_protect.h"
#include "scan/progress_window.h"
#include "scan/result_window.h"
#include "scan/scan_hit.h"
#include "scan/schedule.h"
#include "scan/startup_dialog.h"
#include "tests/ui_qt/panel_fixture.h"
#include "ui/qt/dialog_window.h"
#include "ui/qt/qt_event_loop.h"
#include "update/update_window.h"

namespace kst::ui::qt {
namespace {

using testing::Screenshot;
using testing::WhenShown;

// The smallest screen the suite's dialogs must fit on.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 720;

std::vector<scan::ResultRow> Rows(int count) {
  std::vector<scan::ResultRow> rows;
  for (int i = 0; i < count; ++i) {
    scan::ResultRow row;
    row.object = "tracker" + std::to_string(i) + ".dll";
    row.location = "C:\\Documents and Settings\\alice\\Application Data\\Toolbar\\";
    row.path = row.location + row.object;
    row.size = 4096u * static_cast<unsigned>(i + 1);
    row.category = "Adware";
    row.threat = "High";
    row.action = "Delete";
    row.description = "Shows advertisements and reports the pages visited";
    rows.push_back(row);
  }
  return rows;
}

struct SuiteDialog {
  const char* name;
  std::function<DialogRequest()> describe;
};
void PrintTo(const SuiteDialog& dialog, std::ostream* out) { *out << dialog.name; }

const SuiteDialog kDialogs[] = {
    {"scan-progress", [] { return scan::DescribeProgressWindow(scan::kQuickScan); }},
    {"scan-result-clean", [] { return scan::DescribeResultWindow(scan::kFullScan, {}); }},
    {"scan-result-threats", [] { return scan::DescribeResultWindow(scan::kQuickScan, Rows(3)); }},
    {"scan-result-many", [] { return scan::DescribeResultWindow(scan::kCustomScan, Rows(60)); }},
    {"scan-schedule", [] { return scan::DescribeScheduleDialog({}); }},
    {"scan-startup", [] { return scan::DescribeStartupDialog(scan::QuickScanStepText("KstApp.exe")); }},
    {"tracking-cookies", [] { return scan::DescribeTrackingCookieWindow({}); }},
    {"virus-detected",
     [] { return qsscan::DetectionDialog(0, "", "Trojan.Sample", "C:\\Downloads\\setup.exe"); }},
    {"virus-treated",
     [] { return qsscan::TreatedNotice(0, "", "Trojan.Sample", "C:\\Downloads\\setup.exe"); }},
    {"delete-confirm-one", [] { return clean::FirstConfirmation({"C:\\report.doc"}); }},
    {"delete-confirm-many",
     [] { return clean::FirstConfirmation({"C:\\report.doc", "C:\\old", "C:\\b.txt"}); }},
    {"delete-reconfirm", [] { return clean::SecondConfirmation({"C:\\report.doc"}); }},
    {"statistics", [] { return app::StatisticsReportRequest(true); }},
    {"auto-update",
     [] {
       QtEventLoop loop;
       return update::UpdateWindow(loop, false).Describe();
     }},
    {"website-warning", [] { return kgbho::WarningDialogRequest("http://bad.example/", 1); }},
};

class SuiteDialogsTest : public testing::PanelTest, public ::testing::WithParamInterface<SuiteDialog> {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    InstallSkin();
    Pictures();
  }
};

TEST_P(SuiteDialogsTest, ShowsWholeOnASmallScreen) {
  const DialogRequest request = GetParam().describe();
  bool shown = false;
  WhenShown<DialogWindow>([&](DialogWindow* dialog) {
    shown = true;
    Screenshot(dialog, std::string("suite-") + GetParam().name);
    EXPECT_LE(dialog->width(), kScreenWidth);
    EXPECT_LE(dialog->height(), kScreenHeight);
    const QRect inside = dialog->rect();
    for (QWidget* child : dialog->findChildren<QWidget*>()) {
      if (!child->isVisibleTo(dialog) || child->parentWidget() != dialog) continue;
      EXPECT_TRUE(inside.contains(child->geometry()))
          << child->metaObject()->className() << " at " << child->x() << "," << child->y()
          << " size " << child->width() << "x" << child->height();
      // A button too narrow for its label cuts it off.
      if (auto* button = qobject_cast<QAbstractButton*>(child); button && !button->text().isEmpty()) {
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text().remove('&')))
            << button->text().toStdString();
      }
    }
    dialog->close();
  });
  view_.ShowDialog(0, request);
  EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(Suite, SuiteDialogsTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace kst::ui::qt
