// kst-machine: makes and inspects a machine prefix, and performs what a
// restart of the emulated workstation does.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/posix/registry_hive.h"
#include "platform/power.h"

namespace {
namespace fs = std::filesystem;
using kst::platform::MachineInfo;
using kst::platform::reghive::Hive;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;  // also a missing or damaged prefix

constexpr char kUsage[] =
    "usage: kst-machine create [--prefix DIR] [--os 95|98|me|nt4|2000|xp|vista]\n"
    "                          [--user NAME] [--admin yes|no]\n"
    "       kst-machine info [--prefix DIR]\n"
    "       kst-machine reboot [--prefix DIR]\n";

int Usage(const std::string& complaint) {
  if (!complaint.empty()) std::fprintf(stderr, "kst-machine: %s\n", complaint.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// "--name value" and "--name=value"; false (with *error) for anything else.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<std::string>& allowed,
                  std::map<std::string, std::string>* out, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    if (size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      has_value = true;
    }
    bool known = false;
    for (const std::string& a : allowed) known = known || a == name;
    if (!known) {
      *error = "unknown option " + args[i];
      return false;
    }
    if (!has_value) {
      if (i + 1 == args.size()) {
        *error = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    (*out)[name] = value;
  }
  return true;
}

std::string OsText(const kst::platform::OsVersion& os) {
  char text[96];
  std::snprintf(
      text, sizeof text, "%s (Windows %s %d.%d build %d)", os.name.empty() ? "?" : os.name.c_str(),
      os.platform_id == kst::platform::kPlatformNt ? "NT" : "9x", os.major, os.minor, os.build);
  std::string out = text;
  if (!os.csd.empty()) out += " " + os.csd;
  return out;
}

std::string DriveFolder(const std::string& prefix, char letter) {
  std::string link = prefix + "/dosdevices/" + static_cast<char>(std::tolower(letter)) + ":";
  std::error_code ec;
  fs::path target = fs::read_symlink(link, ec);
  if (ec) return "(not mapped)";
  if (target.is_relative()) target = (fs::path(link).parent_path() / target).lexically_normal();
  return target.string();
}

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
    std::fprintf(stderr, "kst-machine: %s\n", error.c_str());
    return false;
  }
  for (Hive hive : {Hive::kMachine, Hive::kUser}) {
    const std::string problem = kst::platform::reghive::HiveFileProblem(hive);
    if (!problem.empty()) {
      std::fprintf(stderr, "kst-machine: %s: %s\n", kst::platform::reghive::HiveFile(hive).c_str(),
                   problem.c_str());
      return false;
    }
  }
  *out = *info;
  return true;
}

int Create(const std::map<std::string, std::string>& options) {
  kst::platform::CreateMachineOptions create;
  create.prefix =
      options.contains("--prefix") ? options.at("--prefix") : kst::platform::PrefixDir();
  if (options.contains("--os")) create.os = options.at("--os");
  if (options.contains("--user")) create.user = options.at("--user");
  if (options.contains("--admin")) {
    const std::string& admin = options.at("--admin");
    if (admin != "yes" && admin != "no") return Usage("--admin takes yes or no");
    create.admin = admin == "yes";
  }
  if (!kst::platform::OsVersionFromName(create.os, nullptr))
    return Usage("unknown OS \"" + create.os + "\"");
  std::string error;
  if (!kst::platform::CreateMachine(create, &error)) {
    std::fprintf(stderr, "kst-machine: %s\n", error.c_str());
    return kExitFailed;
  }
  std::printf("created %s: %s, user %s\n", kst::platform::PrefixDir().c_str(),
              OsText(kst::platform::Machine().os).c_str(), create.user.c_str());
  return kExitOk;
}

int Info() {
  MachineInfo info;
  if (!Load(&info)) return kExitUsage;
  std::printf("prefix:   %s\n", info.prefix.c_str());
  std::printf("os:       %s\n", OsText(info.os).c_str());
  std::printf("user:     %s\n", info.user_name.c_str());
  std::printf("computer: %s\n", info.computer_name.c_str());
  std::printf("admin:    %s\n", info.admin ? "yes" : "no");
  for (const auto& drive : info.drives) {
    std::printf("drive %c:  %-9s %s\n", drive.letter,
                kst::platform::machine_internal::DriveTypeName(drive.type),
                DriveFolder(info.prefix, drive.letter).c_str());
  }
  std::printf("windows:  %s\n", kst::platform::WindowsFolder().c_str());
  std::printf("system:   %s\n", kst::platform::SystemFolder().c_str());
  std::printf("profile:  %s\n", kst::platform::UserProfileFolder().c_str());
  std::printf("temp:     %s\n", kst::platform::GetEnvironmentVariable("TEMP").c_str());
  std::printf("power:    %s\n", PowerRequestText(kst::platform::PendingPowerRequest()));
  return kExitOk;
}

int Reboot() {
  MachineInfo info;
  if (!Load(&info)) return kExitUsage;
  const int done = kst::platform::RunPendingFileOperations();
  std::printf("pending file operations carried out: %d\n", done);
  const kst::platform::PowerRequest request = kst::platform::PendingPowerRequest();
  if (request == kst::platform::PowerRequest::kNone) {
    std::printf("no restart or log-off request\n");
  } else {
    std::printf("%s: cleared\n", PowerRequestText(request));
  }
  kst::platform::ClearPowerRequest();
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage("");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  std::vector<std::string> allowed = {"--prefix"};
  if (command == "create")
    allowed.insert(allowed.end(), {"--os", "--user", "--admin"});
  else if (command != "info" && command != "reboot")
    return Usage("unknown command " + command);

  std::map<std::string, std::string> options;
  std::string error;
  if (!ParseOptions(args, allowed, &options, &error)) return Usage(error);
  if (command == "create") return Create(options);
  if (options.contains("--prefix")) kst::platform::UsePrefix(options.at("--prefix"));
  return command == "info" ? Info() : Reboot();
}
