/*
 * Lists a key's subkey names and values by index until enumeration reports kErrorNoMoreItems,
 * which counts as success; any other code is returned unchanged. ForEachSubkey then opens each
 * listed subkey for reading and hands it to a callback, which the query and export commands use to
 * walk a tree.
 */
#include "tools/kst-reg/key_listing.h"

#include "platform/win_error.h"

namespace kst::regtool {

uint32_t ListSubkeys(const platform::RegKey& key, std::vector<std::string>* names) {
  names->clear();
  std::string name;
  uint32_t error = 0;
  for (uint32_t i = 0; (error = platform::RegEnumKey(key, i, &name)) == 0; ++i)
    names->push_back(name);
  return error == platform::kErrorNoMoreItems ? 0 : error;
}

uint32_t ListValues(const platform::RegKey& key, std::vector<platform::RegValue>* values) {
  values->clear();
  platform::RegValue value;
  uint32_t error = 0;
  for (uint32_t i = 0; (error = platform::RegEnumValue(key, i, &value)) == 0; ++i)
    values->push_back(std::move(value));
  return error == platform::kErrorNoMoreItems ? 0 : error;
}

uint32_t ForEachSubkey(
    const platform::RegKey& key, const std::vector<std::string>& names,
    const std::function<uint32_t(const platform::RegKey&, const std::string&)>& fn) {
  for (const std::string& name : names) {
    platform::RegKey child;
    uint32_t error = platform::RegOpenKey(key, name, platform::kKeyRead, &child);
    // A subkey deleted between listing and opening is skipped rather than failing the walk.
    if (error == platform::kErrorFileNotFound) continue;
    // The callback runs only when the open succeeded, and the first non-zero result from either
    // the open or the callback ends the loop.
    if (!error) error = fn(child, name);
    if (error) return error;
  }
  return 0;
}

}  // namespace kst::regtool
