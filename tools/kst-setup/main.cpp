// kst-setup: installs the built suite into a machine prefix.
//
//   kst-setup [--prefix DIR] [--target WINDOWS_FOLDER] [--from BIN_DIR]
//             [--data DATA_DIR] [--langid N]
//
// Copies every built program of the suite that exists in BIN_DIR (default:
// the folder of kst-setup itself) into the installation folder (default
// "C:\Program Files\Kestrel\") under its Windows name, puts regsvr32.exe into
// the system folder, builds the sample databases with kst-dbtool into
// "kgdownload", and writes the installer's values under
// HKLM\Software\Quillon\kstguard. Everything else (shortcuts, file type,
// start entry) the program does itself at its first start.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/setting_names.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/registry.h"
#include "platform/shell_folders.h"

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
    {"updateurl", "http://127.0.0.1:8080/kestrel/update/"},
    {"defsurl", "http://127.0.0.1:8080/kestrel/defs/"},
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "kst-setup: %s\n", message.c_str());
  return 2;
}

std::string Option(std::vector<std::string>& args, const std::string& name,
                   const std::string& fallback) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == name) {
      std::string value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return value;
    }
  }
  return fallback;
}

std::string OwnFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// Copies beside the target and renames, so a running copy of the program is
// replaced rather than written into.
bool InstallFile(const std::string& from, const std::string& to_host) {
  const std::string temp = to_host + ".kst-setup";
  std::error_code ec;
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  chmod(temp.c_str(), 0755);
  if (std::rename(temp.c_str(), to_host.c_str()) != 0) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::string HostOf(const std::string& windows_path) {
  auto host = kst::platform::ToHostPath(windows_path);
  return host ? *host : std::string();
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

bool WriteMachineString(const char* name, const std::string& text) {
  kst::platform::RegKey key;
  if (kst::platform::RegCreateKey(kst::platform::RootKey(RegRoot::kLocalMachine),
                                  kst::app::kSettingsKey, kst::platform::kKeyAllAccess, &key) != 0)
    return false;
  return kst::platform::RegSetString(key, name, text) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      std::printf(
          "usage: kst-setup [--prefix DIR] [--target WINDOWS_FOLDER] [--from BIN_DIR]\n"
          "                 [--data DATA_DIR] [--langid N]\n");
      return 0;
    }
  }
  const std::string prefix = Option(args, "--prefix", "");
  std::string target = Option(args, "--target", "");
  const std::string from = Option(args, "--from", OwnFolder());
  const std::string data = Option(args, "--data", KESTREL_DATA_DIR);
  const std::string langid = Option(args, "--langid", "0");
  if (!args.empty()) return Fail("unknown argument " + args[0] + " (see --help)");

  if (!prefix.empty()) kst::platform::UsePrefix(prefix);
  std::string error;
  if (!kst::platform::LoadMachine(&error))
    return Fail(error + " (make one with: kst-machine create)");
  if (target.empty())
    target = kst::platform::SpecialFolderPath(kst::platform::kCsidlProgramFiles) + "\\Kestrel\\";
  if (target.back() != '\\') target += '\\';
  if (!MakeFolders(target)) return Fail("cannot make the folder " + target);

  int installed = 0;
  for (const SuiteFile& file : kSuiteFiles) {
    for (const char* built : file.built_names) {
      const std::string source = from + "/" + built;
      if (!fs::is_regular_file(source)) continue;
      if (!InstallFile(source, HostOf(target + file.windows_name)))
        return Fail("cannot install " + std::string(file.windows_name));
      std::printf("installed %s%s\n", target.c_str(), file.windows_name);
      ++installed;
      break;
    }
  }
  if (installed == 0) return Fail("no built program found in " + from);

  const std::string system_folder = kst::platform::SystemFolder();
  if (fs::is_regular_file(from + "/regsvr32.exe")) {
    if (!MakeFolders(system_folder) ||
        !InstallFile(from + "/regsvr32.exe", HostOf(system_folder + "\\regsvr32.exe")))
      return Fail("cannot install regsvr32.exe");
    std::printf("installed %s\\regsvr32.exe\n", system_folder.c_str());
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
  if (!WriteMachineString(kst::app::setting::kDir, dir) ||
      !WriteMachineString(kst::app::setting::kLangId, langid))
    return Fail(
        "cannot write HKLM\\Software\\Quillon\\kstguard (the machine's user must be an "
        "administrator)");
  for (const InstallerValue& value : kInstallerValues) WriteMachineString(value.name, value.text);
  std::printf("Kestrel is installed in %s (dir=%s, langid=%s)\n", target.c_str(), dir.c_str(),
              langid.c_str());
  return 0;
}
