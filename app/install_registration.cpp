/*
 * Writes the marks that an installation leaves in the system: shortcut links, the icon handler,
 * the .vxf file type and the Run entry that starts the program at log-on. KestrelShortcutPlaces
 * works out where each link goes, from the registry's Shell Folders key and the special folders.
 * CreateShortcuts writes one link to the program at each program place and one to the uninstall
 * front end at each uninstall place. RegisterInstallation runs the shortcut, icon handler and file
 * type steps in that order. None of the steps reports a failure.
 */
#include "app/install_registration.h"

#include "app/companion_registration.h"
#include "core/paths.h"
#include "core/settings_store.h"
#include "core/string_table.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/shell_folders.h"

namespace kst::app {
namespace {

using platform::RegRoot;

constexpr uint32_t kIdsStartLink = 58014;      // "Kestrel\Start Kestrel.lnk"
constexpr uint32_t kIdsUninstallLink = 58015;  // "Kestrel\Uninstall Kestrel.lnk"
constexpr char kShellFoldersKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// An empty folder (one that could not be read) gives an empty path, which MakeLink then skips; a
// backslash is added only when missing, so "C:\Desk" and "C:\Desk\" both give
// "C:\Desk\Kestrel.lnk".
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return {};
  return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

void MakeLink(const std::string& link_path, const platform::ShellLink& link) {
  if (link_path.empty()) return;
  // The folder part, kept with its trailing backslash, is created first, because names such as
  // "Kestrel\Start Kestrel.lnk" put the link in a subfolder that may not exist yet; a path without
  // a backslash is written as it is.
  const size_t slash = link_path.find_last_of('\\');
  if (slash != std::string::npos) core::MakePath(link_path.substr(0, slash + 1));
  platform::WriteShellLink(link_path, link);
}

// The uninstall front end: uninstall.exe when installed, else this program
// started with the word "uninstall", which does the same work.
platform::ShellLink UninstallLink(const std::string& install_folder) {
  platform::ShellLink link;
  link.working_dir = install_folder;
  const std::string front_end = core::InstallPath("uninstall.exe");
  // A PathKind of 0 is taken as the front end being there; any other kind falls back to this
  // executable with the "uninstall" word.
  if (core::PathKind(front_end) == 0) {
    link.target = front_end;
  } else {
    link.target = core::ExecutablePath();
    link.arguments = "uninstall";
  }
  return link;
}

}  // namespace

ShortcutPlaces KestrelShortcutPlaces() {
  ShortcutPlaces places;
  // The desktop comes from the current user's Shell Folders value, the other three places from
  // special folders, and each may be empty and so yield no link.
  const std::string desktop =
      core::ReadRegString(RegRoot::kCurrentUser, kShellFoldersKey, "Desktop");
  const std::string start_menu = platform::SpecialFolderPath(platform::kCsidlStartMenu);
  const std::string programs = platform::SpecialFolderPath(platform::kCsidlPrograms);
  const std::string common = platform::SpecialFolderPath(platform::kCsidlCommonPrograms);
  const std::string start_link = core::LoadString(kIdsStartLink);
  const std::string uninstall_link = core::LoadString(kIdsUninstallLink);
  // Four program places and two uninstall places, in the order that CreateShortcuts makes them.
  places.program_links = {Join(start_menu, "Kestrel.lnk"), Join(desktop, "Kestrel.lnk"),
                          Join(programs, start_link), Join(common, start_link)};
  places.uninstall_links = {Join(programs, uninstall_link), Join(common, uninstall_link)};
  places.user_programs_folder = Join(programs, "Kestrel");
  return places;
}

void CreateShortcuts() {
  std::string folder;
  // Without an install folder no link at all is made, because both kinds of link use it as their
  // working folder.
  if (!core::InstallFolder(&folder)) return;
  platform::ShellLink program;
  program.target = core::ExecutablePath();
  // The "login" word makes a started program show the login, or the panel when already logged in.
  program.arguments = "login";
  program.working_dir = folder;
  const ShortcutPlaces places = KestrelShortcutPlaces();
  for (const std::string& path : places.program_links) MakeLink(path, program);
  const platform::ShellLink uninstall = UninstallLink(folder);
  for (const std::string& path : places.uninstall_links) MakeLink(path, uninstall);
}

void RegisterIconHandler() { RunRegsvr32("/s", kIconHandlerDll, /*wait=*/false); }

void RegisterVxfFileType() {
  const std::string exe = core::ExecutablePath();
  // Links ".vxf" to the "vxffile" class, which takes icon index 1 of this executable and opens a
  // file by passing its quoted path as %1.
  core::WriteRegString(RegRoot::kClassesRoot, ".vxf", "", "vxffile");
  core::WriteRegString(RegRoot::kClassesRoot, "vxffile", "", "vxf file type");
  core::WriteRegString(RegRoot::kClassesRoot, "vxffile\\DefaultIcon", "", exe + ",1");
  core::WriteRegString(RegRoot::kClassesRoot, "vxffile\\shell\\open\\command", "",
                       "\"" + exe + "\" \"%1\"");
  core::WriteRegString(RegRoot::kClassesRoot, "vxffile\\shellex\\IconHandler", "",
                       kIconHandlerClsid);
}

void RegisterInstallation() {
  CreateShortcuts();
  RegisterIconHandler();
  RegisterVxfFileType();
}

void WriteStartEntry() {
  std::string launcher = core::InstallPath("StartKST.exe");
  // Falls back to this executable when StartKST.exe is missing; an empty path writes nothing.
  if (core::PathKind(launcher) != 0) launcher = core::ExecutablePath();
  if (launcher.empty()) return;
  // Written under the machine's Run key, so the entry applies to every user; the quotes keep a
  // path with spaces whole.
  core::WriteRegString(RegRoot::kLocalMachine, kRunKey, kRunValue, "\"" + launcher + "\"");
}

}  // namespace kst::app
