// kst-settings: reads and changes the settings of the suite installed in a
// machine prefix, through the same functions the program uses.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "core/login_record.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "tools/common/tool_command_line.h"
#include "tools/common/guarded_main.h"

namespace {

using kst::core::SettingInfo;
using kst::core::SettingStore;
using kst::platform::RegRoot;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
// Exit 2 also covers a prefix that cannot be loaded and a missing installation folder.
constexpr int kExitUsage = kst::tools::kExitError;  // also an unknown setting or no installation

constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-settings",
    .synopsis =
        "list\n"
        "get NAME\n"
        "set NAME VALUE\n"
        "clear NAME\n"
        "login",
    .purpose = "Reads and changes the settings of the suite installed in a machine prefix.",
    .body =
        "Commands:\n"
        "  list            every setting as NAME=VALUE, then indented what it\n"
        "                  means and the values it takes\n"
        "  get NAME        one setting's value, or \"not set\"\n"
        "  set NAME VALUE  store a value (numbers in decimal or 0x hex); a number\n"
        "                  outside what the setting takes is refused\n"
        "  clear NAME      remove the value, so the default applies\n"
        "  login           the fields of the stored login record\n"
        "\n"
        "Switches that KstApp.exe reads only when it starts (pps, autoproc ...)\n"
        "take effect at its next start; set says so. docs/settings.md has the\n"
        "same table.\n",
    .exit_status =
        "  0  done\n"
        "  1  the value could not be written or cleared\n"
        "  2  a bad command line, an unknown setting, or no installation\n",
};

// Like kst::tools::Fail, but with an exit code chosen by the caller.
int Fail(int code, const std::string& message) { return kst::tools::Fail(message, code); }

// "0x" needs at least one digit after it. Hex is read as unsigned and cast, so "0xFFFFFFFF"
// becomes -1. Decimal takes INT32_MIN..UINT32_MAX, so "4294967295" is also -1. A leading '+',
// trailing text or empty input fails.
bool ParseInt32(const std::string& text, int32_t* out) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    begin += 2;
    base = 16;
  }
  if (base == 16) {
    uint32_t value = 0;
    const auto [p, ec] = std::from_chars(begin, end, value, 16);
    if (ec != std::errc() || p != end) return false;
    *out = static_cast<int32_t>(value);
    return true;
  }
  int64_t value = 0;
  const auto [p, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || p != end || value < INT32_MIN || value > UINT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// Only the two machine stores map to HKLM; every other store, INI ones included, maps to the
// current user.
RegRoot RootOf(SettingStore store) {
  return store == SettingStore::kMachineString || store == SettingStore::kMachineDword
             ? RegRoot::kLocalMachine
             : RegRoot::kCurrentUser;
}

// The value as text, or nullopt when it is not set.
std::optional<std::string> Read(const SettingInfo& info) {
  // Each store is read in its own way; returning {} means "not set".
  switch (info.store) {
    case SettingStore::kIniInt: {
      int32_t value = 0;
      if (!kst::core::GetIntSetting(kst::core::kSettingsSection, info.name, &value)) return {};
      return std::to_string(value);
    }
    case SettingStore::kIniString: {
      std::string text;
      if (!kst::core::GetStringSetting(kst::core::kSettingsSection, info.name, &text)) return {};
      return text;
    }
    case SettingStore::kIniStruct: {
      const std::string ini = kst::core::SettingsIniPath();
      const std::string raw =
          kst::platform::GetProfileString(ini, kst::core::kSettingsSection, info.name, "");
      if (raw.empty()) return {};
      // Only a size is shown, never the contents: a 10-character value reports 4 bytes.
      return std::to_string(raw.size() / 2 - 1) + " bytes (see \"login\")";
    }
    case SettingStore::kUserString:
    case SettingStore::kMachineString: {
      uint32_t ignored;
      std::string text =
          kst::core::ReadRegString(RootOf(info.store), kst::core::kSettingsKey, info.name);
      // An empty string and a missing value read alike; a DWORD here is not a string.
      if (text.empty() && kst::core::ReadRegDword(RootOf(info.store), kst::core::kSettingsKey,
                                                  info.name, &ignored)) {
        return std::to_string(ignored);
      }
      if (text.empty()) return {};
      return text;
    }
    case SettingStore::kUserDword:
    case SettingStore::kMachineDword: {
      uint32_t value = 0;
      if (!kst::core::ReadRegDword(RootOf(info.store), kst::core::kSettingsKey, info.name,
                                   &value)) {
        return {};
      }
      return std::to_string(value);
    }
  }
  // Reached only for a store value outside the cases above.
  return {};
}

// False, with the error given, for a number the setting does not take.
bool InRange(const SettingInfo& info, int32_t number) {
  // max below min means the setting has no numeric range, so any number passes. The message is
  // printed here, and the caller picks the exit code.
  if (info.max < info.min || (number >= info.min && number <= info.max)) return true;
  kst::tools::Fail(std::string(info.name) + " takes " + std::string(info.values) + ", not " +
                   std::to_string(number));
  return false;
}

// For numbers the order is parse, range check, then write. The note about KstApp.exe starts is
// printed only after a successful write.
int Set(const SettingInfo& info, const std::string& value) {
  const std::string name(info.name);
  bool ok = false;
  switch (info.store) {
    case SettingStore::kIniInt: {
      int32_t number = 0;
      if (!ParseInt32(value, &number)) return Fail(kExitUsage, name + " takes a number");
      if (!InRange(info, number)) return kExitUsage;
      ok = kst::core::SetIntSetting(kst::core::kSettingsSection, name, number);
      break;
    }
    case SettingStore::kIniString:
      // Registry strings below accept an empty value; INI strings do not.
      if (value.empty()) return Fail(kExitUsage, "an empty text is not stored; use clear");
      ok = kst::core::SetStringSetting(kst::core::kSettingsSection, name, value);
      break;
    case SettingStore::kIniStruct:
      return Fail(kExitUsage, name + " is the login record and is written by the program");
    case SettingStore::kUserString:
    case SettingStore::kMachineString:
      ok = kst::core::WriteRegString(RootOf(info.store), kst::core::kSettingsKey, name, value);
      break;
    case SettingStore::kUserDword:
    case SettingStore::kMachineDword: {
      int32_t number = 0;
      if (!ParseInt32(value, &number)) return Fail(kExitUsage, name + " takes a number");
      if (!InRange(info, number)) return kExitUsage;
      // A negative number is stored as its 32-bit pattern: -1 becomes 0xFFFFFFFF.
      ok = kst::core::WriteRegDword(RootOf(info.store), kst::core::kSettingsKey, name,
                                    static_cast<uint32_t>(number));
      break;
    }
  }
  if (!ok) return Fail(kExitFailed, "cannot write " + name);
  if (info.read_at_start) {
    std::printf(
        "%s is read when KstApp.exe starts: a running one keeps the old value until "
        "its next start\n",
        name.c_str());
  }
  return kExitOk;
}

// INI strings and the login record are removed by writing no value to their key in kst_sys.ini.
int Clear(const SettingInfo& info) {
  const std::string name(info.name);
  bool ok = false;
  switch (info.store) {
    case SettingStore::kIniInt:
      ok = kst::core::ClearIntSetting(kst::core::kSettingsSection, name);
      break;
    case SettingStore::kIniString:
    case SettingStore::kIniStruct:
      ok = kst::platform::WriteProfileString(kst::core::SettingsIniPath(),
                                             kst::core::kSettingsSection, name, std::nullopt);
      break;
    default:
      // Clearing what is already absent is no failure.
      ok = kst::core::DeleteRegValue(RootOf(info.store), kst::core::kSettingsKey, name) ||
           !Read(info);
      break;
  }
  return ok ? kExitOk : Fail(kExitFailed, "cannot clear " + name);
}

// Printed even when no record is stored (stored=no); the fields then come from a
// default-constructed record.
int PrintLogin() {
  kst::core::LoginRecord record;
  const bool stored = kst::core::LoadLoginRecord(&record);
  std::printf("stored=%s\n", stored ? "yes" : "no");
  std::printf("user_name=%s\n", kst::core::RecordText(record.user_name).c_str());
  std::printf("idle_minutes=%d\n", record.idle_minutes);
  std::printf("sealed_password_tail=%s\n",
              kst::core::RecordText(record.sealed_password_tail).c_str());
  std::printf("password_digest=%s\n", kst::core::RecordText(record.password_digest).c_str());
  std::printf("secure_folder_path=%s\n", kst::core::RecordText(record.secure_folder_path).c_str());
  std::printf("remembered_user_name=%s\n",
              kst::core::RecordText(record.remembered_user_name).c_str());
  return kExitOk;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartToolOperands(kHelp, argc, argv, &args)) return *done;
  if (args.empty()) return kst::tools::UsageError("a command is needed");

  const std::string& command = args[0];
  if (command != "list" && command != "get" && command != "set" && command != "clear" &&
      command != "login")
    return kst::tools::UsageError("unknown command " + command);
  // Argument counts including the command: set 3, get and clear 2, list and login 1.
  const size_t wanted = command == "set" ? 3 : (command == "get" || command == "clear") ? 2 : 1;
  if (args.size() != wanted) {
    return kst::tools::UsageError(command + (wanted == 1   ? " takes no arguments"
                                             : wanted == 2 ? " takes one NAME"
                                                           : " takes NAME and VALUE"));
  }

  std::string error;
  // A prefix that will not load exits with the usage code, as the help text says.
  if (!kst::platform::LoadMachine(&error)) return Fail(kExitUsage, error);

  const SettingInfo* info = nullptr;
  // A setting is looked up only for get, set and clear; list and login leave info null.
  if (args.size() >= 2) {
    info = kst::core::FindSetting(args[1]);
    if (info == nullptr) return Fail(kExitUsage, "unknown setting \"" + args[1] + "\"");
  }
  // Registry values need no kst_sys.ini, and "dir" itself must be settable.
  const bool in_registry = info != nullptr && info->store != SettingStore::kIniInt &&
                           info->store != SettingStore::kIniString &&
                           info->store != SettingStore::kIniStruct;
  if (!in_registry && kst::core::SettingsIniPath().empty()) {
    return Fail(kExitUsage,
                "HKEY_LOCAL_MACHINE\\Software\\Quillon\\kstguard has no \"dir\": no "
                "installation here");
  }

  if (command == "list") {
    // Name, meaning and values are printed by size and data through %.*s. An unset value shows as
    // "(not set)".
    for (const SettingInfo& each : kst::core::AllSettings()) {
      const auto value = Read(each);
      std::printf("%.*s=%s\n    %.*s Values: %.*s.%s\n", static_cast<int>(each.name.size()),
                  each.name.data(), value ? value->c_str() : "(not set)",
                  static_cast<int>(each.meaning.size()), each.meaning.data(),
                  static_cast<int>(each.values.size()), each.values.data(),
                  each.read_at_start ? " Read when KstApp.exe starts." : "");
    }
    return kExitOk;
  }
  if (command == "login") return PrintLogin();
  if (command == "get") {
    const auto value = Read(*info);
    std::printf("%s\n", value ? value->c_str() : "not set");
    return kExitOk;
  }
  if (command == "set") return Set(*info, args[2]);
  // clear is the only command left at this point, and info is set for it.
  return Clear(*info);
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-settings", ToolMain, argc, argv);
}
