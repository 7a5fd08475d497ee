// The library's exports: its class, its unloading, and its registration.
#include "kstctrl/context_menu.h"
#include "platform/processes.h"

using namespace kst::platform;

namespace {

// One description serves both registration and unregistration, so both name the same class,
// ProgIDs and type library.
ServerClassInfo ContextMenuClass() {
  ServerClassInfo info;
  info.clsid = kst::kstctrl::kClsidContextMenu;
  info.description = "CKSTctrlMenu Class";
  info.prog_id = "KstCtrl.CKSTctrlMenu.1";
  info.version_independent_prog_id = "KstCtrl.CKSTctrlMenu";
  info.type_library = TypeLibraryInfo{kst::kstctrl::kContextMenuTypeLibrary, "KstCtrl 1.0 Type Library"};
  return info;
}

}  // namespace

// Passes the library's one class id together with the requested one to ServeClass.
KST_SERVER_EXPORT HResult DllGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
  return ServeClass<kst::kstctrl::ContextMenu>(kst::kstctrl::kClsidContextMenu, clsid, iid, out);
}

// Returning S_FALSE keeps the library loaded while ModuleCanUnload says no.
KST_SERVER_EXPORT HResult DllCanUnloadNow() { return ModuleCanUnload() ? kSOk : kSFalse; }

KST_SERVER_EXPORT HResult DllRegisterServer() {
  // The path comes from the address of this function, so the file registered is the one holding
  // this code.
  return RegisterServerClass(ContextMenuClass(),
                             ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer)));
}

KST_SERVER_EXPORT HResult DllUnregisterServer() { return UnregisterServerClass(ContextMenuClass()); }
