// kst-setup: installs the built suite into a machine prefix.
//
// Copies every built program of the suite that exists in BIN_DIR (default:
// the folder of kst-setup itself) into the installation folder (default
// "C:\Program Files\Kestrel\") under its Windows name, puts regsvr32.exe into
// the system folder, builds the sample databases with kst-dbtool into
// "kgdownload", and writes the installer's values under
// HKLM\Software\Quillon\kstguard and the shell's handler keys of the
// context menu. Everything else (shortcuts, file type, start entry) the
// program does itself at its first start. With
// --desktop-actions it also offers the context menu's commands in the file
// managers of the user's own desktop (the program's uninstall takes them away
// again, as does --remove-desktop-actions). With --man-pages it also installs
// the tools' manual pages for the user who runs it (manual_pages.h).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/companion_registration.h"
#include "app/install_registration.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "kstctrl/menu_commands.h"
#include "platform/desktop_actions.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/menu.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"
#include "tools/common/guarded_main.h"
#include "tools/common/tool_command_line.h"
#include "tools/kst-setup/manual_pages.h"

namespace {

namespace fs = std::filesystem;
using kst::platform::RegRoot;

// Windows name in the installation folder, then the names the build gives it.
struct SuiteFile {
  const char* windows_name;
  std::vector<const char*> built_names;
};

const SuiteFile kSuiteFiles[] = {
    {"KstApp.exe", {"KstApp.exe"}},
    {"qsscan.dll", {"qsscan.dll", "libqsscan.so"}},
    {"IdleHook.dll", {"IdleHook.dll", "libidlehook.so"}},
    {"KstCtrl.dll", {"KstCtrl.dll", "libkstctrl.so"}},
    {"KgBho.dll", {"KgBho.dll", "libkgbho.so"}},
    {"Kgupgd.exe", {"Kgupgd.exe", "kgupgd"}},
    {"VXLink.dll", {"VXLink.dll", "vxlink.dll", "vxlink"}},
    {"kgcab.exe", {"kgcab.exe"}},
    {"qsfm.sys", {"qsfm.sys"}},
    {"KstApp.dll", {"KstApp.dll"}},
    {"tlb_23.bmp", {"tlb_23.bmp"}},
    {"bkimage2.dat", {"bkimage2.dat"}},
    {"kst_para.ini", {"kst_para.ini"}},
};

// Sample database sources of the data folder and the files they become.
struct SampleDatabase {
  const char* source;   // below the data folder
  const char* command;  // kst-dbtool command
  const char* output;   // below kgdownload
};

const SampleDatabase kSampleDatabases[] = {
    {"db/threats.txt", "build-threat", "kgseed.dat"},
    {"db/websites.txt", "build-web", "kgwseed.dat"},
    {"db/definitions.txt", "build-defs", "qshn.dat"},
    {"db/definitions.txt", "build-defs", "qshn2.dat"},
};

// Installer values besides dir and langid: the update locations, which the
// installation chooses. Loopback, so nothing leaves the machine by default.
struct InstallerValue {
  const char* name;
  const char* text;
};
const InstallerValue kInstallerValues[] = {
    {kst::core::setting::kUpdateUrl, "http://127.0.0.1:8080/kestrel/update/"},
    {kst::core::setting::kDefinitionsUrl, "http://127.0.0.1:8080/kestrel/defs/"},
    {kst::core::setting::kUpdatePage, "http://127.0.0.1:8080/kestrel/"},
};

constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-setup",
    .synopsis =
        "[--target FOLDER] [--from BIN_DIR] [--data DATA_DIR] [--langid N] [--desktop-actions] "
        "[--man-pages]\n"
        "--remove-desktop-actions",
    .purpose = "Installs the built suite into a machine prefix.",
    .body =
        "Copies the built programs of the suite into the installation folder\n"
        "(--target, by default C:\\Program Files\\Kestrel), the workstation's own\n"
        "programs (regsvr32.exe, explorer.exe, iexplore.exe) into their folders,\n"
        "builds the sample databases from DATA_DIR into kgdownload, and writes the\n"
        "installation's values under HKLM\\Software\\Quillon\\kstguard and the\n"
        "shell's handler keys of the context menu (the menu shows once regsvr32.exe\n"
        "has registered KstCtrl.dll). The program does the rest (shortcuts, file\n"
        "type, start entry) at its first start.\n"
        "\n"
        "Options:\n"
        "  --target FOLDER         the installation folder (a Windows path)\n"
        "  --from BIN_DIR           where the built programs are (the folder of\n"
        "                           kst-setup by default)\n"
        "  --data DATA_DIR          where the sample database sources are\n"
        "  --langid N               the language of the installation (0: English)\n"
        "  --desktop-actions        also offer the context menu's commands in the file\n"
        "                           managers of the user's own desktop (the program's\n"
        "                           uninstall takes them away again)\n"
        "  --man-pages              also install the tools' manual pages (built in\n"
        "                           BIN_DIR/../share/man/man1) into the user's manual\n"
        "                           folder, $XDG_DATA_HOME/man or ~/.local/share/man,\n"
        "                           and name that folder in ~/.manpath, so that man\n"
        "                           finds them whatever PATH holds\n"
        "  --remove-desktop-actions take them away and do nothing else\n",
};

int Fail(const std::string& message) { return kst::tools::Fail(message); }

std::string Option(std::vector<std::string>& args, const std::string& name,
                   const std::string& fallback, std::string* error) {
  std::string value = fallback;
  kst::tools::TakeOption(&args, name, &value, error);
  return value;
}

std::string OwnFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

std::string HostOf(const std::string& windows_path) {
  auto host = kst::platform::ToHostPath(windows_path);
  return host ? *host : std::string();
}

// Through the platform's copy: the new file is complete before it replaces
// the old one, so a running copy of the program is replaced, not written into.
bool InstallFile(const std::string& from, const std::string& to_windows) {
  std::error_code ec;
  const std::string absolute = fs::absolute(from, ec).lexically_normal().string();
  if (ec || !kst::platform::CopyFile(kst::platform::ToWindowsPath(absolute), to_windows, false)) {
    return false;
  }
  // Programs and libraries run from here, whatever the build left them as.
  return chmod(HostOf(to_windows).c_str(), 0755) == 0;
}

// A language identifier: a whole decimal number that fits in 16 bits.
bool IsLangId(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return std::stoul(text) <= 0xFFFF;
}

bool MakeFolders(const std::string& windows_folder) {
  const std::string host = HostOf(windows_folder);
  if (host.empty()) return false;
  std::error_code ec;
  fs::create_directories(host, ec);
  return fs::is_directory(host);
}

int RunProgram(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The shell's handler keys for the context menu, so the menu is there once
// KstCtrl.dll is registered, before the program's first start.
bool WriteContextMenuHandlerKeys() {
  for (const char* parent : kst::app::kContextMenuHandlerParents) {
    if (!kst::core::WriteRegString(RegRoot::kClassesRoot,
                                   std::string(parent) + "\\" + kst::app::kContextMenuHandlerName,
                                   "", kst::app::kContextMenuClsid))
      return false;
  }
  return true;
}

bool WriteMachineString(const char* name, const std::string& text) {
  kst::platform::RegKey key;
  if (kst::platform::RegCreateKey(kst::platform::RootKey(RegRoot::kLocalMachine),
                                  kst::core::kSettingsKey, kst::platform::kKeyAllAccess, &key) != 0)
    return false;
  return kst::platform::RegSetString(key, name, text) == 0;
}

// The context menu's commands for the desktop's file managers: each runs
// the machine's explorer.exe on the selection, as a right-click in Explorer
// would.
bool InstallDesktopActions() {
  using kst::kstctrl::MenuCommand;
  kst::platform::FileManagerActions set;
  set.menu = kst::kstctrl::kDefaultTitleCaption;
  set.program = kst::platform::WindowsFolder() + "\\explorer.exe";
  for (const MenuCommand* command :
       {&kst::kstctrl::kScanCommand, &kst::kstctrl::kEncryptCommand, &kst::kstctrl::kDeleteCommand,
        &kst::kstctrl::kDecryptCommand}) {
    kst::platform::FileManagerAction action;
    action.name = kst::platform::ShownMenuText(command->default_caption);
    action.arguments = {"/invoke", action.name};
    if (command == &kst::kstctrl::kDecryptCommand) action.extensions = {".vxf"};
    set.actions.push_back(std::move(action));
  }
  std::vector<std::string> written;
  const bool ok = kst::platform::InstallFileManagerActions(set, &written);
  for (const std::string& file : written) std::printf("installed %s\n", file.c_str());
  return ok;
}

// The first of `windows_folders` that cannot be written (the folder itself
// or, while it is missing, the nearest folder above it), or "".
std::string FirstUnwritable(const std::vector<std::string>& windows_folders) {
  for (const std::string& folder : windows_folders) {
    fs::path host = HostOf(folder);
    if (host.empty()) return folder;
    std::error_code ec;
    while (!fs::exists(host, ec) && host.has_parent_path() && host != host.parent_path())
      host = host.parent_path();
    if (access(host.c_str(), W_OK) != 0) return folder;
  }
  return "";
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  std::string error;
  std::string target = Option(args, "--target", "", &error);
  const std::string from = Option(args, "--from", OwnFolder(), &error);
  const std::string data = Option(args, "--data", KESTREL_DATA_DIR, &error);
  const std::string langid = Option(args, "--langid", "0", &error);
  const bool desktop_actions = kst::tools::TakeFlag(&args, "--desktop-actions");
  const bool remove_desktop_actions = kst::tools::TakeFlag(&args, "--remove-desktop-actions");
  const bool man_pages = kst::tools::TakeFlag(&args, "--man-pages");
  if (!error.empty()) return kst::tools::UsageError(error);
  if (!kst::tools::EndOptions(&args, &error))
    return kst::tools::UsageError("unknown option " + error);
  if (!args.empty()) return kst::tools::UsageError("unexpected argument " + args[0]);
  if (!IsLangId(langid)) return Fail("--langid takes a whole number from 0 to 65535");
  if (!fs::is_directory(data)) return Fail("--data " + data + " is not a folder");
  if (!fs::is_directory(from)) return Fail("--from " + from + " is not a folder");

  if (!kst::platform::LoadMachine(&error)) return Fail(error);
  if (remove_desktop_actions) {
    std::printf("removed %d desktop action files\n", kst::platform::RemoveFileManagerActions());
    return 0;
  }
  if (target.empty())
    target = kst::platform::SpecialFolderPath(kst::platform::kCsidlProgramFiles) + "\\Kestrel\\";
  if (target.back() != '\\') target += '\\';

  // The workstation's own programs that the suite calls or is called by, each
  // with the runtime libraries beside it, where it looks for them.
  const std::pair<const char*, std::string> system_programs[] = {
      {"regsvr32.exe", kst::platform::SystemFolder()},
      {"explorer.exe", kst::platform::WindowsFolder()},
      {"iexplore.exe",
       kst::platform::SpecialFolderPath(kst::platform::kCsidlProgramFiles) + "\\Internet Explorer"},
  };
  // Everything that could refuse is asked first: a refused install leaves
  // nothing behind.
  if (!kst::platform::IsAdmin())
    return Fail(
        "installing writes HKLM\\Software\\Quillon\\kstguard, which needs an administrator "
        "(the machine's user is not one); nothing was installed");
  for (const char* library : kst::app::kRuntimeLibraries) {
    if (!fs::is_regular_file(from + "/" + library))
      return Fail("cannot install " + std::string(library) + ": it is not in " + from +
                  "; nothing was installed");
  }
  bool any_built = false;
  for (const SuiteFile& file : kSuiteFiles) {
    for (const char* built : file.built_names) any_built |= fs::is_regular_file(from + "/" + built);
  }
  if (!any_built) return Fail("no built program found in " + from + "; nothing was installed");
  std::vector<std::string> folders = {target};
  for (const auto& [name, folder] : system_programs) folders.push_back(folder);
  if (const std::string folder = FirstUnwritable(folders); !folder.empty())
    return Fail("cannot write " + folder + "; nothing was installed");
  const kst::setup::ManualPlaces manual = kst::setup::UserManualPlaces(from);
  if (man_pages) {
    if (const std::string problem = kst::setup::ManualPagesProblem(manual); !problem.empty())
      return Fail(problem + "; nothing was installed");
  }
  if (!MakeFolders(target)) return Fail("cannot make the folder " + target);

  int installed = 0;
  for (const SuiteFile& file : kSuiteFiles) {
    for (const char* built : file.built_names) {
      const std::string source = from + "/" + built;
      if (!fs::is_regular_file(source)) continue;
      if (!InstallFile(source, target + file.windows_name))
        return Fail("cannot install " + std::string(file.windows_name));
      std::printf("installed %s%s\n", target.c_str(), file.windows_name);
      ++installed;
      break;
    }
  }
  if (installed == 0) return Fail("no built program found in " + from);
  for (const char* library : kst::app::kRuntimeLibraries) {
    if (!InstallFile(from + "/" + library, target + library))
      return Fail("cannot install " + std::string(library));
    std::printf("installed %s%s\n", target.c_str(), library);
  }

  for (const auto& [name, folder] : system_programs) {
    if (!fs::is_regular_file(from + "/" + name)) continue;
    if (!MakeFolders(folder) || !InstallFile(from + "/" + name, folder + "\\" + name))
      return Fail(std::string("cannot install ") + name);
    for (const char* library : kst::app::kRuntimeLibraries) {
      if (!InstallFile(from + "/" + library, folder + "\\" + library))
        return Fail("cannot install " + std::string(library));
    }
    std::printf("installed %s\\%s\n", folder.c_str(), name);
  }

  const std::string downloads = target + "kgdownload\\";
  MakeFolders(downloads);
  const std::string dbtool = from + "/kst-dbtool";
  for (const SampleDatabase& db : kSampleDatabases) {
    const std::string source = data + "/" + db.source;
    if (!fs::is_regular_file(source) || !fs::is_regular_file(dbtool)) continue;
    if (RunProgram({dbtool, db.command, source, HostOf(downloads + db.output)}) != 0)
      return Fail(std::string("kst-dbtool ") + db.command + " " + source + " failed");
    std::printf("built %s%s\n", downloads.c_str(), db.output);
  }

  std::string dir = target;
  while (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  if (!WriteMachineString(kst::core::setting::kDir, dir) ||
      !WriteMachineString(kst::core::setting::kLangId, langid))
    return Fail(
        "cannot write HKLM\\Software\\Quillon\\kstguard (the machine's user must be an "
        "administrator)");
  for (const InstallerValue& value : kInstallerValues) WriteMachineString(value.name, value.text);
  if (!WriteContextMenuHandlerKeys()) return Fail("cannot write the context menu's handler keys");
  if (desktop_actions && !InstallDesktopActions())
    return Fail("cannot write the desktop's file-manager actions");
  if (man_pages) {
    const int pages = kst::setup::InstallManualPages(manual, &error);
    if (pages < 0) return Fail(error);
    std::printf("installed %d manual pages in %s/man1 (named in %s)\n", pages,
                manual.man_dir.c_str(), manual.manpath.c_str());
  }
  std::printf("Kestrel is installed in %s (dir=%s, langid=%s)\n", target.c_str(), dir.c_str(),
              langid.c_str());
  return 0;
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-setup", ToolMain, argc, argv);
}
