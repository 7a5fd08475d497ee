// kst-machine: makes and inspects a machine prefix, and performs what a
// restart of the emulated workstation does.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/posix/registry_hive.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "platform/services.h"
#include "tools/common/tool_command_line.h"
#include "tools/common/guarded_main.h"

namespace {
namespace fs = std::filesystem;
using kst::platform::MachineInfo;
using kst::platform::reghive::Hive;

// kExitFailed is used only when CreateMachine fails. Other errors use the codes of Fail and
// UsageError, or kExitError.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-machine",
    .synopsis =
        "create [--os VERSION] [--user NAME] [--admin yes|no] [--drive LETTER:TYPE,...]...\n"
        "info\n"
        "reboot",
    .purpose = "Makes and inspects a machine prefix, and restarts its workstation.",
    .body =
        "Commands:\n"
        "  create  make the prefix: its drives (C: is drive_c, Z: the whole host),\n"
        "          Windows folders, user profile and registry; --os picks the\n"
        "          Windows VERSION (95, 98, me, nt4, 2000, xp or vista; xp by\n"
        "          default), --user the user name (user), --admin whether the\n"
        "          user is an administrator (yes); each --drive\n"
        "          LETTER:TYPE[,size=N[K|M|G]][,host=DIR] adds a drive of a TYPE\n"
        "          (fixed, removable, remote, cdrom, ramdisk) on the folder\n"
        "          drive_<letter> of the prefix or on a host folder DIR, and with\n"
        "          size= a capacity of its own, which its free space counts against\n"
        "  info    print the machine: version, user, drives, folders, services\n"
        "          and which programs of the suite run in it\n"
        "  reboot  do what a restart does: stop the services, carry out the file\n"
        "          operations waiting for a restart, clear a restart request\n",
    .exit_status =
        "  0  done\n"
        "  1  the prefix could not be made\n"
        "  2  a bad command line, or a missing or damaged prefix\n",
};

// A name too long for the 96-byte buffer is cut off by snprintf. Any platform other than NT is
// shown as "9x", so name "x", NT, 5, 1, build 100 gives "x (Windows NT 5.1 build 100)", followed
// by the CSD text when there is any.
std::string OsText(const kst::platform::OsVersion& os) {
  char text[96];
  std::snprintf(
      text, sizeof text, "%s (Windows %s %d.%d build %d)", os.name.empty() ? "?" : os.name.c_str(),
      os.platform_id == kst::platform::kPlatformNt ? "NT" : "9x", os.major, os.minor, os.build);
  std::string out = text;
  if (!os.csd.empty()) out += " " + os.csd;
  return out;
}

// A drive is a symlink "<prefix>/dosdevices/c:" with its letter in lower case. A relative target
// such as "../drive_c" is resolved against dosdevices, which gives "<prefix>/drive_c". A missing
// link or a path that is not a link counts as unmapped.
std::string DriveFolder(const std::string& prefix, char letter) {
  std::string link = prefix + "/dosdevices/" + static_cast<char>(std::tolower(letter)) + ":";
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return "(not mapped)";
  if (target.is_relative()) target = (fs::path(link).parent_path() / target).lexically_normal();
  return target.string();
}

// kNone, and any value the switch does not name, both print "none".
const char* PowerRequestText(kst::platform::PowerRequest request) {
  switch (request) {
    case kst::platform::PowerRequest::kRestart:
      return "restart requested";
    case kst::platform::PowerRequest::kLogoff:
      return "log-off requested";
    case kst::platform::PowerRequest::kNone:
      break;
  }
  return "none";
}

// Loads the machine of the prefix in force, whose hives must be usable too
// (a restart reads its pending list from one); prints the reason when not.
bool Load(MachineInfo* out) {
  std::string error;
  std::optional<MachineInfo> info = kst::platform::LoadMachine(&error);
  if (!info) {
    kst::tools::Fail(error);
    return false;
  }
  // Both hives are checked and the first problem found is reported with the hive's file name; out
  // is filled only when all checks pass.
  for (Hive hive : {Hive::kMachine, Hive::kUser}) {
    const std::string problem = kst::platform::reghive::HiveFileProblem(hive);
    if (!problem.empty()) {
      kst::tools::Fail(kst::platform::reghive::HiveFile(hive) + ": " + problem);
      return false;
    }
  }
  *out = *info;
  return true;
}

int Create(std::vector<std::string> args) {
  kst::platform::CreateMachineOptions create;
  create.prefix = kst::platform::PrefixDir();
  std::string admin = "yes";
  std::string error;
  std::vector<std::string> drives;
  // Every --drive is taken first and parsed in order, and the first bad spec stops the run as a
  // usage error before anything is made.
  if (!kst::tools::TakeOptionValues(&args, "--drive", &drives, &error))
    return kst::tools::UsageError(error);
  for (const std::string& spec : drives) {
    kst::platform::ExtraDrive drive;
    if (!kst::platform::ParseExtraDrive(spec, &drive, &error))
      return kst::tools::UsageError(error);
    create.drives.push_back(drive);
  }
  if (!kst::tools::TakeOption(&args, "--os", &create.os, &error) ||
      !kst::tools::TakeOption(&args, "--user", &create.user, &error) ||
      !kst::tools::TakeOption(&args, "--admin", &admin, &error))
    return kst::tools::UsageError(error);
  // EndOptions reports a dash option that none of the takes above claimed, and error then holds
  // its name.
  if (!kst::tools::EndOptions(&args, &error))
    return kst::tools::UsageError("unknown option " + error);
  if (!args.empty()) return kst::tools::UsageError("unexpected argument " + args[0]);
  if (admin != "yes" && admin != "no") return kst::tools::UsageError("--admin takes yes or no");
  create.admin = admin == "yes";
  // With nullptr the call only checks that the name is known.
  if (!kst::platform::OsVersionFromName(create.os, nullptr))
    return kst::tools::UsageError("unknown OS \"" + create.os + "\"");
  if (!kst::platform::IsValidUserName(create.user)) {
    return kst::tools::Fail(std::string("--user: ") + kst::platform::kUserNameRule);
  }
  if (!kst::platform::CreateMachine(create, &error)) return kst::tools::Fail(error, kExitFailed);
  // The line is printed only after CreateMachine has succeeded.
  std::printf("created %s: %s, user %s\n", kst::platform::PrefixDir().c_str(),
              OsText(kst::platform::Machine().os).c_str(), create.user.c_str());
  return kExitOk;
}

int Info() {
  MachineInfo info;
  if (!Load(&info)) return kst::tools::kExitError;
  std::printf("prefix:   %s\n", info.prefix.c_str());
  std::printf("os:       %s\n", OsText(info.os).c_str());
  std::printf("user:     %s\n", info.user_name.c_str());
  std::printf("computer: %s\n", info.computer_name.c_str());
  std::printf("admin:    %s\n", info.admin ? "yes" : "no");
  for (const auto& drive : info.drives) {
    std::printf("drive %c:  %-9s %s", drive.letter,
                kst::platform::machine_internal::DriveTypeName(drive.type),
                DriveFolder(info.prefix, drive.letter).c_str());
    // A size of 0 means the drive has no capacity of its own, so none is printed.
    if (drive.size != 0) std::printf(" (%llu bytes)", static_cast<unsigned long long>(drive.size));
    std::printf("\n");
  }
  std::printf("windows:  %s\n", kst::platform::WindowsFolder().c_str());
  std::printf("system:   %s\n", kst::platform::SystemFolder().c_str());
  std::printf("profile:  %s\n", kst::platform::UserProfileFolder().c_str());
  std::printf("temp:     %s\n", kst::platform::GetEnvironmentVariable("TEMP").c_str());
  std::printf("power:    %s\n", PowerRequestText(kst::platform::PendingPowerRequest()));
  // When the service manager cannot be opened the service lines are skipped without a message.
  if (auto manager = kst::platform::ServiceManager::Open(kst::platform::kScManagerConnect)) {
    for (const auto& entry : manager->List()) {
      const bool running = entry.status.current_state == kst::platform::kServiceRunning;
      std::printf("service %s: %s%s %s\n", entry.config.name.c_str(),
                  running ? "running" : "stopped",
                  running ? (" (pid " + std::to_string(entry.status.pid) + ")").c_str() : "",
                  entry.config.binary_path.c_str());
    }
  }
  // The host's own programs appear under Z:; the prefix's are on its drives.
  for (const auto& process : kst::platform::ProcessSnapshot()) {
    // Processes without a module path are skipped too.
    if (process.module_path.empty() || process.module_path.starts_with("Z:")) continue;
    std::printf("program %s: running (pid %u) %s\n", process.exe_name.c_str(), process.pid,
                process.module_path.c_str());
  }
  return kExitOk;
}

int Reboot() {
  MachineInfo info;
  if (!Load(&info)) return kst::tools::kExitError;
  // A restart unloads every driver and ends every service.
  kst::platform::StopAllServices();
  // Services are stopped first, and only then are the file operations waiting for a restart
  // carried out.
  const int done = kst::platform::RunPendingFileOperations();
  std::printf("pending file operations carried out: %d\n", done);
  const kst::platform::PowerRequest request = kst::platform::PendingPowerRequest();
  if (request == kst::platform::PowerRequest::kNone) {
    std::printf("no restart or log-off request\n");
  } else {
    std::printf("%s: cleared\n", PowerRequestText(request));
  }
  // The request is cleared even when there was none, so the prefix always leaves here with no
  // pending request.
  kst::platform::ClearPowerRequest();
  return kExitOk;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  if (args.empty()) return kst::tools::UsageError("a command is needed");
  const std::string command = args.front();
  args.erase(args.begin());
  // create does its own option parsing. info and reboot take no arguments at all, which the checks
  // below enforce.
  if (command == "create") return Create(std::move(args));
  if (command != "info" && command != "reboot")
    return kst::tools::UsageError("unknown command " + command);
  std::string unknown;
  if (!kst::tools::EndOptions(&args, &unknown))
    return kst::tools::UsageError("unknown option " + unknown);
  if (!args.empty()) return kst::tools::UsageError("unexpected argument " + args[0]);
  // When the machine or a hive cannot be loaded, Info and Reboot return kExitError.
  return command == "info" ? Info() : Reboot();
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-machine", ToolMain, argc, argv);
}
