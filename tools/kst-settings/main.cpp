// kst-settings: reads and changes the settings of the suite installed in a
// machine prefix, through the same functions the program uses.
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "app/login_record.h"
#include "app/setting_names.h"
#include "app/settings_store.h"
#include "platform/machine.h"
#include "platform/profile.h"
#include "tools/common/prefix_option.h"

namespace {

using kst::app::SettingInfo;
using kst::app::SettingStore;
using kst::platform::RegRoot;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;  // also an unknown setting or an installation without "dir"

constexpr char kUsage[] =
    "usage: kst-settings [--prefix DIR] list\n"
    "       kst-settings [--prefix DIR] get NAME\n"
    "       kst-settings [--prefix DIR] set NAME VALUE\n"
    "       kst-settings [--prefix DIR] clear NAME\n"
    "       kst-settings [--prefix DIR] login\n";

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "kst-settings: %s\n", message.c_str());
  return code;
}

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

RegRoot RootOf(SettingStore store) {
  return store == SettingStore::kMachineString || store == SettingStore::kMachineDword
             ? RegRoot::kLocalMachine
             : RegRoot::kCurrentUser;
}

// The value as text, or nullopt when it is not set.
std::optional<std::string> Read(const SettingInfo& info) {
  switch (info.store) {
    case SettingStore::kIniInt: {
      int32_t value = 0;
      if (!kst::app::GetIntSetting(kst::app::kSettingsSection, info.name, &value)) return {};
      return std::to_string(value);
    }
    case SettingStore::kIniString: {
      std::string text;
      if (!kst::app::GetStringSetting(kst::app::kSettingsSection, info.name, &text)) return {};
      return text;
    }
    case SettingStore::kIniStruct: {
      const std::string ini = kst::app::SettingsIniPath();
      const std::string raw =
          kst::platform::GetProfileString(ini, kst::app::kSettingsSection, info.name, "");
      if (raw.empty()) return {};
      return std::to_string(raw.size() / 2 - 1) + " bytes (see \"login\")";
    }
    case SettingStore::kUserString:
    case SettingStore::kMachineString: {
      uint32_t ignored;
      std::string text =
          kst::app::ReadRegString(RootOf(info.store), kst::app::kSettingsKey, info.name);
      // An empty string and a missing value read alike; a DWORD here is not a string.
      if (text.empty() &&
          kst::app::ReadRegDword(RootOf(info.store), kst::app::kSettingsKey, info.name, &ignored)) {
        return std::to_string(ignored);
      }
      if (text.empty()) return {};
      return text;
    }
    case SettingStore::kUserDword:
    case SettingStore::kMachineDword: {
      uint32_t value = 0;
      if (!kst::app::ReadRegDword(RootOf(info.store), kst::app::kSettingsKey, info.name, &value)) {
        return {};
      }
      return std::to_string(value);
    }
  }
  return {};
}

int Set(const SettingInfo& info, const std::string& value) {
  const std::string name(info.name);
  bool ok = false;
  switch (info.store) {
    case SettingStore::kIniInt: {
      int32_t number = 0;
      if (!ParseInt32(value, &number)) return Fail(kExitUsage, name + " takes a number");
      ok = kst::app::SetIntSetting(kst::app::kSettingsSection, name, number);
      break;
    }
    case SettingStore::kIniString:
      if (value.empty()) return Fail(kExitUsage, "an empty text is not stored; use clear");
      ok = kst::app::SetStringSetting(kst::app::kSettingsSection, name, value);
      break;
    case SettingStore::kIniStruct:
      return Fail(kExitUsage, name + " is the login record and is written by the program");
    case SettingStore::kUserString:
    case SettingStore::kMachineString:
      ok = kst::app::WriteRegString(RootOf(info.store), kst::app::kSettingsKey, name, value);
      break;
    case SettingStore::kUserDword:
    case SettingStore::kMachineDword: {
      int32_t number = 0;
      if (!ParseInt32(value, &number)) return Fail(kExitUsage, name + " takes a number");
      ok = kst::app::WriteRegDword(RootOf(info.store), kst::app::kSettingsKey, name,
                                   static_cast<uint32_t>(number));
      break;
    }
  }
  return ok ? kExitOk : Fail(kExitFailed, "cannot write " + name);
}

int Clear(const SettingInfo& info) {
  const std::string name(info.name);
  bool ok = false;
  switch (info.store) {
    case SettingStore::kIniInt:
      ok = kst::app::ClearIntSetting(kst::app::kSettingsSection, name);
      break;
    case SettingStore::kIniString:
    case SettingStore::kIniStruct:
      ok = kst::platform::WriteProfileString(kst::app::SettingsIniPath(),
                                             kst::app::kSettingsSection, name, std::nullopt);
      break;
    default:
      // Clearing what is already absent is no failure.
      ok =
          kst::app::DeleteRegValue(RootOf(info.store), kst::app::kSettingsKey, name) || !Read(info);
      break;
  }
  return ok ? kExitOk : Fail(kExitFailed, "cannot clear " + name);
}

int PrintLogin() {
  kst::app::LoginRecord record;
  const bool stored = kst::app::LoadLoginRecord(&record);
  std::printf("stored=%s\n", stored ? "yes" : "no");
  std::printf("user_name=%s\n", kst::app::RecordText(record.user_name).c_str());
  std::printf("idle_minutes=%d\n", record.idle_minutes);
  std::printf("sealed_password_tail=%s\n",
              kst::app::RecordText(record.sealed_password_tail).c_str());
  std::printf("password_digest=%s\n", kst::app::RecordText(record.password_digest).c_str());
  std::printf("secure_folder_path=%s\n", kst::app::RecordText(record.secure_folder_path).c_str());
  std::printf("remembered_user_name=%s\n",
              kst::app::RecordText(record.remembered_user_name).c_str());
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kst::tools::TakePrefixOption(&args);
  if (args.empty()) return Fail(kExitUsage, std::string("no command\n") + kUsage);

  const std::string& command = args[0];
  const size_t wanted = command == "set" ? 3 : (command == "get" || command == "clear") ? 2 : 1;
  if ((command != "list" && command != "get" && command != "set" && command != "clear" &&
       command != "login") ||
      args.size() != wanted) {
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }

  std::string error;
  if (!kst::platform::LoadMachine(&error)) return Fail(kExitUsage, error);

  const SettingInfo* info = nullptr;
  if (args.size() >= 2) {
    info = kst::app::FindSetting(args[1]);
    if (info == nullptr) return Fail(kExitUsage, "unknown setting \"" + args[1] + "\"");
  }
  // Registry values need no kst_sys.ini, and "dir" itself must be settable.
  const bool in_registry = info != nullptr && info->store != SettingStore::kIniInt &&
                           info->store != SettingStore::kIniString &&
                           info->store != SettingStore::kIniStruct;
  if (!in_registry && kst::app::SettingsIniPath().empty()) {
    return Fail(kExitUsage,
                "HKEY_LOCAL_MACHINE\\Software\\Quillon\\kstguard has no \"dir\": no "
                "installation here");
  }

  if (command == "list") {
    for (const SettingInfo& each : kst::app::AllSettings()) {
      const auto value = Read(each);
      std::printf("%.*s=%s\n", static_cast<int>(each.name.size()), each.name.data(),
                  value ? value->c_str() : "(not set)");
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
  return Clear(*info);
}
