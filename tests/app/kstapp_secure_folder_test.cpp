// The program's own feature set driving the Secure Folder from the panel's
// switchboard on the virtual clock: setup from the page, the encryption pass
// of timer 107 on the worker, and the auto-logout of timer 101 measured by
// IdleHook's hooks from the input they see.
#include <gtest/gtest.h>

#include "app/features_kstapp.h"
#include "app/panel_messages.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/hooks.h"
#include "securefolder/secure_folder.h"
#include "securefolder/vxf_file.h"
#include "tests/app/kstapp_fixture.h"

namespace kst::app {
namespace {

using testing::ReadHostFile;

constexpr char kFolder[] = "C:\\Kestrel\\Secure Folder";

class KstAppSecureFolderTest : public testing::VirtualTimeAppTest {
 protected:
  void SetUp() override {
    VirtualTimeAppTest::SetUp();
    UseScript(
        "dialog:SecureFolderSetup => IDOK edit=alice1 edit=secret1 edit=secret1\n"
        "dialog:SecureFolderDriveSetup => IDOK choice=0\n");
    core::SetIntSetting(core::kSettingsSection, core::setting::kFirstTime, 1);
    prefix_->Put(std::string(testing::kInstallDir) + "\\vxlink.dll", "launcher");
    features_ = std::make_unique<KstAppFeatures>(app_);
    switchboard_ = std::make_unique<Switchboard>(app_, *features_, tray_, panel_);
    switchboard_->Open();
    loop_->RunUntilIdle();
  }
  void TearDown() override {
    switchboard_.reset();
    features_.reset();
    VirtualTimeAppTest::TearDown();
  }

  void Command(uint32_t command) {
    loop_->PostMessage(switchboard_->window(), ui::kWmCommand, command, 0);
    loop_->RunUntilIdle();
  }
  // Virtual time passes; a pass the timer started on the worker ends in real time.
  void Pass(int64_t ms) {
    for (int64_t done = 0; done < ms; done += 1000) {
      loop_->RunFor(1000);
      features_->secure_folder().worker().WaitIdle(10'000);
    }
  }
  bool Hidden() {
    return (platform::GetFileAttributes(kFolder) & platform::kAttrHidden) != 0;
  }

  std::unique_ptr<KstAppFeatures> features_;
  std::unique_ptr<Switchboard> switchboard_;
};

TEST_F(KstAppSecureFolderTest, TheIdleWatcherKeepsALoginWhileThereIsInputAndEndsItAfter) {
  ASSERT_TRUE(core::SetIntSetting(core::kSettingsSection, core::setting::kLogoutHide, 1));
  app_.login_record.idle_minutes = 2;
  Command(cmd::kPageSecureFolder);
  ASSERT_TRUE(app_.logged_in);
  ASSERT_TRUE(switchboard_->idle_watcher_started());
  EXPECT_FALSE(Hidden());

  // A dropped file is encrypted by the next pass of timer 107.
  prefix_->Put(std::string(kFolder) + "\\note.txt", "secret note");
  Pass(2000);
  EXPECT_TRUE(securefolder::IsVxfFile(std::string(kFolder) + "\\note.txt.vxf"));
  EXPECT_FALSE(prefix_->Exists(std::string(kFolder) + "\\note.txt"));

  // The mouse moves every 90 seconds: the login stays for ten minutes.
  for (int i = 0; i < 7; ++i) {
    Pass(90'000);
    ASSERT_TRUE(platform::SendMouse(platform::kWmMouseMove, {100 + i * 10, 200}));
  }
  EXPECT_TRUE(app_.logged_in);
  // A mouse that does not move is no input.
  ASSERT_TRUE(platform::SendMouse(platform::kWmMouseMove, platform::CursorPosition()));
  Pass(2 * 60'000 + 6000);
  EXPECT_FALSE(app_.logged_in);
  EXPECT_FALSE(features_->secure_folder().logged_in());
  EXPECT_TRUE(Hidden());
  EXPECT_FALSE(prefix_->Exists(securefolder::DesktopLauncherPath()));
  EXPECT_FALSE(switchboard_->idle_watcher_started());
}

TEST_F(KstAppSecureFolderTest, EndingTheProgramLogsOutAndLocksWhatIsStillPlain) {
  Command(cmd::kPageSecureFolder);
  ASSERT_TRUE(app_.logged_in);
  prefix_->Put(std::string(kFolder) + "\\last.txt", "written a moment ago");
  Command(cmd::kCancel);
  EXPECT_FALSE(app_.logged_in);
  EXPECT_TRUE(Hidden());
  EXPECT_TRUE(securefolder::IsVxfFile(std::string(kFolder) + "\\last.txt.vxf"));
  EXPECT_FALSE(prefix_->Exists(std::string(kFolder) + "\\last.txt"));
}

}  // namespace
}  // namespace kst::app
