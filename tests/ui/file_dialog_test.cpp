// The save-as dialog: how a typed name becomes the chosen path, and the
// question before an existing file is chosen.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_prefix.h"
#include "ui/file_dialog.h"
#include "ui/scripted_view.h"

namespace kst::ui {
namespace {

// Each test starts with C:\Work holding old.exe and a Sub folder. Choose runs the save dialog over
// a ScriptedView whose script answers dialogs by kind, and returns the chosen path, or nullopt on
// cancel.
class SaveFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.Put("C:\\Work\\old.exe", "old");
    prefix_.Put("C:\\Work\\Sub\\keep.txt", "sub");
  }
  void TearDown() override { SetView(nullptr); }

  std::optional<std::string> Choose(const std::string& script) {
    // Each call replaces the previous view, so transcript() afterwards covers only the latest
    // Choose.
    view_ = std::make_unique<ScriptedView>(script, "");
    SetView(view_.get());
    SaveFileRequest request;
    request.caption = "Destination *.exe File";
    // Filter 0 is *.exe, so a name without an extension gets ".exe" added; with choice=1, *.*, the
    // name is kept exactly as typed.
    request.filter = "Kestrel exe File (*.exe)|*.exe|All Files (*.*)|*.*||";
    request.folder = "C:\\Work\\";
    request.file_name = "report.exe";
    request.default_extension = "exe";
    return GetSaveFileName(0, request);
  }

  testing::TempPrefix prefix_;
  std::unique_ptr<ScriptedView> view_;
};

TEST_F(SaveFileDialogTest, TypedNamesBecomeFullPaths) {
  // A name with its own extension keeps it, a path starting at a drive ignores the folder, and
  // ".." goes up from C:\Work. An empty script ends like Cancel.
  const struct {
    const char* script;
    std::optional<std::string> chosen;
  } cases[] = {
      {"dialog:SaveFile => IDOK", "C:\\Work\\report.exe"},
      {"dialog:SaveFile => IDOK edit=notes", "C:\\Work\\notes.exe"},
      {"dialog:SaveFile => IDOK edit=notes choice=1", "C:\\Work\\notes"},
      {"dialog:SaveFile => IDOK edit=notes.txt", "C:\\Work\\notes.txt"},
      {"dialog:SaveFile => IDOK edit=\"D:\\\\Out\\\\x.exe\"", "D:\\Out\\x.exe"},
      {"dialog:SaveFile => IDOK edit=..\\\\up.exe", "C:\\up.exe"},
      // A folder's name opens it; the next answer names the file in it.
      {"dialog:SaveFile => IDOK edit=Sub\ndialog:SaveFile => IDOK edit=in.exe",
       "C:\\Work\\Sub\\in.exe"},
      {"dialog:SaveFile => IDCANCEL", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Choose(c.script), c.chosen) << c.script;
}

TEST_F(SaveFileDialogTest, AnExistingFileIsChosenOnlyAfterYes) {
  // Answering No to the overwrite question reopens the dialog for another name.
  EXPECT_EQ(Choose("dialog:SaveFile => IDOK edit=old.exe\n"
                   "text:\"already exists\" => IDNO\n"
                   "dialog:SaveFile => IDOK edit=new.exe"),
            "C:\\Work\\new.exe");
  EXPECT_EQ(Choose("dialog:SaveFile => IDOK edit=old.exe\n"
                   "text:\"already exists\" => IDYES"),
            "C:\\Work\\old.exe");
  const std::vector<std::string> shown = view_->transcript();
  ASSERT_EQ(shown.size(), 2u);
  // The transcript escapes backslashes and newlines, hence the doubled backslashes and the literal
  // \n in the searched text.
  EXPECT_NE(shown[1].find("C:\\\\Work\\\\old.exe already exists.\\nDo you want to replace it?"),
            std::string::npos)
      << shown[1];
}

}  // namespace
}  // namespace kst::ui
