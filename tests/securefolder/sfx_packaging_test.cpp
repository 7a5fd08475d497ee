// "Encrypt As *.exe" from the request to the report: the dialogs on the
// loop thread, the packaging as job 2 of a real background worker, and the
// refusals that must leave nothing behind.
#include "securefolder/sfx_packaging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/paths.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "securefolder/background_worker.h"
#include "securefolder/sfx_dialogs.h"
#include "securefolder/sfx_format.h"
#include "securefolder/sfx_pack.h"
#include "tests/core/installed_app_fixture.h"
#include "tests/support/scripted_answers.h"
#include "ui/plain_event_loop.h"
#include "ui/private_messages.h"
#include "ui/scripted_view.h"
#include "ui/view.h"

namespace kst::securefolder {
namespace {

namespace fs = std::filesystem;
using testing::kInstallDir;

// This password is long enough and is entered for every accepted request, so the checks can
// restore the scrambled tail with it.
constexpr char kPassword[] = "correct horse 7";
// This timer posts quit with code 1, which RunJob reports as a job that never ended.
constexpr uint32_t kGuardTimer = 1;

class SfxPackagingTest : public testing::InstalledAppTest {
 protected:
  void SetUp() override {
    // A drive with room for less than one source.
    platform::ExtraDrive tiny;
    ASSERT_TRUE(platform::ParseExtraDrive("D:fixed,size=4", &tiny, nullptr));
    // The drive is added to machine_ before the base SetUp runs.
    machine_.drives.push_back(tiny);
    InstalledAppTest::SetUp();
    // The packaging copies this extractor to the start of each executable; tests check the output
    // begins with these bytes.
    prefix_->Put(std::string(kInstallDir) + "\\kgcab.exe", "#!extractor#");
    prefix_->Put("C:\\Docs\\report.doc", "numbers");
    prefix_->Put("C:\\Docs\\Photos\\beach.jpg", "sand");
    temp_ = prefix_->Host(platform::GetTempPath());
    fs::create_directories(temp_);
    // loop_ becomes the event loop before the window and the worker that post to it exist.
    ui::SetEventLoop(&loop_);
    main_ = loop_.CreateWindow([this](ui::WindowHandle window, uint32_t message, ui::WParam wparam,
                                      ui::LParam) -> ui::LResult {
      // When the worker hands over the packaging job, its dialog part runs here on the loop thread
      // through HandOver.
      if (message == ui::kMsgJobHandOver && wparam == kJobPackage) packaging_.HandOver(window);
      // Nothing here waits on the clock: this only ends a test that went wrong.
      if (message == ui::kWmTimer && wparam == kGuardTimer) loop_.PostQuitMessage(1);
      return 0;
    });
    worker_.SetJob(kJobPackage, [this](JobParameters& block) {
      // The packaging runs on the worker thread, then quits the loop with 0, which RunJob waits
      // for.
      packaging_.Run(block);
      loop_.PostQuitMessage(0);
    });
    // Start comes after SetJob; the busy test shows a later SetJob would race the worker.
    worker_.Start(main_);
  }
  void TearDown() override {
    // The worker stops first, so no job can post to the loop after it is unset.
    worker_.Stop();
    ui::SetEventLoop(nullptr);
    answers_.Stop();
    InstalledAppTest::TearDown();
  }

  void Answer(const std::string& script) { answers_.Answer(script); }
  std::string Transcript() const { return answers_.Transcript(); }
  // Pumps until the packaging job has reported.
  void RunJob() {
    // If the job never quits the loop, the 120-second timer quits with 1. The expectation then
    // fails with the transcript instead of hanging.
    loop_.SetTimer(main_, kGuardTimer, 120'000);
    EXPECT_EQ(loop_.Run(), 0) << "the job never ended\n" << Transcript();
    loop_.KillTimer(main_, kGuardTimer);
    // The worker clears the code just after the job has returned.
    EXPECT_TRUE(worker_.WaitIdle(120'000));
  }
  // Whether the packaging left anything in the temporary folder (beside
  // the log, which lives there too).
  bool NothingLeft() const {
    for (const auto& entry : fs::directory_iterator(temp_)) {
      // Any entry other than the log means something was left behind.
      if (entry.path().filename() != "kst_log") return false;
    }
    return true;
  }

  ui::PlainEventLoop loop_;
  testing::ScriptedAnswers answers_;
  BackgroundWorker worker_;
  // packaging_ is declared after worker_, so it is built with a worker that already exists; the
  // lambda supplies the Secure Folder path.
  SfxPackaging packaging_{worker_, [] { return std::string("C:\\Kestrel\\Secure Folder"); }};
  ui::WindowHandle main_ = 0;
  std::string temp_;
};

TEST_F(SfxPackagingTest, AskedForEverythingItPacksAndReports) {
  // Answers are used in order. "five5" is too short, the second pair differs, and the third is
  // accepted with a description ending in a line break. "always" lets the "Warning!" line answer
  // both refusals.
  Answer(
      "dialog:SaveFile => IDOK edit=\"C:\\\\Out\\\\packed.exe\"\n"
      "dialog:SelfExtract => IDOK edit=note edit=five5 edit=five5\n"
      "dialog:SelfExtract => IDOK edit=note edit=\"correct horse 7\" edit=\"correct horse\"\n"
      "dialog:SelfExtract => IDOK edit=\"note\\n\" edit=\"correct horse 7\" "
      "edit=\"correct horse 7\"\n"
      "caption:\"Warning!\" => IDOK always\n"
      "caption:\"OK!\" => IDOK\n");
  // An empty destination and no password make the packaging ask for both through its dialogs.
  packaging_.EncryptAsExe(main_, {"C:\\Docs\\report.doc", "C:\\Docs\\Photos"}, "", std::nullopt,
                          "");
  RunJob();
  const std::string transcript = Transcript();
  // The save dialog opens in the first source's folder.
  EXPECT_NE(transcript.find("Save in:\\nC:\\\\Docs\\\\"), std::string::npos) << transcript;
  // The transcript escapes backslashes and quotes, so paths appear with doubled backslashes.
  EXPECT_NE(transcript.find("For security, Password must be longer than 6 characters."),
            std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("Both passwords must be equal!"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("Handing data ..."), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("\"close\",\"dialog\":\"SfxProgress\""), std::string::npos)
      << transcript;
  EXPECT_NE(transcript.find("C:\\\\Out\\\\packed.exe\\n\\n The required file is successfully "
                            "created!"),
            std::string::npos)
      << transcript;
  const std::string exe = prefix_->Get("C:\\Out\\packed.exe");
  EXPECT_TRUE(exe.starts_with("#!extractor#"));
  // The table, and with it the file, ends in the marker.
  EXPECT_TRUE(exe.ends_with("!QXRN_SFX!"));
  EXPECT_NE(exe.find(EncodeSfxHeader(kPassword, "note")), std::string::npos)
      << "trailing line breaks leave the description";
  EXPECT_TRUE(NothingLeft());
  // No job stays pending after the report.
  EXPECT_FALSE(worker_.pending());
}

TEST_F(SfxPackagingTest, TheToolsWindowsButtonPacksWhatWasDroppedOntoIt) {
  Answer(
      "dialog:SaveFile => IDOK edit=\"C:\\\\Out\\\\list.exe\"\n"
      "dialog:SelfExtract => IDOK edit=x edit=\"correct horse 7\" edit=\"correct horse 7\"\n"
      "caption:\"OK!\" => IDOK\n");
  std::unique_ptr<clean::DropListWindow> list = MakeSfxListWindow(
      [this](const std::vector<std::string>& paths, ui::WindowHandle) {
        // The list window's callback passes the dropped paths straight on; Press triggers it.
        packaging_.EncryptAsExe(main_, paths, "", std::nullopt, "");
      });
  // A non-zero handle means the window opened.
  ASSERT_NE(list->Open(loop_), 0u);
  list->DropFiles({"C:\\Docs\\report.doc", "C:\\Docs\\Photos"});
  list->Press();
  RunJob();
  const std::string exe = prefix_->Get("C:\\Out\\list.exe");
  std::vector<SfxPiece> pieces;
  ASSERT_EQ(ReadSfxTable(
                [&exe](uint64_t at, void* buffer, size_t size) {
                  if (at + size > exe.size()) return false;
                  std::memcpy(buffer, exe.data() + at, size);
                  return true;
                },
                exe.size(), &pieces),
            SfxTableStatus::kOk)
      << Transcript();
  // Two pieces are expected: the header, then the archive.
  ASSERT_EQ(pieces.size(), 2u);
  // The archive's directory, readable once its tail is restored, names both
  // dropped items.
  std::string archive = exe.substr(pieces[1].offset, pieces[1].length);
  const uint64_t tail = ScrambledTailLength(archive.size());
  // The tail is restored with kPassword, the password the script entered.
  ScrambleTailBytes(kPassword, archive.data() + archive.size() - tail, tail);
  EXPECT_NE(archive.find("report.doc"), std::string::npos);
  // The photo appears under its folder's name, so the folder went in with its content.
  EXPECT_NE(archive.find("Photos/beach.jpg"), std::string::npos);
  list->Close(0);
}

TEST_F(SfxPackagingTest, RefusalsBeforeTheJobLeaveNothing) {
  struct Case {
    const char* what;
    const char* script;
    std::string destination;
    const char* says;  // nullptr: nothing is said
  };
  // No case calls RunJob, so each refusal happens inside EncryptAsExe before any job is posted.
  // With an empty destination the save dialog is asked; with a destination given, only the
  // password dialog is.
  const Case cases[] = {
      {"save dialog cancelled", "dialog:SaveFile => IDCANCEL\n", "", nullptr},
      {"password dialog cancelled", "dialog:SelfExtract => IDCANCEL\n", "C:\\Out\\a.exe", nullptr},
      {"a folder as destination",
       "dialog:SelfExtract => IDOK edit=x edit=\"correct horse 7\" edit=\"correct horse 7\"\n"
       "caption:\"Warning!\" => IDOK\n",
       "C:\\Docs\\", "The path of the file is incorrect!"},
      {"a drive that does not exist",
       "dialog:SelfExtract => IDOK edit=x edit=\"correct horse 7\" edit=\"correct horse 7\"\n"
       "caption:\"Warning!\" => IDOK\n",
       "Q:\\a.exe", "The path of the file is incorrect!"},
      {"a destination drive without room",
       "dialog:SelfExtract => IDOK edit=x edit=\"correct horse 7\" edit=\"correct horse 7\"\n"
       "caption:\"Warning!\" => IDOK\n",
       "D:\\a.exe", "Drive [D:\\\\] does not have enough space for this action!"},
  };
  for (const Case& c : cases) {
    Answer(c.script);
    packaging_.EncryptAsExe(main_, {"C:\\Docs\\report.doc"}, c.destination, std::nullopt, "");
    if (c.says != nullptr) {
      EXPECT_NE(Transcript().find(c.says), std::string::npos) << c.what << "\n" << Transcript();
    }
    // "unanswered" would mean a dialog appeared that the script had no answer for.
    EXPECT_EQ(Transcript().find("unanswered"), std::string::npos) << c.what << Transcript();
    EXPECT_TRUE(NothingLeft()) << c.what;
    EXPECT_FALSE(worker_.pending()) << c.what;
    // C:\Out must not even be created as a folder.
    EXPECT_FALSE(prefix_->Exists("C:\\Out")) << c.what;
    EXPECT_FALSE(prefix_->Exists("D:\\a.exe")) << c.what;
  }
}

TEST_F(SfxPackagingTest, WhileAPassRunsPackagingIsRefusedAsBusy) {
  std::atomic<bool> release{false};
  // The pass job blocks until the test sets release, so the worker stays busy throughout the
  // checks.
  worker_.SetJob(kJobEncryptionPass, [&](JobParameters&) {
    while (!release) std::this_thread::yield();
  });
  // SetJob after Start would race the worker's lookup; restart it.
  worker_.Stop();
  worker_.Start(main_);
  // The pass is posted before the packaging request arrives.
  ASSERT_TRUE(worker_.Post(kJobEncryptionPass));
  Answer("caption:\"Warning!\" => IDOK\n");
  // Destination and password are both given, so no dialog comes before the busy check; only the
  // warning is scripted.
  packaging_.EncryptAsExe(main_, {"C:\\Docs\\report.doc"}, "C:\\Out\\a.exe", kPassword, "");
  EXPECT_NE(Transcript().find("The VX system is busy now! This operation cannot be done!"),
            std::string::npos)
      << Transcript();
  EXPECT_TRUE(NothingLeft());
  release = true;
  // Release happens only after the checks, and WaitIdle lets TearDown then stop an idle worker.
  EXPECT_TRUE(worker_.WaitIdle(120'000));
  // Nothing is packed even after the pass ends, so the refusal queued no job.
  EXPECT_FALSE(prefix_->Exists("C:\\Out\\a.exe"));
}

TEST_F(SfxPackagingTest, AMissingExtractorIsReportedAndLogged) {
  // With the extractor gone, the job fails and reports in a box captioned "Encrypt As *.exe".
  platform::DeleteFile(std::string(kInstallDir) + "\\kgcab.exe");
  Answer("caption:\"Encrypt As *.exe\" => IDOK\n");
  packaging_.EncryptAsExe(main_, {"C:\\Docs\\report.doc"}, "C:\\Out\\a.exe", kPassword, "");
  RunJob();
  EXPECT_NE(Transcript().find("create C:\\\\Out\\\\a.exe fails"), std::string::npos)
      << Transcript();
  // Neither the executable nor any temporary file remains.
  EXPECT_FALSE(prefix_->Exists("C:\\Out\\a.exe"));
  EXPECT_TRUE(NothingLeft());
}

}  // namespace
}  // namespace kst::securefolder
