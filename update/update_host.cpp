/*
 * StoredVersionsHost reads the two installed versions from the settings once, at construction, and
 * keeps them in atomics for any thread. Later calls to SetInstalledVersion change only these
 * in-memory values, not the settings.
 */
#include "update/update_host.h"

#include "core/setting_names.h"
#include "core/settings_store.h"

namespace kst::update {

StoredVersionsHost::StoredVersionsHost() {
  int32_t value = 0;
  // A value that is not stored leaves the version at 0.
  if (core::GetIntSetting(core::kSettingsSection, core::setting::kHackVer, &value)) threat_ = value;
  value = 0;
  if (core::GetIntSetting(core::kSettingsSection, core::setting::kWebVer, &value)) website_ = value;
}

int32_t StoredVersionsHost::InstalledVersion(Database db) {
  return db == Database::kThreat ? threat_.load() : website_.load();
}

void StoredVersionsHost::SetInstalledVersion(Database db, int32_t version) {
  (db == Database::kThreat ? threat_ : website_) = version;
}

}  // namespace kst::update
