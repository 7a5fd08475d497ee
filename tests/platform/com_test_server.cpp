// A small in-process server: one class, registration through the platform's
// script, and the four exports.
#include <cstdlib>

#include "platform/library.h"
#include "platform/machine.h"
#include "platform/processes.h"
#include "tests/platform/com_test_interfaces.h"

namespace kst::platform::comtest {
namespace {

// Greeter gets its IUnknown part from ComObject and supplies only the two IPoliteGreeter methods,
// so one object answers for both IGreeter and IPoliteGreeter.
class Greeter : public ComObject<IPoliteGreeter> {
 public:
  // The answer is PrefixDir() as this module's own copy of the platform computes it, and the call
  // reports kSOk whatever that value is.
  HResult MachinePrefix(std::string* out) override {
    *out = PrefixDir();
    return kSOk;
  }
  HResult Bow() override { return kSOk; }
};

// DllRegisterServer and DllUnregisterServer both build their record here, so both work on the same
// CLSID, ProgIDs and type library.
ServerClassInfo Info() {
  ServerClassInfo info;
  info.clsid = kClsidGreeter;
  info.description = "Greeter Class";
  info.prog_id = "ComTest.Greeter.1";
  info.version_independent_prog_id = "ComTest.Greeter";
  info.type_library =
      TypeLibraryInfo{GuidOf("{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A10}"), "ComTest 1.0 Type Library"};
  return info;
}

}  // namespace
}  // namespace kst::platform::comtest

using namespace kst::platform;

// kClsidGreeter is passed as the one class this module serves, next to the CLSID and IID the
// caller asked for.
KST_SERVER_EXPORT HResult DllGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
  return ServeClass<comtest::Greeter>(comtest::kClsidGreeter, clsid, iid, out);
}

KST_SERVER_EXPORT HResult DllCanUnloadNow() { return ModuleCanUnload() ? kSOk : kSFalse; }

KST_SERVER_EXPORT HResult DllRegisterServer() {
  // The address of this export locates the module's own file, which is the path written into the
  // registration.
  return RegisterServerClass(comtest::Info(), ModulePathOf(reinterpret_cast<void*>(&DllRegisterServer)));
}

KST_SERVER_EXPORT HResult DllUnregisterServer() { return UnregisterServerClass(comtest::Info()); }

// Refuses to be loaded while COMTEST_REFUSE_LOAD is set.
KST_SERVER_EXPORT int DllMain(kst::platform::Library, uint32_t reason, void*) {
  // Only a process attach can be refused; every other reason returns 1.
  return reason != kst::platform::kDllProcessAttach || !std::getenv("COMTEST_REFUSE_LOAD");
}
