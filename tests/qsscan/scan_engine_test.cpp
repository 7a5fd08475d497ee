/*
 * Drives the scan engine in-process: definitions are sealed into the container under a fake
 * program folder, files are written into a temporary prefix, and ScanOneFile, Reload and the
 * detection handlers run against them. Detection tests install a scripted view whose rules answer
 * each dialog and whose transcript records what was shown, while treated notices run on a virtual
 * clock so their timed close is checked without waiting. The language comes from an ini file the
 * tests write, read again at each use.
 */
#include "qsscan/scan_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "qsscan/definitions.h"
#include "qsscan/definitions_container.h"
#include "qsscan/signature.h"
#include "tests/qsscan/test_files.h"
#include "tests/support/temp_prefix.h"
#include "ui/scripted_view.h"
#include "ui/virtual_time_event_loop.h"

namespace kst::qsscan {
namespace {

using testing::EicarTestFile;
using testing::kEicarSignature;

constexpr char kProgramFolder[] = "C:\\Program Files\\Kestrel";

// Filler pairs that fill the leading positions the loader does not use, so the pairs a test passes
// come after them.
std::string Lead() {
  std::string text;
  for (size_t i = 0; i < kDroppedPairs; ++i) text += "00000000000000000000000000000000\nX\n";
  return text;
}

class ScanEngineTest : public ::testing::Test {
 protected:
  void InstallDefinitions(const std::string& pairs) {
    // Built once for all tests, since it never changes.
    static const std::string lead = Lead();
    prefix_.WriteHostFile(prefix_.Host(kProgramFolder) + "/kgdownload/qshn2.dat",
                          SealContainer(lead + pairs, {0x12, 0x34, 0x56, 0x78}));
  }
  // The content goes to the host file and the Windows path the engine is given is returned.
  std::string File(const std::string& name, const std::string& content) {
    prefix_.WriteHostFile(prefix_.Host("C:\\files") + "/" + name, content);
    return "C:\\files\\" + name;
  }
  void SetLanguage(int language) {
    // The folder may exist from an earlier call, so either creating it or finding it is enough.
    ASSERT_TRUE(platform::CreateDirectory(kProgramFolder) ||
                platform::GetFileAttributes(kProgramFolder) != platform::kInvalidFileAttributes);
    ASSERT_TRUE(platform::WriteProfileString(std::string(kProgramFolder) + "\\QSScan.ini", "KST",
                                             "Lanuage", std::to_string(language)));
  }
  std::unique_ptr<ScanEngine> Engine() {
    EngineOptions options;
    options.program_folder = kProgramFolder;
    options.notice_loop = [this]() -> std::unique_ptr<ui::EventLoop> {
      return std::make_unique<ui::VirtualTimeEventLoop>(&notice_clock_);
    };
    return std::make_unique<ScanEngine>(options);
  }

  kst::testing::TempPrefix prefix_;
  platform::FakeClock notice_clock_;
};

// The second pair has a signature but an empty name and ends in CRLF plus a blank line; a file
// matching it counts as clean. The buffer is filled with 'z' so any write on a clean result would
// show.
TEST_F(ScanEngineTest, ScanOneFileReportsListedFiles) {
  const std::string clean_sig = SignatureText(ContentSignature("harmless"));
  InstallDefinitions(std::string(kEicarSignature) + "\nEICAR-Test-File\n" + clean_sig + "\r\n\r\n");
  const std::string eicar = File("eicar.com", EicarTestFile());
  const std::string other = File("other.txt", "something else");
  const std::string unnamed = File("unnamed.txt", "harmless");
  auto engine = Engine();

  char name[128];
  std::memset(name, 'z', sizeof(name));
  EXPECT_EQ(engine->ScanOneFile(eicar.c_str(), name, 127), 1);
  EXPECT_STREQ(name, "EICAR-Test-File");

  struct Case {
    const char* what;
    std::string path;
  };
  // Each of these must return 0 and leave the buffer alone. "C:\files\" is 9 characters, so 251
  // more make 260, one past the limit; the next test's 250 make 259 and are scanned.
  const Case clean[] = {
      {"not listed", other},
      {"listed with an empty name", unnamed},
      {"missing", "C:\\files\\missing.com"},
      {"a folder", "C:\\files"},
      {"path of 260 characters", "C:\\files\\" + std::string(251, 'a')},
      {"not UTF-8", "C:\\files\\\xFF.com"},
  };
  for (const Case& c : clean) {
    std::memset(name, 'z', sizeof(name));
    EXPECT_EQ(engine->ScanOneFile(c.path.c_str(), name, 127), 0) << c.what;
    EXPECT_EQ(name[0], 'z') << c.what << ": buffer left as it was";
  }
  // A null path is answered with 0 too.
  EXPECT_EQ(engine->ScanOneFile(nullptr, name, 127), 0);
}

TEST_F(ScanEngineTest, LongPathsUpTo259CharactersAreTested) {
  const std::string path = "C:\\files\\" + std::string(250, 'a');
  ASSERT_EQ(path.size(), 259u);
  File(std::string(250, 'a'), EicarTestFile());
  InstallDefinitions(std::string(kEicarSignature) + "\nEICAR-Test-File\n");
  char name[128] = {};
  EXPECT_EQ(Engine()->ScanOneFile(path.c_str(), name, 127), 1);
}

// Size counts name bytes without the terminator: "W32." is 4 bytes and each É 2, so 6 holds
// "W32.É" but 5 cannot hold the É and stops at "W32."; 0 and negative sizes still get an empty
// string. The 16-byte buffer fits the whole 10-byte name at 127.
TEST_F(ScanEngineTest, NameIsCutToTheCallersSize) {
  InstallDefinitions(std::string(kEicarSignature) + "\nW32.Ééé\n");
  const std::string eicar = File("eicar.com", EicarTestFile());
  auto engine = Engine();
  struct Case {
    int size;
    const char* want;
  };
  // "É" is two bytes; a cut never splits it.
  const Case cases[] = {{127, "W32.Ééé"}, {6, "W32.É"}, {5, "W32."}, {0, ""}, {-1, ""}};
  for (const Case& c : cases) {
    char name[16];
    std::memset(name, 'z', sizeof(name));
    ASSERT_EQ(engine->ScanOneFile(eicar.c_str(), name, c.size), 1);
    EXPECT_STREQ(name, c.want) << c.size;
  }
}

// Definitions are read on the first scan and kept until Reload, even when the file changes
// underneath.
TEST_F(ScanEngineTest, LoadsOnceUntilReloaded) {
  const std::string eicar = File("eicar.com", EicarTestFile());
  auto engine = Engine();
  char name[128] = {};
  EXPECT_EQ(engine->ScanOneFile(eicar.c_str(), name, 127), 0);  // nothing installed yet

  InstallDefinitions(std::string(kEicarSignature) + "\nEICAR-Test-File\n");
  EXPECT_EQ(engine->ScanOneFile(eicar.c_str(), name, 127), 0);  // still the first load
  engine->Reload();
  EXPECT_EQ(engine->ScanOneFile(eicar.c_str(), name, 127), 1);

  // A damaged file leaves no definitions at all.
  const std::string path = prefix_.Host(kProgramFolder) + "/kgdownload/qshn2.dat";
  std::string image = kst::testing::ReadHostFile(path);
  // Any change to the sealed image makes the next Reload drop all definitions rather than keep the
  // previous ones.
  image.back() = static_cast<char>(image.back() + 1);
  prefix_.WriteHostFile(path, image);
  engine->Reload();
  EXPECT_EQ(engine->definition_count(), 0u);
  EXPECT_EQ(engine->ScanOneFile(eicar.c_str(), name, 127), 0);
}

// Scans running while the definitions are reloaded use the old ones until
// the new ones are in place: a listed file is never missed meanwhile.
TEST_F(ScanEngineTest, ScansDuringAReloadStillFind) {
  InstallDefinitions(std::string(kEicarSignature) + "\nEICAR-Test-File\n");
  const std::string eicar = File("eicar.com", EicarTestFile());
  auto engine = Engine();
  // Loaded before the scanner starts, so its first scan already has definitions.
  engine->EnsureLoaded();
  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::atomic<int> scans{0};
  std::thread scanner([&] {
    char name[128];
    // The scanner runs until the reloads are done and at least once, so the check is never
    // vacuous.
    while (!done || scans == 0) {
      if (engine->ScanOneFile(eicar.c_str(), name, 127) != 1) ++misses;
      ++scans;
    }
  });
  for (int i = 0; i < 20; ++i) engine->Reload();
  done = true;
  scanner.join();
  EXPECT_EQ(misses, 0) << "of " << scans << " scans";
}

// With no ini file the language is 0; the value is not cached, so writing the ini changes the next
// answer.
TEST_F(ScanEngineTest, LanguageFromTheIni) {
  auto engine = Engine();
  EXPECT_EQ(engine->Language(), 0);
  SetLanguage(2);
  EXPECT_EQ(engine->Language(), 2);  // read at every use
}

class DetectionTest : public ScanEngineTest {
 protected:
  // Each test starts with an empty script, so any dialog it does not script is closed.
  void SetUp() override { Script(""); }
  void TearDown() override { ui::SetView(nullptr); }
  void Script(std::string_view text) {
    view_ = std::make_unique<ui::ScriptedView>(text, "");
    // A parse error here means the test's own script is malformed.
    ASSERT_TRUE(view_->errors().empty());
    ui::SetView(view_.get());
  }
  std::vector<std::string> Transcript() const { return view_->transcript(); }
  std::u16string Infected(const std::string& name) {
    const std::string path = File(name, EicarTestFile());
    // Widened character by character, which holds for these ASCII paths.
    return std::u16string(path.begin(), path.end());
  }
  bool Exists(const std::u16string& path) {
    return platform::GetFileAttributes(std::string(path.begin(), path.end())) !=
           platform::kInvalidFileAttributes;
  }
  size_t DialogsShown() {
    size_t n = 0;
    for (const std::string& line : Transcript()) {
      n += line.find("\"event\":\"dialog\"") != std::string::npos;
    }
    return n;
  }

  std::unique_ptr<ui::ScriptedView> view_;
};

// 1102 skips and 1101 cleans; the third detection finds no rule left, its dialog is closed, and
// that counts as a skip. The box was never ticked, so each detection asked anew.
TEST_F(DetectionTest, EachDetectionAsksUntilAChoiceIsApplied) {
  Script("dialog:145 => 1102\ndialog:145 => 1101\n");
  auto engine = Engine();
  const auto a = Infected("a.com");
  const auto b = Infected("b.com");
  EXPECT_FALSE(engine->HandleDetection("EICAR-Test-File", a));  // Skip, unticked
  EXPECT_TRUE(Exists(a));
  EXPECT_TRUE(engine->HandleDetection("EICAR-Test-File", b));  // Clean, unticked
  EXPECT_FALSE(Exists(b));
  EXPECT_FALSE(engine->HandleDetection("EICAR-Test-File", a));  // no rule left: closed
  EXPECT_TRUE(Exists(a));
  EXPECT_EQ(DialogsShown(), 3u);
  EXPECT_FALSE(engine->choice_decided());
}

// A skip with the box ticked is applied to later detections with no further dialog.
TEST_F(DetectionTest, ApplyToAllAfterSkip) {
  Script("dialog:145 => 1102 check=1\n");
  auto engine = Engine();
  const auto a = Infected("a.com");
  const auto b = Infected("b.com");
  EXPECT_FALSE(engine->HandleDetection("EICAR-Test-File", a));
  EXPECT_FALSE(engine->HandleDetection("EICAR-Test-File", b));
  EXPECT_TRUE(Exists(a));
  EXPECT_TRUE(Exists(b));
  EXPECT_EQ(DialogsShown(), 1u);
}

// After Clean with the box ticked, each file is still removed, the callback runs once per file,
// and each treatment opens its own English notice 1001 though only one dialog was shown.
TEST_F(DetectionTest, ApplyToAllAfterCleanStillShowsTheNotice) {
  Script("dialog:145 => 1101 check=1\n");
  auto engine = Engine();
  const auto a = Infected("a.com");
  const auto b = Infected("b.com");
  int driver_told = 0;
  EXPECT_TRUE(engine->HandleInfectedFile("EICAR-Test-File", a, [&] { ++driver_told; }));
  EXPECT_TRUE(engine->HandleInfectedFile("EICAR-Test-File", b, [&] { ++driver_told; }));
  engine->WaitForNotices();
  EXPECT_FALSE(Exists(a));
  EXPECT_FALSE(Exists(b));
  EXPECT_EQ(DialogsShown(), 1u);
  EXPECT_EQ(driver_told, 2);
  // Each treatment leaves its trace for a developer watching the debug output.
  EXPECT_EQ(kst::testing::ReadHostFile(platform::DebugOutputPath()), "Clean Hacker: Clean Hacker: ");
  size_t notices = 0;
  for (const std::string& line : Transcript()) {
    notices += line.find("\"event\":\"open\"") != std::string::npos &&
               line.find("\"dialog\":\"1001\"") != std::string::npos;
  }
  EXPECT_EQ(notices, 2u);
}

TEST_F(DetectionTest, ATickedBoxIsIgnoredWhenTheDialogIsClosed) {
  // The first dialog is closed with the box ticked: that is a plain skip.
  Script("dialog:145 => IDCANCEL check=1\ndialog:145 => 1100\n");
  auto engine = Engine();
  const auto a = Infected("a.com");
  EXPECT_FALSE(engine->HandleDetection("EICAR-Test-File", a));
  // No choice is kept, so the next detection asks again and is answered 1100, the Auto-Treat
  // choice.
  EXPECT_FALSE(engine->choice_decided());
  EXPECT_TRUE(engine->HandleDetection("EICAR-Test-File", a));  // Auto-Treat
  EXPECT_FALSE(Exists(a));
}

// Languages 1 and 2 pick their own dialog and notice resources; 3 gets the same ones as 0.
TEST_F(DetectionTest, DialogLanguage) {
  struct Case {
    int language;
    const char* dialog;
    const char* caption;
    const char* notice;
  };
  const Case cases[] = {
      {0, "145", "Kestrel - Detected Hacker", "1001"},
      {1, "144", "Kestrel - 侦测到黑客", "1002"},
      {2, "1003", "Kestrel - 偵測到黑客", "1004"},
      {3, "145", "Kestrel - Detected Hacker", "1001"},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    Script("");  // every dialog closed
    auto engine = Engine();
    engine->HandleDetection("EICAR-Test-File", Infected("a.com"));
    engine->ShowTreatedNotice("EICAR-Test-File", "C:\\files\\a.com");
    engine->WaitForNotices();
    const std::vector<std::string> lines = Transcript();
    // The first transcript line is the detection dialog, the second the notice's opening.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[0].find(std::string("\"dialog\":\"") + c.dialog + "\""), std::string::npos)
        << c.language << ": " << lines[0];
    EXPECT_NE(lines[0].find(std::string("\"caption\":\"") + c.caption + "\""), std::string::npos)
        << c.language << ": " << lines[0];
    EXPECT_NE(lines[1].find(std::string("\"dialog\":\"") + c.notice + "\""), std::string::npos)
        << c.language << ": " << lines[1];
  }
}

// The virtual clock moves by exactly 6000 ms between open and close, and only those two events are
// recorded.
TEST_F(DetectionTest, TreatedNoticeClosesItselfAfterSixSeconds) {
  auto engine = Engine();
  const int64_t opened = notice_clock_.NowMs();
  engine->ShowTreatedNotice("EICAR-Test-File", "C:\\files\\a.com");
  engine->WaitForNotices();
  EXPECT_EQ(notice_clock_.NowMs() - opened, 6000);
  const std::vector<std::string> lines = Transcript();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"event\":\"open\""), std::string::npos);
  EXPECT_NE(lines[0].find("The following virus has been successfully cleaned."), std::string::npos);
  // The transcript is JSON, so each backslash of the path appears doubled.
  EXPECT_NE(lines[0].find("C:\\\\files\\\\a.com"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"event\":\"close\""), std::string::npos);
}

// No resource module is used until KstApp.dll exists beside the program; once it does, the dialog
// is looked up in it and a rule naming that module answers it.
TEST_F(DetectionTest, ResourceLibraryBesideTheProgram) {
  EXPECT_EQ(Engine()->resource_module(), "");
  prefix_.WriteHostFile(prefix_.Host(kProgramFolder) + "/KstApp.dll", "library");
  Script("dialog:KstApp.dll:145 => 1102\n");
  auto engine = Engine();
  EXPECT_EQ(engine->resource_module(), "KstApp.dll");
  engine->HandleDetection("EICAR-Test-File", Infected("a.com"));
  ASSERT_FALSE(Transcript().empty());
  EXPECT_NE(Transcript()[0].find("\"answer\":1102"), std::string::npos) << Transcript()[0];
}

}  // namespace
}  // namespace kst::qsscan
