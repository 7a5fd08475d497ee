// The library's exports: its class, its unloading, its registration with
// the browser, and its refusal to run anywhere but in the browser.
#include "kgbho/browser_helper.h"
#include "platform/library.h"
#include "platform/name_case.h"
#include "platform/processes.h"
#include "platform/registry.h"

using namespace kst::platform;

namespace {

ServerClassInfo BrowserHelperClass() {
  ServerClassInfo info;
  info.clsid = kst::kgbho::kClsidBrowserHelper;
  info.description = "DarAvOD Class";
  info.prog_id = "KgBho.DarAvOD.1";
  info.version_independent_prog_id = "KgBho.DarAvOD";
  info.type_library = TypeLibraryInfo{kst::kgbho::kBrowserHelperTypeLibrary, "KgBho 1.0 Type Library"};
  return info;
}

std::string HelperKey() {
  return std::string(kBrowserHelperObjectsKey) + "\\" + GuidToString(kst::kgbho::kClsidBrowserHelper);
}

}  // namespace

// The shell loads browser helpers too; this one belongs to the browser only.
KST_SERVER_EXPORT int DllMain(Library, uint32_t reason, void*) {
  if (reason != kDllProcessAttach) return 1;
  return LowerAscii(OwnModulePath()).find("explorer.exe") == std::string::npos;
}

KST_SERVER_EXPORT HResult DllGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
  return ServeClass<kst::kgbho::BrowserHelper>(kst::kgbho::kClsidBrowserHelper, clsid, iid, out);
}

KST_SERVER_EXPORT HResult DllCanUnloadNow() { return ModuleCanUnload() ? kSOk : kSFalse; }

KST_SERVER_EXPORT HResult DllRegisterServer() {
  const HResult hr = RegisterServerClass(
      BrowserHelperClass(), ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
  if (Failed(hr)) return hr;
  RegKey key;
  return RegCreateKey(RootKey(RegRoot::kLocalMachine), HelperKey(), kKeyAllAccess, &key) == 0
             ? kSOk
             : kSelfRegEClass;
}

KST_SERVER_EXPORT HResult DllUnregisterServer() {
  const uint32_t rc = RegDeleteTree(RootKey(RegRoot::kLocalMachine), HelperKey());
  const HResult hr = UnregisterServerClass(BrowserHelperClass());
  return rc == 0 || rc == 2 ? hr : kSelfRegEClass;
}
