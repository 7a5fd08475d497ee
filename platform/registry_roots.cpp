/*
 * Maps the three registry root names, long and short, to RegRoot and back, and builds the open key
 * that stands for a root itself.
 */
#include <string_view>

#include "platform/name_case.h"
#include "platform/registry.h"

namespace kst::platform {
namespace {

struct RootName {
  RegRoot root;
  const char* long_name;
  const char* short_name;
};
constexpr RootName kRoots[] = {
    {RegRoot::kClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RegRoot::kCurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RegRoot::kLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
};

}  // namespace

bool ParseRegRoot(std::string_view name, RegRoot* out) {
  for (const RootName& r : kRoots) {
    // Matches without case, so "hkcu" and "HKEY_Current_User" both give kCurrentUser; *out is left
    // untouched when nothing matches.
    if (NamesEqualNoCase(name, r.long_name) || NamesEqualNoCase(name, r.short_name)) {
      *out = r.root;
      return true;
    }
  }
  return false;
}

const char* RegRootName(RegRoot root) {
  for (const RootName& r : kRoots) {
    if (r.root == root) return r.long_name;
  }
  // A RegRoot value missing from kRoots gets an empty name rather than null.
  return "";
}

RegKey RootKey(RegRoot root) { return RegKey(root, std::string(), kKeyAllAccess); }

}  // namespace kst::platform
