/*
 * Tests ViewFromEnvironment, which chooses the view from KESTREL_UI, KESTREL_UI_SCRIPT and
 * KESTREL_UI_TRANSCRIPT. scripted, or a script alone, gives a ScriptedView reading that script and
 * writing that transcript. No choice, console or an unknown value gives a ConsoleView. Every case
 * runs in a folder of its own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/console_view.h"
#include "ui/message_box.h"
#include "ui/scripted_view.h"
#include "ui/view.h"

namespace kst::ui {
namespace {

// Sets the three variables for one case and clears them afterwards.
class ViewSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CTest runs the cases of this suite as parallel processes: one folder each.
    dir_ = ::testing::TempDir() + "/view-selection-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
           std::to_string(getpid());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    for (const char* name : {"KESTREL_UI", "KESTREL_UI_SCRIPT", "KESTREL_UI_TRANSCRIPT"}) {
      unsetenv(name);
    }
    std::filesystem::remove_all(dir_);
  }
  // Overwrite flag 1 replaces a value an earlier Set in the same case left.
  void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
  std::string WriteScript(const std::string& text) {
    const std::string path = dir_ + "/answers.txt";
    // The temporary stream is closed at the end of the statement, so the script is complete before
    // its path is used.
    std::ofstream(path) << text;
    return path;
  }

  std::string dir_;
};

TEST_F(ViewSelectionTest, ScriptedViewAnswersFromTheScriptAndWritesTheTranscript) {
  const std::string transcript = dir_ + "/t.jsonl";
  Set("KESTREL_UI", "scripted");
  Set("KESTREL_UI_SCRIPT", WriteScript("caption:Question => IDYES\n"));
  Set("KESTREL_UI_TRANSCRIPT", transcript);
  auto view = ViewFromEnvironment();
  ASSERT_NE(dynamic_cast<ScriptedView*>(view.get()), nullptr);
  EXPECT_EQ(view->ShowDialog(0, MessageBoxRequest("Sure?", "Question", MB_YESNO)).button, IDYES);
  std::ifstream in(transcript);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  // 6 is IDYES, the answer the caption rule gave.
  EXPECT_NE(line.find("\"answer\":6"), std::string::npos) << line;
}

TEST_F(ViewSelectionTest, AScriptAloneChoosesTheScriptedView) {
  Set("KESTREL_UI_SCRIPT", WriteScript("* => IDOK\n"));
  EXPECT_NE(dynamic_cast<ScriptedView*>(ViewFromEnvironment().get()), nullptr);
}

TEST_F(ViewSelectionTest, AFaultyScriptGivesEveryDialogItsCancelAnswer) {
  Set("KESTREL_UI", "scripted");
  Set("KESTREL_UI_SCRIPT", WriteScript("caption:Question => IDYES\nnot a rule\n"));
  // A faulty line costs the whole script: the valid first rule would match, yet the box gets its
  // cancel answer.
  auto view = ViewFromEnvironment();
  const DialogResult result = view->ShowDialog(0, MessageBoxRequest("Sure?", "Question", MB_YESNO));
  EXPECT_EQ(result.button, IDNO);
  EXPECT_TRUE(result.unanswered);
}

TEST_F(ViewSelectionTest, ConsoleIsTheDefaultAndTheFallback) {
  EXPECT_NE(dynamic_cast<ConsoleView*>(ViewFromEnvironment().get()), nullptr);
  Set("KESTREL_UI", "console");
  EXPECT_NE(dynamic_cast<ConsoleView*>(ViewFromEnvironment().get()), nullptr);
  // An unknown name falls back to the console rather than failing.
  Set("KESTREL_UI", "hologram");
  EXPECT_NE(dynamic_cast<ConsoleView*>(ViewFromEnvironment().get()), nullptr);
}

}  // namespace
}  // namespace kst::ui
