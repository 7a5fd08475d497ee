// The update proper: what to fetch, the checks a download must pass, and
// putting it in place of the installed file.
#pragma once

#include <cstdint>
#include <string>

#include "ui/event_loop.h"
#include "update/head_file.h"
#include "update/update_host.h"

namespace kst::update {

class UpdateWindow;

// One database the update keeps current.
struct DatabaseRow {
  Database db;
  const char* head;  // head file on the update location
  const char* file;  // the database, there and in kgdownload
  const char* temp;  // downloaded under this name in kgdownload
  bool (*structure_ok)(std::string_view path);
  const char* installed_setting;  // hackver, webver
  const char* first_setting;      // shkver, swebver: written only while 0
};
// Threat database first, then the website database.
const DatabaseRow& Row(Database db);

struct DefinitionsCheck {
  bool newer = false;      // the announced version is above KGDBUpdaterVer
  int32_t announced = -1;  // -1 when the version file could not be read
  std::string first_url;   // qs_scan/qshn.dat
  std::string second_url;  // qs_scan/qshn2.dat
};

// Fetches the definitions version. Unlike a check that records the announced
// version at once, nothing is stored here: KGDBUpdaterVer is written only
// once the definitions are installed, so a failed download is tried again.
DefinitionsCheck CheckDefinitions();
void StoreDefinitionsVersion(int32_t version);

// Downloads, checks and installs one database as its head announces it.
// 1 when the new file is in place (its versions stored and handed to the
// host), 0 otherwise with the installed file untouched and the temporary
// gone. `window` receives the bytes-received notices.
int DownloadDatabase(ui::WindowHandle window, const DatabaseRow& row, const HeadInfo& head,
                     UpdateHost& host);

// Downloads one definitions file and, when its checksum holds, puts it in
// place of `file_name` in kgdownload and has the host reload. True when it
// was installed.
bool InstallDefinitions(const std::string& url, const char* file_name, UpdateHost& host);

// The update worker: runs on its own thread while `window` is shown modal.
// Sets the window's flags and ends by sending it the OK command.
void UpdateWorker(UpdateWindow& window, UpdateHost& host);

}  // namespace kst::update
