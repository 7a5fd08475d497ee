/*
 * Checks the skinned panel that the fixture builds from the build's skin archive and layout file.
 * Buttons are matched against the layout's positions and the archive's pictures, clicks against
 * the commands the switchboard window records, and option switches, session state, settings modes
 * and option tabs against which buttons are visible. Other tests rewrite the archive or layout to
 * check that missing, broken, oversized or out-of-folder entries are left out while the panel
 * keeps running, and the last drags the panel off the screen. Each test installs or writes the
 * skin files before MakePanel, because the archive is opened when the pictures are first made.
 */
#include "ui/qt/panel/panel_window.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <set>

#include "core/string_table.h"
#include "platform/zip.h"
#include "tests/ui_qt/panel_fixture.h"
#include "ui/qt/dialog_window.h"
#include "ui/qt/panel/pages.h"
#include "ui/qt/panel/skin_surface.h"
#include "ui/skin_layout.h"

namespace kst::ui::qt {
namespace {

namespace fs = std::filesystem;
using testing::Screenshot;

// Adds helpers that read the installed skin archive directly or replace it with an edited copy.
class SkinnedPanelTest : public testing::PanelTest {
 protected:
  // The picture of the build's skin behind a layout name.
  QImage SkinBitmap(const std::string& name) {
    // Reopens the installed archive on each call and reads the entry behind the layout name, up to
    // 16 MiB (1 << 24); a missing archive, missing entry or undecodable bytes all give a null
    // image.
    auto archive = platform::ZipReader::Open(core::InstallPath(core::kSkinArchiveName));
    const auto bytes = archive ? archive->Read(SkinBitmapName(name), 1 << 24) : std::nullopt;
    return bytes ? QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()),
                                    static_cast<int>(bytes->size()))
                 : QImage();
  }
  // A copy of the build's archive with some entries changed or left out.
  void InstallArchive(const std::map<std::string, std::optional<std::string>>& changes) {
    // Starts from the build's archive, not the installed copy, so earlier edits do not carry over.
    // A change whose value is nullopt drops that entry, a value replaces its bytes, and names the
    // original lacks are added.
    auto original = platform::ZipReader::FromBytes(testing::ReadHostFile(testing::ToolPath("bkimage2.dat")));
    std::vector<platform::ZipEntry> entries;
    for (const std::string& name : original->Names()) {
      const auto change = changes.find(name);
      if (change == changes.end()) {
        entries.push_back({name, *original->Read(name, 1 << 24)});
      } else if (change->second) {
        entries.push_back({name, *change->second});
      }
    }
    // New names go after every original entry, which keeps the original order.
    for (const auto& [name, data] : changes)
      if (data && !original->Has(name)) entries.push_back({name, *data});
    prefix_->WriteHostFile(InstallHost("bkimage2.dat"), *platform::ZipArchiveBytes(entries, 8));
  }
  // Every skin surface that `panel` shows: the main window and the page
  // or panel in front.
  static std::vector<SkinSurface*> Surfaces(PanelWindow& panel) {
    // The main surface comes first, then only its visible direct children, so pages behind the one
    // in front are not checked.
    std::vector<SkinSurface*> surfaces{panel.surface()};
    for (SkinSurface* child : panel.surface()->findChildren<SkinSurface*>(Qt::FindDirectChildrenOnly))
      if (child->isVisible()) surfaces.push_back(child);
    return surfaces;
  }
};

// For every page and then the options page, each visible button must sit where a layout entry with
// its id puts it, have the size of its off picture, and show that picture's pixel where nothing
// covers it.
TEST_F(SkinnedPanelTest, PagesAreDrawnWhereTheLayoutPutsTheirButtons) {
  InstallSkin();
  PanelWindow& panel = MakePanel();
  panel.ShowPanel(true);
  const char* names[] = {"status", "scan", "clean", "tools", "sfolder", "info"};
  // The loop runs once past the last page; that round shows options tab 0.
  for (int page = 0; page < kPageCount + 1; ++page) {
    if (page < kPageCount) {
      panel.ShowPage(page);
    } else {
      panel.ShowOptionsPage(0);
    }
    const QImage shot = Screenshot(&panel, std::string("panel-") + (page < kPageCount ? names[page] : "options"));
    // The whole panel has the size of the cover background.
    EXPECT_EQ(shot.size(), SkinBitmap("bg_coverpg").size());
    for (SkinSurface* surface : Surfaces(panel)) {
      // One id can have several layout entries at different places, so they are grouped, and a
      // button passes when any one of them matches its position.
      std::map<uint32_t, std::vector<SkinButtonSpec>> specs;
      for (const SkinButtonSpec& spec : ReadSkinButtons(SkinLayoutPath(), surface->panel()))
        specs[spec.id].push_back(spec);
      for (const auto& [id, button] : surface->buttons()) {
        if (!button->isVisible()) continue;
        SCOPED_TRACE("page " + std::to_string(page) + " button " + std::to_string(id));
        bool placed = false;
        for (const SkinButtonSpec& spec : specs[id]) {
          if (button->pos() != QPoint(spec.x, spec.y)) continue;
          placed = true;
          const QImage off = SkinBitmap(spec.off);
          EXPECT_EQ(button->size(), off.size());
          // Where no label is drawn the screen shows the button's own picture.
          const QPoint corner = button->mapTo(&panel, QPoint(1, 1));
          // A hovered or selected button shows a different picture, so its pixel is not compared.
          if (!button->underMouse() && !button->selected()) {
            EXPECT_EQ(shot.pixelColor(corner), off.pixelColor(1, 1));
          }
        }
        EXPECT_TRUE(placed);
      }
    }
  }
  // The pages sit at (194, 74) with 410 x 295.
  EXPECT_EQ(panel.page(kStatusPage)->geometry(), QRect(194, 74, 410, 295));
}

struct ClickCase {
  int page;  // -1: the main window only
  uint32_t id;
};

// Page -1 clicks on the main window's own surface; the others show their page first, and the ids
// are expected at the switchboard in the order clicked.
TEST_F(SkinnedPanelTest, ClicksOnSkinButtonsReachTheSwitchboard) {
  InstallSkin();
  PanelWindow& panel = MakePanel();
  panel.ShowPanel(true);
  const ClickCase clicks[] = {{-1, 1101}, {-1, 108},  {-1, 1002},         {kStatusPage, 32810},
                              {kStatusPage, 32827},    {kToolsPage, 32777}, {kToolsPage, 32776},
                              {kSecureFolderPage, 32782}, {kInfoPage, 32817}};
  std::vector<uint32_t> expected;
  for (const ClickCase& click : clicks) {
    SkinSurface* surface = panel.surface();
    if (click.page >= 0) {
      panel.ShowPage(click.page);
      surface = panel.page(click.page);
    }
    ImageButton* button = surface->Button(click.id);
    ASSERT_NE(button, nullptr) << click.id;
    ASSERT_TRUE(button->isVisible()) << click.id;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    expected.push_back(click.id);
  }
  // Commands waits until at least that many have arrived; comparing whole vectors also catches
  // extra or reordered commands.
  EXPECT_EQ(Commands(expected.size()), expected);
}

TEST_F(SkinnedPanelTest, PagesFollowTheSwitchesAndTheSession) {
  InstallSkin();
  PanelWindow& panel = MakePanel();
  panel.ShowPage(kStatusPage);
  panel.ShowPage(kSecureFolderPage);
  Page* status = panel.page(kStatusPage);
  Page* folder = panel.page(kSecureFolderPage);
  // isVisibleTo asks relative to the page, so the check holds while the status page is behind the
  // secure folder page.
  EXPECT_FALSE(status->Button(32806)->isVisibleTo(status));
  EXPECT_TRUE(status->Button(32810)->isVisibleTo(status));
  // Turning active protection on swaps button 32810 for 32806 on the status page.
  panel.ShowSwitch(OptionSwitch::kActiveProtect, true);
  EXPECT_TRUE(status->Button(32806)->isVisibleTo(status));
  EXPECT_FALSE(status->Button(32810)->isVisibleTo(status));
  for (OptionSwitch which : {OptionSwitch::kPepg, OptionSwitch::kScanSchedule,
                             OptionSwitch::kStartupCleaning, OptionSwitch::kIwdl})
    panel.ShowSwitch(which, true);
  panel.ShowPanel(true);
  panel.ShowPage(kStatusPage);
  Screenshot(&panel, "panel-status-protected");

  const QImage locked = folder->grab().toImage();
  EXPECT_TRUE(folder->Button(32782)->isVisibleTo(folder));
  EXPECT_FALSE(folder->Button(32790)->isVisibleTo(folder));
  // Logging in hides 32782 and shows 32814 and 32790.
  panel.ShowSessionState(/*logged_in=*/true, /*disabled=*/false);
  EXPECT_FALSE(folder->Button(32782)->isVisibleTo(folder));
  EXPECT_TRUE(folder->Button(32814)->isVisibleTo(folder));
  EXPECT_TRUE(folder->Button(32790)->isVisibleTo(folder));
  // The open lock's picture replaces the closed one.
  const QImage open = folder->grab().toImage();
  const QPoint badge = art::geometry::kLockBadge.center();
  // Compared 30 pixels below the centre of the lock badge, before and after logging in.
  EXPECT_NE(open.pixelColor(badge + QPoint(0, 30)), locked.pixelColor(badge + QPoint(0, 30)));
  panel.ShowPanel(true);
  panel.ShowPage(kSecureFolderPage);
  Screenshot(&panel, "panel-sfolder-logged-in");

  // The launcher switch follows its own clicks.
  QTest::mouseClick(folder->Button(1030), Qt::LeftButton);
  // A click on 1030 is enough for 1031 to show, with no message from outside.
  EXPECT_TRUE(folder->Button(1031)->isVisibleTo(folder));
}

// A settings mode, whether the session is disabled, the ids that must be visible, and the name of
// the background picture expected behind the badge.
struct SettingsCase {
  int mode;
  bool disabled;
  std::set<uint32_t> buttons;
  const char* background;
};

TEST_F(SkinnedPanelTest, AQuitRequestClosesTheSettingsPanel) {
  InstallSkin();
  PanelWindow& panel = MakePanel();
  panel.ShowPanel(true);
  // The zero-delay timer only fires once RunSettingsPanel is running its own loop, so the quit
  // request arrives while the panel is open.
  QTimer::singleShot(0, [&] { loop_.PostQuitMessage(0); });
  // Should the request not close it, the test fails rather than hangs.
  bool stuck = false;
  QTimer safety;
  safety.setSingleShot(true);
  // If the panel is still open after 10 s, Back is clicked so that RunSettingsPanel returns, and
  // stuck marks the failure.
  QObject::connect(&safety, &QTimer::timeout, [&] {
    stuck = true;
    QTest::mouseClick(panel.settings()->Button(SettingsPanel::kBackCommand), Qt::LeftButton);
  });
  safety.start(10'000);
  panel.RunSettingsPanel(0);
  EXPECT_FALSE(stuck);
  EXPECT_FALSE(panel.settings()->isVisible());
}

TEST_F(SkinnedPanelTest, SettingsPanelShowsItsModeUntilBack) {
  InstallSkin();
  PanelWindow& panel = MakePanel();
  panel.ShowPanel(true);
  panel.ShowPage(kStatusPage);
  const SettingsCase cases[] = {
      {0, false, {1, 32810}, "msg_01"},       {1, false, {1, 32811}, "msg_02"},
      {2, false, {1, 32812, 32773}, "msg_03"}, {3, false, {1, 32813}, "msg_04"},
      {5, false, {1, 32821, 32798}, "msg_06"}, {6, true, {1, 32824, 32792}, "msg_16"},
  };
  // A window with a 10 ms timer on loop_; counting its ticks shows that loop_'s timers keep
  // running while the settings panel is open.
  int ticks = 0;
  const WindowHandle ticker = loop_.CreateWindow([&](WindowHandle, uint32_t message, WParam, LParam) {
    if (message == kWmTimer) ++ticks;
    return LResult{0};
  });
  loop_.SetTimer(ticker, 1, 10);
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.mode);
    panel.ShowSessionState(false, c.disabled);
    const int ticks_before = ticks;
    // Back once the panel's timers have run while it is open (or after 10 s,
    // so that a stalled loop fails the test rather than hangs it).
    QElapsedTimer open_for;
    QTimer back;
    QObject::connect(&back, &QTimer::timeout, [&] {
      // Fires every 10 ms once started; Back is clicked only after two new ticks or, failing that,
      // after 10 s.
      if (ticks < ticks_before + 2 && open_for.elapsed() < 10'000) return;
      back.stop();
      QTest::mouseClick(panel.settings()->Button(SettingsPanel::kBackCommand), Qt::LeftButton);
    });
    // Runs inside RunSettingsPanel: checks the visible buttons and the pixel 20 below the badge's
    // centre against the background picture, then starts the Back timer.
    QTimer::singleShot(0, [&] {
      SettingsPanel* settings = panel.settings();
      ASSERT_TRUE(settings && settings->isVisible());
      std::set<uint32_t> shown;
      for (const auto& [id, button] : settings->buttons())
        if (button->isVisibleTo(settings)) shown.insert(id);
      EXPECT_EQ(shown, c.buttons);
      const QImage background = SkinBitmap(c.background);
      const QImage shot = settings->grab().toImage();
      const QPoint badge = art::geometry::kSettingsBadge.center() + QPoint(0, 20);
      EXPECT_EQ(shot.pixelColor(badge), background.pixelColor(badge));
      Screenshot(&panel, "panel-settings-" + std::to_string(c.mode));
      open_for.start();
      back.start(10);
    });
    panel.RunSettingsPanel(c.mode);
    EXPECT_FALSE(panel.settings()->isVisible());
    // Two ticks at least must have come while the panel was open.
    EXPECT_GE(ticks, ticks_before + 2);
  }
  // Back closes the panel without reaching the switchboard.
  EXPECT_TRUE(Commands(0).empty());
}

TEST_F(SkinnedPanelTest, OptionsTabsShowTheirOwnButtons) {
  InstallSkin();
  PanelWindow& panel = MakePanel();
  // The four tab buttons show on every tab; each tab adds its own set, and tab 1410 + layer is the
  // selected one.
  const std::set<uint32_t> tabs = {1410, 1411, 1412, 1413};
  const std::set<uint32_t> layers[] = {
      {32799, 32800, 32826}, {32801, 32773}, {32802, 32780, 32781}, {32798, 32821}};
  for (int layer = 0; layer < 4; ++layer) {
    panel.ShowOptionsPage(layer);
    std::set<uint32_t> shown;
    for (const auto& [id, button] : panel.options()->buttons())
      if (button->isVisibleTo(panel.options())) shown.insert(id);
    std::set<uint32_t> expected = tabs;
    expected.insert(layers[layer].begin(), layers[layer].end());
    EXPECT_EQ(shown, expected) << layer;
    EXPECT_TRUE(panel.options()->Button(1410 + layer)->selected());
  }
}

TEST_F(SkinnedPanelTest, LanguageLibraryChangesTheTexts) {
  InstallSkin();
  // A string table in text form written as the language library, giving 1100 and 40101 their own
  // texts.
  prefix_->WriteHostFile(InstallHost("KstApp.dll"),
                         "STRINGTABLE\nBEGIN\n  1100 \"Zustand\"\n  40101 \"Schutzstatus\"\nEND\n");
  ASSERT_TRUE(core::LoadLanguageLibrary(std::string(testing::kInstallDir) + "\\KstApp.dll"));
  PanelWindow& panel = MakePanel();
  panel.ShowPage(kStatusPage);
  // The library is freed before checking, so the texts must already have been taken when the panel
  // was made and the page shown.
  core::FreeLanguageLibrary();
  EXPECT_EQ(panel.surface()->Button(1100)->accessibleName(), "Zustand");
  bool title_seen = false;
  // Any label on the status page may carry the title.
  for (QLabel* label : panel.page(kStatusPage)->findChildren<QLabel*>())
    title_seen |= label->text() == "Schutzstatus";
  EXPECT_TRUE(title_seen);
}

// --- Bad skins ----------------------------------------------------------------------------

TEST_F(SkinnedPanelTest, MissingPicturesLeaveTheirPiecesOut) {
  InstallSkin();
  // Removing a button's picture leaves only that button out (1101 here, while 1100 stays); a
  // missing or undecodable page background leaves the page without a bitmap but with its buttons;
  // a broken animation only must not stop the panel.
  InstallArchive({{"bkimage/nav_scan_off.bmp", std::nullopt},
                  {"bkimage/bg_status.bmp", std::nullopt},
                  {"bkimage/bg_doctools.bmp", std::string("BM not a bitmap")},
                  {"bkimage/time.gif", std::string("GIF89a garbage")}});
  PanelWindow& panel = MakePanel();
  panel.ShowPanel(true);
  panel.ShowPage(kStatusPage);
  EXPECT_EQ(panel.surface()->Button(1101), nullptr);
  EXPECT_NE(panel.surface()->Button(1100), nullptr);
  EXPECT_FALSE(panel.page(kStatusPage)->has_bitmap());
  EXPECT_NE(panel.page(kStatusPage)->Button(32810), nullptr);
  panel.ShowPage(kToolsPage);
  EXPECT_FALSE(panel.page(kToolsPage)->has_bitmap());
  Screenshot(&panel, "bad-skin-missing-pieces");
}

TEST_F(SkinnedPanelTest, WithoutArchiveOrLayoutThePanelStillRuns) {
  // No files at all; an archive that is not a zip beside a layout naming one button; a bare zip
  // signature beside a garbage layout.
  const struct {
    const char* archive;  // nullptr: none
    const char* layout;
  } cases[] = {
      {nullptr, nullptr},
      {"not a zip", "[btnkst]\nbtnnums=0\n[btnnums0]\nid=1100\non=a\noff=b\n"},
      {"PK\x03\x04", "garbage\x01\x02"},
  };
  for (const auto& c : cases) {
    fs::remove(InstallHost("bkimage2.dat"));
    fs::remove(InstallHost("kst_para.ini"));
    if (c.archive) prefix_->WriteHostFile(InstallHost("bkimage2.dat"), c.archive);
    if (c.layout) prefix_->WriteHostFile(InstallHost("kst_para.ini"), c.layout);
    PanelWindow& panel = MakePanel();
    panel.ShowPanel(true);
    for (int page = 0; page < kPageCount; ++page) panel.ShowPage(page);
    EXPECT_TRUE(panel.surface()->buttons().empty());
    // Without a usable skin the panel has no buttons and keeps the size 620 x 390.
    EXPECT_EQ(panel.size(), QSize(620, 390));
    // Resetting both makes the next MakePanel build new pictures, which reopens the archive
    // written for the next case.
    panel_.reset();
    pictures_.reset();
  }
}

TEST_F(SkinnedPanelTest, UnsafeNamesInTheSkinExtractNothingOutsideItsFolder) {
  InstallSkin();
  // Entry names that climb out of the folder or are absolute; the layout section added below names
  // pictures the same way.
  InstallArchive({{"../evil.bmp", std::string("x")},
                  {"bkimage/../../evil2.bmp", std::string("x")},
                  {"/tmp/kst-absolute.bmp", std::string("x")}});
  std::string layout = testing::ReadHostFile(InstallHost("kst_para.ini"));
  layout += "\n[btnstatus16]\nid=32827\non=..\\..\\evil\noff=..\\evil\nxx=1\nyy=1\n";
  prefix_->WriteHostFile(InstallHost("kst_para.ini"), layout);
  PanelWindow& panel = MakePanel();
  for (int page = 0; page < kPageCount; ++page) panel.ShowPage(page);
  // A picture asked for with a parent-folder name is null.
  EXPECT_EQ(Pictures().Picture("..\\evil.bmp").isNull(), true);
  EXPECT_FALSE(fs::exists(InstallHost("evil.bmp")));
  EXPECT_FALSE(fs::exists(prefix_->Host("C:\\Program Files\\evil2.bmp")));
  EXPECT_FALSE(fs::exists("/tmp/kst-absolute.bmp"));
  // Bitmaps go from ksttmp once loaded; only the animations stay.
  for (const auto& entry : fs::recursive_directory_iterator(InstallHost("ksttmp"))) {
    if (entry.is_regular_file()) {
      EXPECT_EQ(entry.path().extension(), ".gif") << entry.path();
    }
  }
}

TEST_F(SkinnedPanelTest, BitmapTooLargeToHoldSaysSoAndIsLeftOut) {
  InstallSkin();
  // A header that claims 60000 x 60000 pixels.
  std::string huge = testing::ReadHostFile(testing::ToolPath("tlb_23.bmp")).substr(0, 54);
  auto put32 = [&](size_t at, int32_t v) {
    // Writes a little-endian 32-bit value; offsets 18 and 22 are the width and height fields of
    // the BMP info header.
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(18, 60000);
  put32(22, 60000);
  InstallArchive({{"bkimage/bg_scan.bmp", huge}});
  PanelWindow& panel = MakePanel();
  QString said;
  // Collects the texts of the box shown while the scan page loads its background, and closes it so
  // that showing the page can go on.
  testing::WhenShown<DialogWindow>([&](DialogWindow* box) {
    for (QLabel* label : box->findChildren<QLabel*>()) said += label->text();
    box->close();
  });
  panel.ShowPage(kScanPage);
  EXPECT_TRUE(said.contains("Insufficient Memory! The bmp image cannot be loaded!"));
  // After the box the page goes on without a background bitmap.
  EXPECT_FALSE(panel.page(kScanPage)->has_bitmap());
}

// --- Moving the panel ---------------------------------------------------------------------

TEST_F(SkinnedPanelTest, DraggedByItsBackgroundAndKeptOnScreen) {
  InstallSkin();
  PanelWindow& panel = MakePanel();
  panel.ShowPanel(true);
  panel.ShowPage(kStatusPage);
  const QRect screen = panel.screen()->availableVirtualGeometry();
  const QPoint start = panel.pos();
  // Press on the header's empty middle and pull far beyond the screen's corner.
  const QPoint grip(300, 60);
  QTest::mousePress(&panel, Qt::LeftButton, {}, grip);
  QMouseEvent move(QEvent::MouseMove, QPointF(grip), QPointF(panel.mapToGlobal(grip) + QPoint(40, 30)),
                   Qt::LeftButton, Qt::LeftButton, {});
  QApplication::sendEvent(&panel, &move);
  // The panel moves by the same 40 x 30 the pointer moved.
  EXPECT_EQ(panel.pos(), start + QPoint(40, 30));
  QMouseEvent away(QEvent::MouseMove, QPointF(grip), QPointF(-20000, -20000), Qt::LeftButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(&panel, &away);
  QTest::mouseRelease(&panel, Qt::LeftButton, {}, grip);
  // Pulled far past the top-left corner, the panel stops with 50 pixels of it still on the
  // available screen; a panel 620 wide on a screen whose left edge is 0 would stop at x = 0 - 620
  // + 50 = -570.
  EXPECT_EQ(panel.pos(), QPoint(screen.left() - panel.width() + 50, screen.top() - panel.height() + 50));
}

}  // namespace
}  // namespace kst::ui::qt
