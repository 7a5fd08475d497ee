// The Quick System Scan over processes this test starts from copied
// programs, and removing what the result window lists: ending exactly the
// processes of a file, deleting files in use at the next restart, registry
// values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/settings_store.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/shell.h"
#include "platform/win_error.h"
#include "scan/active_protect.h"
#include "scan/process_walk.h"
#include "scan/result_file.h"
#include "scan/result_window.h"
#include "scan/startup_dialog.h"
#include "tests/scan/scan_fixture.h"

namespace kst::scan {
namespace {

namespace fs = std::filesystem;

// Windows-side folder and file of the threat these tests run. SpyHost maps names in the folder
// onto the host, and the quick scan is expected to report a process from kSpyPath with exactly
// this string as its hit name.
constexpr char kSpyFolder[] = "C:\\Program Files\\XPCSpyPro";
constexpr char kSpyPath[] = "C:\\Program Files\\XPCSpyPro\\xpcspypro.exe";

// A running copy of a small test program under a threat's name.
class Program {
 public:
  // Copies the machine_probe tool to host_path and starts it through its Windows path with the
  // argument wait. It then polls every 10 ms, at most 500 times or about 5 s, until a snapshot
  // lists the new pid with module_path equal to windows_path. If StartProcess gives nothing the
  // loop ends at once and started() stays false, so tests assert it before scanning.
  Program(const testing::ScanTest& test, const std::string& host_path,
          const std::string& windows_path) {
    fs::create_directories(fs::path(host_path).parent_path());
    fs::copy_file(kst::testing::ToolPath("machine_probe"), host_path);
    // The path is quoted because the threat folder lies under a folder name with a space.
    process_ = platform::StartProcess("\"" + windows_path + "\" wait");
    // Running once /proc shows the copy as its program.
    for (int i = 0; i < 500 && process_ && !Running(windows_path); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Wait(0) returning false means the copy still runs, so it is ended with exit code 1 and given
  // up to 5 s to go, leaving no process behind that holds its file.
  ~Program() {
    if (process_ && !process_->Wait(0)) {
      platform::TerminateProcess(process_->pid(), 1);
      process_->Wait(5000);
    }
  }
  // True only when the process exists and exits within wait_ms; with 0 it only polls, which lets a
  // test check that a process is still alive.
  bool Ended(uint32_t wait_ms = 5000) { return process_ && process_->Wait(wait_ms); }
  bool started() const { return started_; }

 private:
  // started_ is sticky: once a snapshot has matched it stays true. The path comparison is exact
  // and case-sensitive, so two copies whose names differ only in case are told apart.
  bool Running(const std::string& windows_path) {
    for (const platform::ProcessEntry& entry : platform::ProcessSnapshot()) {
      if (entry.pid == process_->pid() && entry.module_path == windows_path) started_ = true;
    }
    return started_;
  }
  std::unique_ptr<platform::Process> process_;
  bool started_ = false;
};

class ProcessScanTest : public testing::ScanTest {
 protected:
  // Host path of a file in the threat folder, joined with '/' because it names a host file, not a
  // Windows one.
  std::string SpyHost(const char* name) const { return Host(kSpyFolder) + "/" + name; }
};

TEST_F(ProcessScanTest, QuickScanFindsAProcessByItsNameAndTellsTheWindow) {
  Program spy(*this, SpyHost("xpcspypro.exe"), kSpyPath);
  ASSERT_TRUE(spy.started());
  std::vector<std::string> names;
  const ui::WindowHandle window =
      loop_.CreateWindow([&](ui::WindowHandle, uint32_t message, ui::WParam, ui::LParam lparam) {
        if (message == kMsgQuickScanProgress)
          names.push_back(reinterpret_cast<const char*>(lparam));
        return ui::LResult{0};
      });
  HitList hits;
  ProcessWalkOptions options;
  options.loop = &loop_;
  options.window = window;
  // The loop and window in options route progress to the window. The scan succeeds with exactly
  // one hit, named by full path and kind, while the progress text carries only the file name.
  ASSERT_TRUE(QuickSystemScan(scan_->context(), options, &hits));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].name, kSpyPath);
  EXPECT_EQ(hits[0].kind, "Spyware");
  EXPECT_NE(std::find(names.begin(), names.end(), "xpcspypro.exe"), names.end());
  loop_.DestroyWindow(window);

  // Without the threat database no process is tested at all.
  ASSERT_TRUE(
      platform::DeleteFile(std::string(kst::testing::kInstallDir) + "\\kgdownload\\kgseed.dat"));
  hits.clear();
  names.clear();
  EXPECT_TRUE(QuickSystemScan(scan_->context(), {}, &hits));
  EXPECT_TRUE(hits.empty());
}

TEST_F(ProcessScanTest, PanelQuickScanReportsThroughItsDialogAndResultFile) {
  Program spy(*this, SpyHost("xpcspypro.exe"), kSpyPath);
  ASSERT_TRUE(spy.started());
  // Cancelling result dialog 135 removes nothing, so the panel scan keeps one result and writes it
  // to the quick-scan result file as its ResultLine plus CRLF.
  Answer("dialog:135 => IDCANCEL\n");
  scan_->QuickScan(0);
  ASSERT_EQ(scan_->results().size(), 1u);
  EXPECT_EQ(ReadResultText(kQuickScan), ResultLine(scan_->results()[0]) + "\r\n");
  EXPECT_FALSE(Lines("\"text\":\"Quick System Scan: xpcspypro.exe\"").empty());
  const auto windows = Lines("\"dialog\":\"135\"");
  ASSERT_EQ(windows.size(), 1u);
  // The dialog line names the tlb_17.bmp bitmap. The count is matched with escaped \n because the
  // transcript escapes newlines, so 1 object stands on its own line of the dialog text.
  EXPECT_NE(windows[0].find("tlb_17.bmp"), std::string::npos);
  EXPECT_NE(windows[0].find("\\n1 object\\n"), std::string::npos) << windows[0];
}

TEST_F(ProcessScanTest, DeleteEndsOnlyTheProcessRunningFromThatVeryFile) {
  // Two programs whose paths differ only in case: different files on this host.
  Program spy(*this, SpyHost("xpcspypro.exe"), kSpyPath);
  // Same folder, name differing only in case; the scan reports each running copy as its own hit.
  Program other(*this, SpyHost("XPCSPYPRO.EXE"), std::string(kSpyFolder) + "\\XPCSPYPRO.EXE");
  ASSERT_TRUE(spy.started());
  ASSERT_TRUE(other.started());
  Answer("dialog:135 => IDOK\n");
  HitList hits;
  QuickSystemScan(scan_->context(), {}, &hits);
  ASSERT_EQ(hits.size(), 2u);
  // Only the kSpyPath hit is kept, so removal must end the process whose module is exactly that
  // file and leave the upper-case copy running.
  hits.erase(std::remove_if(hits.begin(), hits.end(),
                            [](const ThreatRecord& hit) { return hit.name != kSpyPath; }),
             hits.end());
  // IDOK from the rule above confirms removal; the spy process ends and its file is deleted right
  // away.
  EXPECT_EQ(ShowResultWindow(0, kQuickScan, false, hits), ui::IDOK);
  EXPECT_TRUE(spy.Ended());
  EXPECT_FALSE(fs::exists(SpyHost("xpcspypro.exe")));
  // A wrongly ended process would be gone already: the removal waits for it.
  EXPECT_FALSE(other.Ended(0));
  EXPECT_TRUE(fs::exists(SpyHost("XPCSPYPRO.EXE")));
  // No restart prompt appears: with its process ended first, the file could be deleted at once
  // rather than left for the next restart.
  EXPECT_TRUE(Lines("restart").empty());
}

TEST_F(ProcessScanTest, AFileInUseIsDeletedAtTheNextRestart) {
  const std::string path = "C:\\Suspect\\keyspy.exe";
  // Two files in one folder: eicar.com can be deleted at once, while keyspy.exe will be held open
  // below.
  Write(path, testing::kKeyspyBytes);
  Write("C:\\Suspect\\eicar.com", testing::kEicar);
  // Open for reading by others, but not for deletion.
  auto held = platform::File::Open(path, platform::kGenericRead, platform::kShareRead,
                                   platform::Disposition::kOpenExisting);
  // held stays open through the scan, so deleting keyspy.exe fails and the removal falls back to
  // marking it for the next restart.
  ASSERT_NE(held, nullptr);
  // Two rules: confirm the result dialog, then answer yes to the prompt whose text contains
  // restart your computer.
  Answer("dialog:135 => IDOK\ntext:\"restart your computer\" => IDYES\n");
  scan_->CustomScan(0, {"C:\\Suspect"});
  EXPECT_FALSE(Exists("C:\\Suspect\\eicar.com"));
  EXPECT_TRUE(Exists(path));
  // Asked once, for all such files; yes records the restart.
  ASSERT_EQ(Lines("restart your computer").size(), 1u);
  EXPECT_EQ(platform::PendingPowerRequest(), platform::PowerRequest::kRestart);

  // The handle is released and the registry hives are closed before kst-machine reboot runs as a
  // separate process on the same prefix; that run carries out the pending deletion, which the last
  // check sees.
  held.reset();
  platform::CloseRegistryHives();
  const auto reboot =
      kst::testing::RunTool({kst::testing::ToolPath("kst-machine"), "reboot"}, prefix_->dir());
  ASSERT_EQ(reboot.exit_code, 0) << reboot.output;
  EXPECT_FALSE(Exists(path));
}

TEST_F(ProcessScanTest, RowsShowOnlyWhatIsStillThere) {
  // 2,000,000 bytes gives the size total a worked value: 2,000,000 / 1024 is 1953.125 KB, and the
  // text below expects 1,954 KB with a thousands separator.
  Write("C:\\Suspect\\big.exe", std::string(2'000'000, 'x'));
  Write("C:\\Suspect\\gone.exe", "x");
  const std::string line =
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\"keyspy\"=\"keyspy."
      "exe\"";
  // The Run value holds KEYSPY.EXE while the line lists keyspy.exe, so the registry row survives
  // only because data is compared without case.
  ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kCurrentUser,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "keyspy",
                                   "KEYSPY.EXE"));
  ThreatRecord entry;
  entry.kind = "Spyware";
  ThreatRecord registry = entry;
  registry.kind = kRegistryKind;
  // Four hits: an existing file, one deleted below, a folder and a registry line. Only the first
  // and last come back as rows, since a missing file and a folder get none.
  HitList hits{EntryHit(entry, "C:\\Suspect\\big.exe"), EntryHit(entry, "C:\\Suspect\\gone.exe"),
               EntryHit(entry, "C:\\Suspect"), EntryHit(registry, line)};
  ASSERT_TRUE(platform::DeleteFile("C:\\Suspect\\gone.exe"));

  std::vector<ResultRow> rows = BuildResultRows(hits);
  ASSERT_EQ(rows.size(), 2u);
  // A file row splits the path into the bare name and its folder with a trailing backslash; a
  // registry row shows the whole line as object and no location.
  EXPECT_EQ(rows[0].object, "big.exe");
  EXPECT_EQ(rows[0].location, "C:\\Suspect\\");
  EXPECT_EQ(rows[1].object, line);
  EXPECT_EQ(rows[1].location, "");
  // ObjectCountText gives 2 objects here, 1 object for one and, as checked at the end, 0 object
  // for zero.
  EXPECT_EQ(ObjectCountText(rows.size()), "2 objects");
  EXPECT_EQ(TotalSizeText(rows), "1,954 KB");

  // The value no longer holds the listed data: the hit is gone.
  ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kCurrentUser,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "keyspy",
                                   "notepad.exe"));
  // BuildResultRows checks files and registry again on each call, so the same hits now give one
  // row.
  rows = BuildResultRows(hits);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(ObjectCountText(rows.size()), "1 object");
  EXPECT_EQ(ObjectCountText(0), "0 object");
}

TEST_F(ProcessScanTest, DeleteRemovesARegistryValueAndARowCutForDisplayRemovesTheWholePath) {
  const std::string line =
      "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\"keyspy\"=\"keyspy."
      "exe\"";
  ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kCurrentUser,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "keyspy",
                                   "keyspy.exe"));
  // A location longer than a row shows: cut, it would name another folder.
  std::string folder = "C:\\Suspect";
  while (folder.size() < 300) folder += "\\deeper folder";
  // shorter is what a row of kRowTextLimit characters would hold. Cut back to its last backslash
  // it names a real folder higher up, where a decoy keyspy.exe is written.
  const std::string shorter = folder.substr(0, kRowTextLimit);
  Write(folder + "\\keyspy.exe", "x");
  Write(shorter.substr(0, shorter.find_last_of('\\')) + "\\keyspy.exe", "decoy");
  ThreatRecord entry;
  entry.kind = "Keylogger";
  ThreatRecord registry;
  registry.kind = kRegistryKind;
  Answer("dialog:135 => IDOK\n");
  // Removal must use the full path of the hit, not the cut row text: the deep file goes and the
  // decoy stays.
  EXPECT_EQ(ShowResultWindow(0, kCustomScan, false,
                             {EntryHit(entry, folder + "\\keyspy.exe"), EntryHit(registry, line)}),
            ui::IDOK);
  EXPECT_FALSE(Exists(folder + "\\keyspy.exe"));
  EXPECT_TRUE(Exists(shorter.substr(0, shorter.find_last_of('\\')) + "\\keyspy.exe"));
  // After removal the Run value reads as empty, so the registry hit was deleted as well.
  EXPECT_EQ(core::ReadRegString(platform::RegRoot::kCurrentUser,
                                "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "keyspy"),
            "");
}

TEST_F(ProcessScanTest, TheActiveProtectCheckReportsOnlyNewFindings) {
  Program spy(*this, SpyHost("xpcspypro.exe"), kSpyPath);
  ASSERT_TRUE(spy.started());
  // The always rule cancels every showing of dialog 135, so several checks can run under one
  // script.
  Answer("dialog:135 => IDCANCEL always\n");
  EXPECT_EQ(ActiveProtectCheck(scan_->context(), 0).size(), 1u);
  auto windows = Lines("\"dialog\":\"135\"");
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_NE(windows[0].find("tlb_20.bmp"), std::string::npos);
  // The check appends to its result file, which, per ResultFilePath, is the same ScanResult.txt
  // the quick scan uses.
  EXPECT_EQ(ReadResultFile(kActiveProtectCheck).size(), 1u);

  // Reported before: no window.
  EXPECT_TRUE(ActiveProtectCheck(scan_->context(), 0).empty());
  // Still one dialog line in the transcript: the second check showed nothing.
  EXPECT_EQ(Lines("\"dialog\":\"135\"").size(), 1u);

  // A second copy elsewhere is new, and only it is shown and added.
  const std::string second = "C:\\Windows\\xpcspypro.exe";
  // A copy outside the threat folder; only its hit is new, so the window counts 1 object and the
  // result file grows to 2 lines.
  Program again(*this, Host(second), second);
  ASSERT_TRUE(again.started());
  const HitList fresh = ActiveProtectCheck(scan_->context(), 0);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].name, second);
  windows = Lines("\"dialog\":\"135\"");
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_NE(windows[1].find("\\n1 object\\n"), std::string::npos) << windows[1];
  EXPECT_EQ(ReadResultFile(kActiveProtectCheck).size(), 2u);
}

TEST_F(ProcessScanTest, TheStartupDialogShowsTheStepsThatAreSwitchedOn) {
  // steps holds four switches; the cases turn on the third, then the first two. shown_ms grows by
  // 11 × 150 ms per step switched on: 1650 ms for one, 3300 for two, 0 when none is on.
  const struct {
    const char* what;
    StartupSteps steps;
    std::vector<std::string> lines;
    int64_t shown_ms;  // virtual time the window was open
  } cases[] = {
      {"nothing on", {}, {}, 0},
      {"only IWDL",
       {false, false, true, false},
       {"start Insecure Website Detection Loop (IWDL) ..."},
       11 * 150},
      {"Active Protect and PEPG",
       {true, true, false, false},
       {"start Active Protect ...", "start Password Entry Protection Gate (PEPG) ..."},
       2 * 11 * 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scripted view per case starts an empty transcript, so Lines only sees this run.
    Answer("");
    QuickScanWorker worker;
    // Time is read from the fake clock, which the virtual-time loop drives, so the difference is
    // exact.
    const int64_t start = clock_.NowMs();
    RunStartupDialog(loop_, StartupDialogState::kStartupSequence, c.steps, scan_->context(),
                     nullptr, worker);
    EXPECT_EQ(clock_.NowMs() - start, c.shown_ms);
    std::vector<std::string> lines;
    for (const std::string& line : Lines("\"item\":1001")) {
      // 8 is the length of "text":" so substr takes the text from there up to the last quote of
      // the line.
      const size_t at = line.find("\"text\":\"") + 8;
      lines.push_back(line.substr(at, line.rfind('"') - at));
    }
    EXPECT_EQ(lines, c.lines);
    // Each run closes dialog 1184 exactly once, even with nothing switched on.
    EXPECT_EQ(Lines("\"event\":\"close\",\"dialog\":\"1184\"").size(), 1u);
  }
}

TEST_F(ProcessScanTest, TheScanOnlyDialogWaitsForTheWalkAndShowsNamesAsTheyAre) {
  // The name holds %s, so the progress text must show it literally, not treat it as a format
  // directive.
  const std::string odd = "C:\\Odd\\100%s.exe";
  Program program(*this, Host(odd), odd);
  ASSERT_TRUE(program.started());
  Answer("");
  HitList hits;
  QuickScanWorker worker;
  // In scan-only mode RunStartupDialog returns only after the worker's walk, so finished() is
  // already true.
  RunStartupDialog(loop_, StartupDialogState::kScanOnly, {}, scan_->context(), &hits, worker);
  EXPECT_TRUE(worker.finished());
  EXPECT_FALSE(Lines("\"text\":\"Quick System Scan: 100%s.exe\"").empty());
  // The bar stays full until the walk has ended.
  const auto bars = Lines("\"item\":1000");
  ASSERT_FALSE(bars.empty());
  // The last progress bar text must be the full range.
  EXPECT_NE(bars.back().find("\"text\":\"" + ui::ProgressText(ui::kProgressRange) + "\""),
            std::string::npos)
      << bars.back();
}

}  // namespace
}  // namespace kst::scan
