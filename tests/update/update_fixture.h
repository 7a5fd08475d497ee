// An installed suite whose update locations point at a loopback server that
// serves an update folder published from the sample sources, with a view
// that records what the user would see.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ui/event_loop.h"
#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/core/installed_app_fixture.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/temp_prefix.h"
#include "tools/kst-dbtool/publish.h"
#include "ui/scripted_view.h"
#include "ui/view.h"
#include "update/download.h"
#include "update/locations.h"
#include "update/update_host.h"

namespace kst::update::testing {

// Counts what the update asked of the program.
class RecordingHost : public StoredVersionsHost {
 public:
  void ReloadDatabases() override { ++database_reloads; }
  void ReloadDefinitions() override { ++definition_reloads; }
  std::atomic<int> database_reloads{0};
  std::atomic<int> definition_reloads{0};
};

class UpdateTest : public kst::testing::InstalledAppTest {
 protected:
  void SetUp() override {
    InstalledAppTest::SetUp();
    ASSERT_TRUE(platform::CreateDirectory(Installed("")));
    sources_ = prefix_->dir() + "/sources";
    www_ = prefix_->dir() + "/www";
    std::filesystem::create_directories(sources_);
    for (const char* name : {"threats.txt", "websites.txt", "definitions.txt"}) {
      std::filesystem::copy_file(std::string(KESTREL_SOURCE_DIR) + "/data/db/" + name,
                                 sources_ + "/" + name);
    }
    server_.ServeFolder(www_);
    ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                                    core::setting::kUpdateUrl, server_.Url("/kestrel/update/")));
    ASSERT_TRUE(core::WriteRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                                    core::setting::kDefinitionsUrl, server_.Url("/kestrel/defs")));
    SetDownloadTimeouts({5'000, 1'000});
  }
  void TearDown() override {
    ui::SetView(nullptr);
    SetDownloadTimeouts({});
    server_.Stop();
    InstalledAppTest::TearDown();
  }

  // Windows path of a file in the installation's kgdownload folder.
  static std::string Installed(const std::string& name) {
    return std::string(kst::testing::kInstallDir) + "\\kgdownload" +
           (name.empty() ? "" : "\\" + name);
  }
  std::string InstalledBytes(const std::string& name) const {
    return kst::testing::ReadHostFile(prefix_->Host(Installed(name)));
  }
  bool InstalledExists(const std::string& name) const {
    return platform::GetFileAttributes(Installed(name)) != platform::kInvalidFileAttributes;
  }
  // The published file's bytes ("update/kgseed.dat", "defs/qs_scan/qshn2.dat").
  std::string PublishedBytes(const std::string& relative) const {
    return kst::testing::ReadHostFile(www_ + "/kestrel/" + relative);
  }

  // Appends a definition to the sources (a line of definitions.txt).
  void AddDefinitionLine(const std::string& line) {
    std::ofstream(sources_ + "/definitions.txt", std::ios::app) << line << "\n";
  }
  // Publishes the sources at these versions into the served folder.
  void Publish(int32_t threat, int32_t web, int32_t definitions, int32_t build = 396) {
    dbtool::PublishOptions options;
    options.source_folder = sources_;
    options.out_folder = www_ + "/kestrel";
    options.threat_version = threat;
    options.web_version = web;
    options.definitions_version = definitions;
    options.build = build;
    std::vector<dbtool::PublishedFile> written;
    std::string error;
    ASSERT_TRUE(dbtool::Publish(options, &written, &error)) << error;
  }
  // The published files as installed files, as if an earlier update had
  // brought them, with the versions stored.
  void InstallPublished(int32_t threat_version, int32_t web_version) {
    for (const auto& [from, to] : {std::pair{"update/kgseed.dat", "kgseed.dat"},
                                   {"update/kgwseed.dat", "kgwseed.dat"},
                                   {"defs/qs_scan/qshn.dat", "qshn.dat"},
                                   {"defs/qs_scan/qshn2.dat", "qshn2.dat"}}) {
      prefix_->WriteHostFile(prefix_->Host(Installed(to)), PublishedBytes(from));
    }
    core::SetIntSetting(core::kSettingsSection, core::setting::kHackVer, threat_version);
    core::SetIntSetting(core::kSettingsSection, core::setting::kWebVer, web_version);
  }

  void UseScript(const std::string& script) {
    view_ = std::make_unique<ui::ScriptedView>(script, "");
    ui::SetView(view_.get());
  }
  // Transcript lines that contain `needle`.
  std::vector<std::string> Transcript(const std::string& needle = "") const {
    std::vector<std::string> lines;
    if (!view_) return lines;
    for (const std::string& line : view_->transcript()) {
      if (line.find(needle) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  kst::testing::LoopbackHttpServer server_;
  std::string sources_;
  std::string www_;
  std::unique_ptr<ui::ScriptedView> view_;
};

}  // namespace kst::update::testing
