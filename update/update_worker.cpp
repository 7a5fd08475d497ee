/*
 * Runs one update pass on the worker thread while the update window is shown. It reads the head
 * files of the threat and website databases and the definitions version. It then always fetches
 * both definitions files, and fetches each database whose head version differs from the installed
 * one or whose file is missing. Each database download is checked by size and structure before it
 * replaces the installed file, and its version is then written to the settings and handed to the
 * host. The window's cancelled flag, shared with the transfers through a CancelScope, is checked
 * between steps, and the pass ends by setting the window's flags and posting OK.
 */
#include "update/update_worker.h"

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "update/database_checks.h"
#include "update/download.h"
#include "update/install_file.h"
#include "update/locations.h"
#include "update/report.h"
#include "update/schedule.h"
#include "update/update_window.h"

namespace kst::update {
namespace {

constexpr uint32_t kIdsSendingRequest = 57985;
constexpr uint32_t kIdsReceivingData = 57986;

// UpdateWorker's loops index these rows as 0 and 1, and Row relies on the same order, so the
// threat row must stay first.
const DatabaseRow kRows[] = {
    {Database::kThreat, "kghead.dat", "kgseed.dat", "kgseed2.dat", ThreatDatabaseStructureOk,
     core::setting::kHackVer, core::setting::kShkVer},
    {Database::kWebsite, "kgwhead.dat", "kgwseed.dat", "kgwseed2.dat", WebDatabaseStructureOk,
     core::setting::kWebVer, core::setting::kSWebVer},
};

bool FileExists(const std::string& path) {
  const uint32_t attributes = platform::GetFileAttributes(path);
  return attributes != platform::kInvalidFileAttributes && !(attributes & platform::kAttrDirectory);
}

uint64_t FileSize(const std::string& path) {
  platform::FileInfo info;
  return platform::GetFileInfo(path, &info) ? info.size : 0;
}

int32_t IntSetting(const char* key) {
  int32_t value = 0;
  return core::GetIntSetting(core::kSettingsSection, key, &value) ? value : 0;
}

// Drops a refused download and says why.
int Refuse(const std::string& temp, const char* file, const char* why) {
  platform::DeleteFile(temp);
  ReportFailure("%s refused: %s; the installed file stays", file, why);
  // Returns 0 so that DownloadDatabase can return this result directly as its failure value.
  return 0;
}

}  // namespace

// Any value other than kThreat maps to the website row.
const DatabaseRow& Row(Database db) { return kRows[db == Database::kThreat ? 0 : 1]; }

DefinitionsCheck CheckDefinitions() {
  DefinitionsCheck check;
  uint32_t stored = 0;
  core::ReadRegDword(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                    core::setting::kDbUpdaterVersion, &stored);
  const std::string base = ReadUpdateLocations().definitions;
  check.announced = FetchDefinitionsVersion(base + "qs_scan/qshnh.dat");
  check.first_url = base + "qs_scan/qshn.dat";
  check.second_url = base + "qs_scan/qshn2.dat";
  // The sign test comes first so that an unread version (-1) never becomes a huge unsigned value;
  // for example, announced 12 over stored 11 is newer, but 11 over 11 is not.
  check.newer = check.announced >= 0 && static_cast<uint32_t>(check.announced) > stored;
  return check;
}

void StoreDefinitionsVersion(int32_t version) {
  core::WriteRegDword(platform::RegRoot::kLocalMachine, core::kSettingsKey,
                     core::setting::kDbUpdaterVersion, static_cast<uint32_t>(version));
}

int DownloadDatabase(ui::WindowHandle window, const DatabaseRow& row, const HeadInfo& head,
                     UpdateHost& host) {
  const std::string temp = DownloadPath(row.temp);
  const std::string url = ReadUpdateLocations().update + row.file;
  if (!DownloadFileWithProgress(window, url, temp, head.size) || !FileExists(temp)) return 0;
  const uint64_t size = FileSize(temp);
  // Only the last four digits of the size are compared, so a file of 1,234,567 bytes passes only
  // when size_check is 4567.
  if (static_cast<int64_t>(size % 10'000) != head.size_check) {
    return Refuse(temp, row.file, "its size does not match the head file");
  }
  if (!row.structure_ok(temp)) return Refuse(temp, row.file, "it is not a well-formed database");
  if (!ReplaceWithFile(temp, DownloadPath(row.file))) {
    // The error code is read before DeleteFile, which could overwrite it.
    const uint32_t error = platform::GetLastError();
    platform::DeleteFile(temp);
    ReportFailure("%s cannot replace the installed file (error %u)", row.file, error);
    return 0;
  }
  // The first setting keeps the earliest version ever installed, while the installed setting
  // follows every install.
  if (IntSetting(row.first_setting) == 0) {
    core::SetIntSetting(core::kSettingsSection, row.first_setting, head.version);
  }
  core::SetIntSetting(core::kSettingsSection, row.installed_setting, head.version);
  host.SetInstalledVersion(row.db, head.version);
  ReportLine("%s version %d installed (%llu bytes)", row.file, head.version,
             static_cast<unsigned long long>(size));
  return 1;
}

bool InstallDefinitions(const std::string& url, const char* file_name, UpdateHost& host) {
  // Checked as it arrives, the same test as VerifyDefinitions on the file,
  // and in place only when it passed.
  DefinitionsChecksum checksum;
  // A nonzero result means the download or its checksum failed; nothing is reported for that case
  // here.
  if (DownloadDefinitions({}, url, DownloadPath(file_name), &checksum) != 0) return false;
  ReportLine("%s installed", file_name);
  host.ReloadDefinitions();
  return true;
}

void UpdateWorker(UpdateWindow& window, UpdateHost& host) {
  // Stop in the window ends the transfers too, not only the window.
  CancelScope cancel(&window.cancelled);
  platform::Clock& clock = platform::CurrentClock();
  clock.SleepMs(500);
  // If the window closed during the pause, no flags are set and nothing is posted.
  if (!window.Exists()) return;
  window.SetStatus(kIdsSendingRequest);

  const DefinitionsCheck definitions = CheckDefinitions();
  HeadInfo heads[2];
  bool read[2] = {false, false};
  // After a stop, the remaining heads stay unread, exactly as if the location were unreachable.
  for (int i = 0; i < 2 && !window.cancelled; ++i) read[i] = ReadHeadFile(kRows[i].head, &heads[i]);
  // Definitions count as reachable only when their version was read and is newer; otherwise two
  // unread heads mean no connection, and a stop before any head was read also ends here.
  if (!read[0] && !read[1] && !definitions.newer) {
    if (!window.cancelled) ReportFailure("no connection to the update location");
    window.no_connection = true;
    window.PostOk();
    return;
  }

  window.SetStatus(kIdsReceivingData);
  window.StartProgress();
  StoreUpdateDate();

  // Fetched on every run, whatever the version says.
  bool definitions_installed = false;
  if (!window.cancelled) {
    // The second file is skipped after a stop, and the stored version moves only when both files
    // went in, so a partial install is retried on the next run.
    const bool first = InstallDefinitions(definitions.first_url, "qshn.dat", host);
    const bool second = !window.cancelled &&
                        InstallDefinitions(definitions.second_url, "qshn2.dat", host);
    definitions_installed = first && second;
    if (definitions_installed && definitions.announced >= 0) {
      StoreDefinitionsVersion(definitions.announced);
    }
  }

  bool installed_database = false;
  for (int i = 0; i < 2 && !window.cancelled; ++i) {
    const DatabaseRow& row = kRows[i];
    // Any difference counts, so an older head version also replaces a newer installed file.
    const bool newer = read[i] && heads[i].version != host.InstalledVersion(row.db);
    if (newer || !FileExists(DownloadPath(row.file))) {
      if (DownloadDatabase(window.window(), row, heads[i], host) == 1) {
        installed_database = true;
      }
    }
  }
  // New definitions count as news as much as a new database does.
  if (!installed_database && !(definitions.newer && definitions_installed)) {
    // This flag is also set after a stop or after failed downloads, because it only means that
    // nothing new was installed.
    window.up_to_date = true;
    if (!window.cancelled) ReportLine("everything is up to date");
  }
  if (window.cancelled) ReportLine("stopped by the user");

  // Leaves the final status on screen for two seconds before the window closes itself.
  clock.SleepMs(2000);
  if (window.Exists()) window.PostOk();
}

}  // namespace kst::update
