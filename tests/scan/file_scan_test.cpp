// Custom and Full System Scans end to end in a prefix with the sample
// databases: what the walk finds, what it leaves alone, the result files and
// stopping a scan.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "core/statistics.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "scan/progress_window.h"
#include "scan/result_file.h"
#include "scan/result_window.h"
#include "tests/scan/scan_fixture.h"

namespace kst::scan {
namespace {

namespace fs = std::filesystem;
using testing::kEicar;
using testing::kKeyspyBytes;

constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kSpyLine[] =
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\"xpcspypro\"="
    "\"C:\\Program Files\\XPCSpyPro\\xpcspypro.exe\"";

// The hits as the result file writes them.
std::vector<std::string> ResultLines(const HitList& hits) {
  std::vector<std::string> lines;
  for (const ThreatRecord& hit : hits) lines.push_back(ResultLine(hit));
  return lines;
}

std::vector<std::string> Sorted(std::vector<std::string> items) {
  std::sort(items.begin(), items.end());
  return items;
}

// Passes everything to the scripted view and keeps the progress window's handle.
class WindowCatcher : public ui::View {
 public:
  explicit WindowCatcher(ui::View& inner) : inner_(inner) {}
  ui::DialogResult ShowDialog(ui::WindowHandle owner, const ui::DialogRequest& r) override {
    return inner_.ShowDialog(owner, r);
  }
  void OpenWindow(ui::WindowHandle window, const ui::DialogRequest& r) override {
    if (r.dialog == kProgressDialog) progress = window;
    inner_.OpenWindow(window, r);
  }
  void SetItemText(ui::WindowHandle w, int id, std::string_view t) override {
    inner_.SetItemText(w, id, t);
  }
  void ShowWindow(ui::WindowHandle w, bool v) override { inner_.ShowWindow(w, v); }
  void CloseWindow(ui::WindowHandle w) override { inner_.CloseWindow(w); }
  std::atomic<ui::WindowHandle> progress{0};

 private:
  ui::View& inner_;
};

std::vector<std::string> Objects(const HitList& hits) {
  std::vector<std::string> objects;
  for (const ThreatRecord& hit : hits) objects.push_back(hit.name);
  std::sort(objects.begin(), objects.end());
  return objects;
}

class FileScanTest : public testing::ScanTest {
 protected:
  // A tree with one of each kind of hit, and look-alikes that are none.
  void PlantSuspects() {
    Write("C:\\Suspect\\eicar.com", kEicar);
    Write("C:\\Suspect\\keyspy.exe", kKeyspyBytes + "rest of the program");
    // Named like a threat, but without its sample.
    Write("C:\\Suspect\\other\\keyspy.exe", "MZ just another program");
    // Only the entry's second sample matches.
    Write("C:\\Suspect\\sub\\rshelld.exe",
          std::string("\x4d\x5a\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00RSHL", 20));
    // A folder named like a threat holding its program, and one that does not.
    Write("C:\\Suspect\\xpcspypro\\xpcspypro\\xpcspypro.exe", "MZ");
    Write("C:\\Suspect\\empty\\xpcspypro\\readme.txt", "no program here");
    Write("C:\\Suspect\\clean.txt", "nothing to see");
  }
};

TEST_F(FileScanTest, CustomScanFindsEveryKindOfFileHitAndRecordsIt) {
  PlantSuspects();
  Answer("dialog:135 => IDCANCEL\n");
  scan_->CustomScan(0, {"C:\\Suspect", "C:\\No such folder"});

  EXPECT_EQ(Objects(scan_->results()),
            (std::vector<std::string>{"C:\\Suspect\\eicar.com", "C:\\Suspect\\keyspy.exe",
                                      "C:\\Suspect\\sub\\rshelld.exe", "C:\\Suspect\\xpcspypro",
                                      "C:\\Suspect\\xpcspypro\\xpcspypro\\xpcspypro.exe"}));
  const std::string file = ReadResultText(kCustomScan);
  EXPECT_NE(file.find("C:\\Suspect\\eicar.com;;Virus;Threat;Clean;EICAR-Test-File\r\n"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("C:\\Suspect\\keyspy.exe;Keylogger;Hacker Tool;High;Remove;Keystroke "
                      "logger that hides in the notification area.\r\n"),
            std::string::npos)
      << file;
  EXPECT_EQ(ResultLines(ReadResultFile(kCustomScan)), ResultLines(scan_->results()));
  EXPECT_EQ(core::ReadStatistic(core::setting::kHakPro), 5);

  // The window lists the files; the folder hit has no row.
  const auto windows = Lines("\"dialog\":\"135\"");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(windows[0].find("\"background\":\"bkimage\\\\tlb_21.bmp\""), std::string::npos);
  EXPECT_NE(windows[0].find("4 objects"), std::string::npos) << windows[0];
  EXPECT_NE(windows[0].find("Warning: The following threat is detected."), std::string::npos);
  EXPECT_EQ(Lines("\"open\",\"dialog\":\"1175\"").size(), 1u);
}

TEST_F(FileScanTest, ASingleFileIsTestedByItsNameAndContent) {
  Write("C:\\Suspect\\keyspy.exe", kKeyspyBytes);
  Answer("dialog:135 => IDCANCEL\n");
  scan_->CustomScan(0, {"C:\\Suspect\\keyspy.exe"});
  ASSERT_EQ(scan_->results().size(), 1u);
  EXPECT_EQ(scan_->results()[0].name, "C:\\Suspect\\keyspy.exe");
  EXPECT_EQ(scan_->results()[0].kind, "Keylogger");
}

TEST_F(FileScanTest, DeleteRemovesTheCheckedThreatsAndLeavesTheOthers) {
  PlantSuspects();
  // Rows come in the order found; leave the second one alone.
  Answer("dialog:135 => IDOK check=1 check=0\n");
  scan_->CustomScan(0, {"C:\\Suspect"});
  const auto rows = BuildResultRows(scan_->results());  // what is left
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(ReadResultFile(kCustomScan).size(), 5u) << "cleaning leaves the result file";
  EXPECT_TRUE(Exists("C:\\Suspect\\clean.txt"));
  EXPECT_TRUE(Exists("C:\\Suspect\\other\\keyspy.exe"));
  EXPECT_TRUE(Exists("C:\\Suspect\\xpcspypro"));
}

TEST_F(FileScanTest, TheWalkStaysInItsTreeAndGetsPastOddEntries) {
  // Outside the scanned tree, reached only through a linked folder.
  Write("C:\\Outside\\eicar.com", kEicar);
  fs::create_directories(Host("C:\\Tree"));
  fs::create_directory_symlink(Host("C:\\Outside"), Host("C:\\Tree") + "/link");
  // A linked folder that leads back up would make the walk endless.
  fs::create_directory_symlink(Host("C:\\Tree"), Host("C:\\Tree") + "/loop");
  ASSERT_EQ(mkfifo((Host("C:\\Tree") + "/pipe").c_str(), 0666), 0);
  // A name that is not UTF-8, and a path far beyond 260 characters.
  Write("C:\\Tree\\odd", "");
  fs::create_directories(Host("C:\\Tree") + "/\xff\xfe");
  std::string deep = "C:\\Tree";
  for (int i = 0; i < 12; ++i) deep += "\\a rather long folder name " + std::to_string(i);
  Write(deep + "\\keyspy.exe", kKeyspyBytes);
  prefix_->WriteHostFile(Host("C:\\Tree") + "/\xff\xfe/keyspy.exe", kKeyspyBytes);

  Answer("dialog:135 => IDCANCEL\n");
  scan_->CustomScan(0, {"C:\\Tree"});
  EXPECT_EQ(Objects(scan_->results()),
            (std::vector<std::string>{deep + "\\keyspy.exe", "C:\\Tree\\\xff\xfe\\keyspy.exe"}));
}

TEST_F(FileScanTest, AFileThatVanishesDuringTheWalkIsSkipped) {
  Write("C:\\Tree\\a.txt", "first");
  Write("C:\\Tree\\b\\keyspy.exe", kKeyspyBytes);
  Write("C:\\Tree\\eicar.com", kEicar);
  // The engine's first look removes the other files before the walk reaches them.
  scan_->set_virus_test([this](const std::string&, std::string*) {
    fs::remove(Host("C:\\Tree\\b\\keyspy.exe"));
    fs::remove(Host("C:\\Tree\\eicar.com"));
    return false;
  });
  Answer("dialog:135 => IDCANCEL\n");
  scan_->CustomScan(0, {"C:\\Tree"});
  EXPECT_TRUE(scan_->results().empty());
}

TEST_F(FileScanTest, WithoutTheThreatDatabaseNothingIsScanned) {
  Write("C:\\Suspect\\eicar.com", kEicar);
  ASSERT_TRUE(
      platform::DeleteFile(std::string(kst::testing::kInstallDir) + "\\kgdownload\\kgseed.dat"));
  Answer("dialog:135 => IDCANCEL\n");
  scan_->CustomScan(0, {"C:\\Suspect"});
  EXPECT_TRUE(scan_->results().empty());
  const auto windows = Lines("\"dialog\":\"135\"");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(windows[0].find("No hidden danger is found!"), std::string::npos);
}

class FullScanTest : public FileScanTest {
 protected:
  void SetUp() override {
    FileScanTest::SetUp();
    Write("C:\\Suspect\\eicar.com", kEicar);
    ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kLocalMachine, kRunKey, "xpcspypro",
                                     "C:\\Program Files\\XPCSpyPro\\xpcspypro.exe"));
    cookie_ = platform::SpecialFolderPath(platform::kCsidlCookies, true) +
              "\\user@doubleclick.net[2].txt";
    Write(cookie_, "id\n1234\ndoubleclick.net/\n");
  }
  std::string cookie_;
};

TEST_F(FullScanTest, WalksTheFixedDrivesThenCookiesAndRegistry) {
  prefix_->WriteHostFile(Host(ResultFilePath(kFullScan)),
                         "C:\\old.exe;;Virus;Threat;Clean;Old\r\n");
  Answer("dialog:135 => IDCANCEL\n");
  scan_->FullScan(0, /*append=*/false);
  EXPECT_EQ(Objects(scan_->results()), Sorted({"C:\\Suspect\\eicar.com", cookie_, kSpyLine}));
  // Registry hits are last and carry their line as the object.
  EXPECT_EQ(scan_->results().back().kind, "KeyReg");
  EXPECT_EQ(ResultLines(ReadResultFile(kFullScan)), ResultLines(scan_->results()))
      << "a panel scan starts a fresh file";
  // The cookie does not count; file and registry hits do.
  EXPECT_EQ(core::ReadStatistic(core::setting::kHakPro), 2);

  const auto windows = Lines("\"dialog\":\"135\"");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(windows[0].find("tlb_16.bmp"), std::string::npos);
  EXPECT_NE(windows[0].find("3 objects"), std::string::npos) << windows[0];
}

TEST_F(FullScanTest, TheScheduledScanAppendsToTheEarlierResults) {
  const std::string old = "C:\\old.exe;;Virus;Threat;Clean;Old\r\n";
  prefix_->WriteHostFile(Host(ResultFilePath(kFullScan)), old);
  Answer("dialog:135 => IDCANCEL\n");
  scan_->FullScan(0, /*append=*/true);
  const std::string text = ReadResultText(kFullScan);
  EXPECT_TRUE(text.starts_with(old)) << text;
  EXPECT_EQ(ReadResultFile(kFullScan).size(), 1 + scan_->results().size());
}

TEST_F(FullScanTest, StoppingKeepsTheHitsFoundSoFarAndSkipsCookiesAndRegistry) {
  Write("C:\\Suspect\\zz\\keyspy.exe", kKeyspyBytes);
  Answer(
      "text:\"stop the scan\" => IDYES\n"
      "dialog:135 => IDCANCEL\n");
  WindowCatcher catcher(*view_);
  ui::SetView(&catcher);
  // The user presses "&Stop Scan" while the engine looks at the first file,
  // which is infected; the walk goes no further.
  std::atomic<bool> first{true};
  scan_->set_virus_test([&](const std::string&, std::string* name) {
    if (!first.exchange(false)) return false;
    loop_.PostMessage(catcher.progress, ui::kWmCommand, kStopScanId, 0);
    for (int i = 0; i < 1000 && loop_.IsWindow(catcher.progress); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    *name = "Held";
    return true;
  });
  scan_->FullScan(0, /*append=*/false);
  ASSERT_EQ(scan_->results().size(), 1u);
  EXPECT_EQ(scan_->results()[0].description, "Held");
  EXPECT_EQ(ReadResultFile(kFullScan).size(), 1u);
  EXPECT_EQ(Lines("\"dialog\":\"135\"").size(), 1u);
}

TEST_F(FullScanTest, AnsweringNoToStoppingLetsTheScanFinish) {
  Answer(
      "window:1175 => button=\"&Stop Scan\"\n"
      "text:\"stop the scan\" => IDNO\n"
      "dialog:135 => IDCANCEL\n");
  scan_->FullScan(0, /*append=*/false);
  EXPECT_EQ(scan_->results().size(), 3u);
  EXPECT_EQ(Lines("stop the scan").size(), 1u);
}

}  // namespace
}  // namespace kst::scan
