#include "core/login_record.h"

#include <cstring>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/profile.h"

namespace kst::core {

bool LoadLoginRecord(LoginRecord* record) {
  std::memset(record, 0, sizeof(*record));
  const std::string ini = SettingsIniPath();
  // The struct read leaves the buffer untouched on failure, so a damaged
  // entry yields the zero record.
  const bool read =
      !ini.empty() && platform::GetProfileStruct(ini, kSettingsSection, setting::kLoginRecord,
                                                 record, sizeof(*record));
  if (record->idle_minutes < kMinIdleMinutes || record->idle_minutes > kMaxIdleMinutes) {
    record->idle_minutes = kDefaultIdleMinutes;
  }
  return read;
}

bool SaveLoginRecord(const LoginRecord& record) {
  const std::string ini = SettingsIniPath();
  if (ini.empty()) return false;
  return platform::WriteProfileStruct(ini, kSettingsSection, setting::kLoginRecord, &record,
                                      sizeof(record));
}

}  // namespace kst::core
