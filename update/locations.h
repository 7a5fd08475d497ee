// Where updates come from: the base addresses the installer configured, and
// the local folder they are fetched into.
#pragma once

#include <string>
#include <string_view>

namespace kst::update {

struct UpdateLocations {
  std::string update;       // ends in "/" unless empty
  std::string definitions;  // ends in "/" unless empty
  std::string page;
};

// From the installer's values (core/setting_names.h), read anew at every use, so a changed location takes effect at the next run.
UpdateLocations ReadUpdateLocations();

// "<installation folder>kgdownload\<name>" ("" when the folder is unknown).
std::string DownloadPath(std::string_view name);

}  // namespace kst::update
