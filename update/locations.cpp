#include "update/locations.h"

#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/registry.h"

namespace kst::update {
namespace {

// Names are appended to a location, so a configured folder address without
// its closing slash still names files inside that folder.
std::string AsFolder(std::string url) {
  if (!url.empty() && url.back() != '/') url += '/';
  return url;
}

}  // namespace

UpdateLocations ReadUpdateLocations() {
  UpdateLocations locations;
  const auto read = [](const char* value) {
    return core::ReadRegString(platform::RegRoot::kLocalMachine, core::kSettingsKey, value);
  };
  locations.update = AsFolder(read(core::setting::kUpdateUrl));
  locations.definitions = AsFolder(read(core::setting::kDefinitionsUrl));
  locations.page = read(core::setting::kUpdatePage);
  return locations;
}

std::string DownloadPath(std::string_view name) {
  const std::string folder = core::InstallPath(core::kDownloadFolderName);
  return folder.empty() ? folder : folder + "\\" + std::string(name);
}

}  // namespace kst::update
