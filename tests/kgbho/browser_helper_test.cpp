// DarAvOD in a browser window: its site and events, and what each navigation
// ends in with the main program answering on the same clock.
#include <gtest/gtest.h>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "kgbho/browser_helper.h"
#include "platform/registry.h"
#include "platform/sound.h"
#include "scan/web_answer.h"
#include "tests/clean/answering_view.h"
#include "tests/kgbho/main_program_clock.h"
#include "tests/scan/database_fixtures.h"
#include "tools/iexplore/browser_host.h"

namespace kst::kgbho {
namespace {

using namespace platform;
using testing::MainProgramClock;
namespace setting = core::setting;

// Each test registers BrowserHelper and adds its class id under the browser helper objects key, so
// a BrowserWindow can load it. The web database lists bad.example, and clock_ is built with a
// callback that answers web questions from database_.
class BrowserHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix_.WriteHostFile(prefix_.Host("C:\\kgwseed.dat"),
                          scan::testing::WebImage("http://bad.example;" + scan::testing::Int(1) +
                                                  ";\n"));
    database_.LoadFrom("C:\\kgwseed.dat");
    // Checking is on by default, and the navigation cases set it per case.
    core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, setting::kIwdlState, 1);
    platform::SetClock(&clock_);
    // cookie_ holds the registration handle that RevokeClassObject releases in TearDown.
    ASSERT_EQ(RegisterClass<BrowserHelper>(kClsidBrowserHelper, &cookie_), kSOk);
    RegKey key;
    // Adding this key is what makes LoadHelpers in the navigation test find exactly one helper.
    ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kLocalMachine),
                           std::string(kBrowserHelperObjectsKey) + "\\" +
                               GuidToString(kClsidBrowserHelper),
                           kKeyAllAccess, &key),
              0u);
  }
  void TearDown() override {
    RevokeClassObject(cookie_);
    platform::SetClock(nullptr);
  }
  // Returns true once the helper has written either a web address or a web answer under the user's
  // settings key.
  bool Asked() {
    return !core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, setting::kWebAddressForDll)
                .empty() ||
           !core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, setting::kWebAnswerForDll)
                .empty();
  }

  ::kst::testing::TempPrefix prefix_;
  scan::WebDatabase database_;
  MainProgramClock clock_{[this] { scan::AnswerWebQuestion(database_); }};
  uint32_t cookie_ = 0;
};

TEST_F(BrowserHelperTest, ConnectsToItsSiteUntilTheQuitEvent) {
  auto helper = MakeCom<BrowserHelper>();
  // Setting a null site before any site was set fails.
  EXPECT_EQ(helper->SetSite(nullptr), kEFail);
  auto window = MakeCom<iexplore::BrowserWindow>();
  ASSERT_EQ(helper->SetSite(static_cast<IWebBrowser2*>(window.get())), kSOk);
  // Setting a browser site connects the helper to the window's events exactly once.
  EXPECT_EQ(window->connections(), 1u);
  ComPtr<IWebBrowser2> site;
  EXPECT_EQ(helper->GetSite(IWebBrowser2::kIid, site.PutVoid()), kSOk);
  // Quit with null parameters is rejected. With an empty DispParams it succeeds and disconnects
  // the helper.
  EXPECT_EQ(helper->Invoke(kDispidQuit, IUnknown::kIid, 0, kDispatchMethod, nullptr, nullptr,
                           nullptr, nullptr),
            kEInvalidArg);
  DispParams none;
  EXPECT_EQ(helper->Invoke(kDispidQuit, IUnknown::kIid, 0, kDispatchMethod, &none, nullptr,
                           nullptr, nullptr),
            kSOk);
  EXPECT_EQ(window->connections(), 0u);
  // The window going away takes the site back; the helper lets go of it.
  EXPECT_EQ(helper->SetSite(nullptr), kEFail);
  EXPECT_EQ(helper->GetSite(IWebBrowser2::kIid, site.PutVoid()), kEFail);
}

TEST_F(BrowserHelperTest, ListedSitesAreWarnedAboutAndCancelledUnlessTheUserGoesOn) {
  struct Case {
    const char* name;
    const char* url;
    bool checking;
    int button;
    int radio;
    bool opened;
    size_t dialogs;
  };
  const Case cases[] = {
      {"protect (the default)", "http://bad.example/", true, ui::IDOK, -1, false, 1},
      {"take the risk", "http://www.bad.example/", true, ui::IDOK, 1, true, 1},
      {"cancel despite the risk chosen", "http://bad.example/", true, ui::IDCANCEL, 1, false, 1},
      {"unlisted", "http://good.example/", true, ui::IDOK, -1, true, 0},
      {"checking off", "http://bad.example/", false, ui::IDOK, -1, true, 0},
  };
  for (const Case& c : cases) {
    core::WriteRegDword(RegRoot::kCurrentUser, core::kSettingsKey, setting::kIwdlState,
                       c.checking ? 1 : 0);
    ::kst::testing::AnsweringView view;
    view.Then(c.button, c.radio);
    auto window = MakeCom<iexplore::BrowserWindow>();
    ASSERT_EQ(window->LoadHelpers(), 1);
    EXPECT_EQ(window->Navigate(c.url), c.opened) << c.name;
    // A navigation that did not open leaves the location empty.
    EXPECT_EQ(window->location(), c.opened ? c.url : "") << c.name;
    ASSERT_EQ(view.shown.size(), c.dialogs) << c.name;
    if (c.dialogs) {
      EXPECT_EQ(view.shown[0].dialog, "102");
    }
    // Each round closes its window, so the next case starts with a new window and helper.
    window->Close();
  }
  // One beep is recorded for each dialog shown, three in all.
  EXPECT_EQ(::kst::testing::ReadHostFile(SoundRecordPath()),
            "MessageBeep 0x00000020\nMessageBeep 0x00000020\nMessageBeep 0x00000020\n");
}

TEST_F(BrowserHelperTest, EventsWithoutAnAddressGoThroughUnasked) {
  auto helper = MakeCom<BrowserHelper>();
  std::string address;
  Bstr url = SysAllocString(u"http://bad.example/");
  int16_t cancel = kVariantFalse;
  // Only args[0], the cancel flag, and args[5], the address, are filled in.
  Variant args[kBeforeNavigate2Args];
  args[0].vt = kVtByRef | kVtBool;
  args[0].bool_ref = &cancel;
  args[5].vt = kVtBstr;  // by value: not the form the browser uses
  args[5].bstr = url;
  DispParams plain{args, nullptr, kBeforeNavigate2Args, 0};
  // NavigationAddress refuses an address passed by value.
  EXPECT_FALSE(NavigationAddress(plain, &address));
  EXPECT_EQ(helper->Invoke(kDispidBeforeNavigate2, IUnknown::kIid, 0, kDispatchMethod, &plain,
                           nullptr, nullptr, nullptr),
            kSOk);
  // Four arguments starting at args + 3 are too few, so no address is found here either.
  DispParams four{args + 3, nullptr, 4, 0};
  EXPECT_FALSE(NavigationAddress(four, &address));
  helper->Invoke(kDispidBeforeNavigate2, IUnknown::kIid, 0, kDispatchMethod, &four, nullptr,
                 nullptr, nullptr);
  // Neither event set cancel, asked the main program anything or slept on the clock.
  EXPECT_EQ(cancel, kVariantFalse);
  EXPECT_FALSE(Asked());
  EXPECT_EQ(clock_.slept(), 0);
  SysFreeString(url);
}

}  // namespace
}  // namespace kst::kgbho
