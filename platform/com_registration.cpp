// The registry keys of an in-process server, as its registration script
// writes and removes them.
#include <string>

#include "platform/com.h"
#include "platform/registry.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// Writes the default value (and optional named values) of a key, making it.
bool WriteKey(std::string_view path, std::string_view default_text,
              std::initializer_list<std::pair<const char*, std::string>> values = {}) {
  RegKey key;
  if (RegCreateKey(RootKey(RegRoot::kClassesRoot), path, kKeyAllAccess, &key) != 0) return false;
  // An empty default text leaves the default value unset, so the key is only created, as
  // Programmable is below.
  if (!default_text.empty() && RegSetString(key, "", default_text) != 0) return false;
  for (const auto& [name, text] : values) {
    if (RegSetString(key, name, text) != 0) return false;
  }
  return true;
}

uint32_t DeleteTreeIfPresent(std::string_view path) {
  const uint32_t rc = RegDeleteTree(RootKey(RegRoot::kClassesRoot), path);
  // A tree that is already gone counts as removed, so unregistering what was never or only partly
  // registered still succeeds.
  return rc == kErrorFileNotFound ? 0 : rc;
}

std::string FolderOf(std::string_view path) {
  // Text before the last backslash: "C:\app\a.dll" gives "C:\app"; a path with no backslash gives
  // an empty folder.
  const size_t slash = path.find_last_of('\\');
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash));
}

}  // namespace

HResult RegisterServerClass(const ServerClassInfo& info, std::string_view library_path) {
  const std::string clsid = GuidToString(info.clsid);
  const std::string class_key = "CLSID\\" + clsid;
  // Each later write is chained with && on ok, so the first failure skips the rest; keys already
  // written stay, and the result is kSelfRegEClass.
  bool ok = WriteKey(class_key, info.description);
  if (!info.prog_id.empty()) {
    ok = ok && WriteKey(class_key + "\\ProgID", info.prog_id) &&
         WriteKey(info.prog_id, info.description) &&
         WriteKey(info.prog_id + "\\CLSID", clsid);
  }
  if (!info.version_independent_prog_id.empty()) {
    const std::string& vi = info.version_independent_prog_id;
    ok = ok && WriteKey(class_key + "\\VersionIndependentProgID", vi) &&
         WriteKey(vi, info.description) && WriteKey(vi + "\\CLSID", clsid) &&
         (info.prog_id.empty() || WriteKey(vi + "\\CurVer", info.prog_id));
  }
  ok = ok && WriteKey(class_key + "\\InprocServer32", library_path,
                      {{"ThreadingModel", info.threading_model}});
  ok = ok && WriteKey(class_key + "\\Programmable", "");
  if (info.type_library) {
    const TypeLibraryInfo& lib = *info.type_library;
    const std::string libid = GuidToString(lib.libid);
    // One key per library version, such as TypeLib\{libid}\1.0 for version "1.0", under which the
    // path, flags and help folder go.
    const std::string lib_key = "TypeLib\\" + libid + "\\" + lib.version;
    ok = ok && WriteKey(class_key + "\\TypeLib", libid) && WriteKey(lib_key, lib.name) &&
         WriteKey(lib_key + "\\0\\win32", library_path) && WriteKey(lib_key + "\\FLAGS", "0") &&
         WriteKey(lib_key + "\\HELPDIR", FolderOf(library_path));
  }
  return ok ? kSOk : kSelfRegEClass;
}

HResult UnregisterServerClass(const ServerClassInfo& info) {
  // Each later deletion runs only while rc is 0, so the first real failure stops the rest and
  // decides the result.
  uint32_t rc = DeleteTreeIfPresent("CLSID\\" + GuidToString(info.clsid));
  if (!info.prog_id.empty() && rc == 0) rc = DeleteTreeIfPresent(info.prog_id);
  if (!info.version_independent_prog_id.empty() && rc == 0)
    rc = DeleteTreeIfPresent(info.version_independent_prog_id);
  if (info.type_library && rc == 0) {
    const std::string lib_key = "TypeLib\\" + GuidToString(info.type_library->libid);
    rc = DeleteTreeIfPresent(lib_key + "\\" + info.type_library->version);
    // The library's own key goes with its last version.
    RegKey key;
    std::string name;
    // Index 0 failing to enumerate means no version subkey remains; only then is the libid key
    // removed, and a failed open leaves both the key and rc untouched.
    if (rc == 0 && RegOpenKey(RootKey(RegRoot::kClassesRoot), lib_key, kKeyRead, &key) == 0 &&
        RegEnumKey(key, 0, &name) != 0) {
      rc = DeleteTreeIfPresent(lib_key);
    }
  }
  return rc == 0 ? kSOk : kSelfRegEClass;
}

}  // namespace kst::platform
