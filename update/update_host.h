// What the update needs of the program that runs it: the installed versions
// it holds in memory, and the reloads of what the update replaced.
#pragma once

#include <atomic>
#include <cstdint>

namespace kst::update {

enum class Database { kThreat, kWebsite };

class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  // The installed version held in memory (hackver, webver); any thread.
  virtual int32_t InstalledVersion(Database db) = 0;
  // Called after the update stored a new installed version; any thread.
  virtual void SetInstalledVersion(Database db, int32_t version) = 0;
  // Reloads the threat and website databases in memory; loop thread, after
  // the update window closed.
  virtual void ReloadDatabases() = 0;
  // Tells the scan engine to reload its definitions (ReloadKGDB); update
  // worker thread, after each definitions file was replaced.
  virtual void ReloadDefinitions() = 0;
};

// A host for a process that holds no databases (a command-line update):
// versions come from the settings and nothing is reloaded.
class StoredVersionsHost : public UpdateHost {
 public:
  StoredVersionsHost();
  int32_t InstalledVersion(Database db) override;
  void SetInstalledVersion(Database db, int32_t version) override;
  void ReloadDatabases() override {}
  void ReloadDefinitions() override {}

 private:
  std::atomic<int32_t> threat_{0};
  std::atomic<int32_t> website_{0};
};

}  // namespace kst::update
