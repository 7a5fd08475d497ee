// The skinned panel of an installed suite: the skin archive and layout file
// of the build in the installation folder of a fresh prefix, the panel made
// from them, and a window standing for the switchboard that records the
// commands it is sent.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/paths.h"
#include "tests/core/installed_app_fixture.h"
#include "tests/ui_qt/qt_fixture.h"
#include "ui/qt/panel/panel_window.h"
#include "ui/qt/qt_event_loop.h"
#include "ui/qt/qt_view.h"
#include "ui/qt/skin_pictures.h"
#include "ui/skin_archive.h"

namespace kst::testing {

class PanelTest : public InstalledAppTest {
 protected:
  void SetUp() override {
    InstalledAppTest::SetUp();
    TestApplication();
    ui::SetEventLoop(&loop_);
    ui::SetView(&view_);
    switchboard_ = loop_.CreateWindow([this](ui::WindowHandle, uint32_t message, ui::WParam wp, ui::LParam) {
      if (message == ui::kWmCommand) commands_.push_back(static_cast<uint32_t>(wp));
      return ui::LResult{0};
    });
  }
  void TearDown() override {
    panel_.reset();
    pictures_.reset();
    archive_.reset();
    ui::SetView(nullptr);
    ui::SetEventLoop(nullptr);
    InstalledAppTest::TearDown();
  }

  std::string InstallHost(const std::string& name) const {
    return prefix_->Host(std::string(kInstallDir) + "\\" + name);
  }
  // The build's skin, as kst-setup installs it.
  void InstallSkin() {
    for (const char* name : {"bkimage2.dat", "kst_para.ini"})
      std::filesystem::copy_file(ToolPath(name), InstallHost(name),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // The skin archive and its pictures, without a panel.
  ui::qt::SkinPictures& Pictures() {
    if (!pictures_) {
      archive_ = std::make_unique<ui::SkinArchive>(core::InstallPath(core::kSkinArchiveName),
                                                   core::InstallPath(core::kSkinImageFolderName));
      pictures_ = std::make_unique<ui::qt::SkinPictures>(*archive_);
    }
    return *pictures_;
  }
  // Makes the panel and opens it for the switchboard's window.
  ui::qt::PanelWindow& MakePanel() {
    Pictures();
    panel_ = std::make_unique<ui::qt::PanelWindow>(*pictures_, view_, nullptr);
    panel_->Open(switchboard_);
    return *panel_;
  }
  // Runs the loop until the posted commands have arrived.
  std::vector<uint32_t> Commands(size_t expected) {
    PumpUntil([&] {
      loop_.PostMessage(switchboard_, ui::kWmUser, 0, 0);
      QApplication::processEvents();
      return commands_.size() >= expected;
    });
    return commands_;
  }

  ui::qt::QtEventLoop loop_;
  // Dialogs take their banners from the panel's skin once it is made.
  ui::qt::QtView view_{[this](const std::string& name) {
    return pictures_ ? pictures_->Picture(name) : QPixmap();
  }};
  ui::WindowHandle switchboard_ = 0;
  std::vector<uint32_t> commands_;
  std::unique_ptr<ui::SkinArchive> archive_;
  std::unique_ptr<ui::qt::SkinPictures> pictures_;
  std::unique_ptr<ui::qt::PanelWindow> panel_;
};

}  // namespace kst::testing
