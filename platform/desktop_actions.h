// Desktop port: actions in the host desktop's file managers that run a
// program of this machine on the files the user selects there, so the
// suite's context-menu commands reach the user's own files.
//
// Written for the user running the installer, into the data folder of the
// freedesktop base directories ($XDG_DATA_HOME, else ~/.local/share):
// file-manager actions (file-manager/actions: Caja, PCManFM and other
// readers of that format), KDE service menus (kio/servicemenus and
// kservices5/ServiceMenus), Nemo actions (nemo/actions) and Nautilus scripts
// (nautilus/scripts/<menu>). The files written are listed in the prefix
// (desktop-actions.txt), so removal takes exactly those away.
#pragma once

#include <string>
#include <vector>

namespace kst::platform {

struct FileManagerAction {
  std::string name;                     // as the menu shows it: "Securely Delete"
  std::vector<std::string> arguments;   // given to the program before the files
  bool folders = true;                  // offered for folders
  // Offered for files with these extensions (".vxf"); empty: every file.
  std::vector<std::string> extensions;
};

struct FileManagerActions {
  std::string menu;     // the submenu holding the actions: "Kestrel"
  std::string program;  // Windows path of a program of this machine
  std::vector<FileManagerAction> actions;
};

// Writes the actions (replacing an earlier set of this machine). The program
// is started with "--prefix <this prefix>", the action's arguments and the
// host paths of the selected files. False with last error set when a file
// cannot be written; what was written is still listed for removal.
bool InstallFileManagerActions(const FileManagerActions& actions, std::vector<std::string>* written);

// Removes the files the last installation of this machine wrote; returns how
// many were removed. Files that no longer name this machine's program are
// left alone.
int RemoveFileManagerActions();

}  // namespace kst::platform
