// The COM port: GUIDs, objects and their references, class factories,
// creation by CLSID in process and through registered server libraries.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

#include "platform/com.h"
#include "platform/library.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "tests/platform/com_test_interfaces.h"
#include "tests/support/temp_prefix.h"

namespace kst::platform {
namespace {

using comtest::IGreeter;
using comtest::IPoliteGreeter;
using testing::RunTool;
using testing::TempPrefix;
using testing::ToolPath;

constexpr Guid kClsidProbe = GuidOf("{0D3C5E7A-1B2C-4D5E-8F90-A1B2C3D4E5F6}");

// A second interface beside the greeters; its protected destructor keeps callers from deleting an
// object through an IOther pointer.
class IOther : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{0D3C5E7A-1B2C-4D5E-8F90-A1B2C3D4E5F7}");
  virtual int Value() = 0;

 protected:
  ~IOther() = default;
};

// Counts live Probe objects, so tests can see exactly when the last Release destroys one.
int g_probes_alive = 0;

class Probe : public ComObject<IPoliteGreeter, IOther> {
 public:
  Probe() { ++g_probes_alive; }
  ~Probe() override { --g_probes_alive; }
  HResult MachinePrefix(std::string* out) override {
    *out = "probe";
    return kSOk;
  }
  HResult Bow() override { return kSOk; }
  int Value() override { return 42; }
};

std::string ClassesString(const std::string& path, const std::string& name = "") {
  RegKey key;
  if (RegOpenKey(RootKey(RegRoot::kClassesRoot), path, kKeyRead, &key) != 0) return "<no key>";
  RegValue value;
  std::string text;
  if (RegQueryValue(key, name, &value) != 0 || !RegValueAsString(value, &text)) return "<none>";
  return text;
}

bool ClassesKeyExists(const std::string& path) {
  RegKey key;
  return RegOpenKey(RootKey(RegRoot::kClassesRoot), path, kKeyRead, &key) == 0;
}

TEST(GuidTest, ParsesOnlyTheRegistryForm) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Only the braced form with five hex groups is accepted, in either case; missing braces, a
  // misplaced dash, a non-hex digit, trailing text and the empty string are all refused.
  const Case cases[] = {
      {"{A8C3260D-CC09-49D3-9CBB-B2041537722A}", true},
      {"{a8c3260d-cc09-49d3-9cbb-b2041537722a}", true},
      {"A8C3260D-CC09-49D3-9CBB-B2041537722A", false},
      {"{A8C3260D-CC09-49D3-9CBB-B2041537722A", false},
      {"{A8C3260D-CC0949D3-9CBB-B2041537722A-}", false},
      {"{A8C3260D-CC09-49D3-9CBB-B2041537722G}", false},
      {"{A8C3260D-CC09-49D3-9CBB-B2041537722A}x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    Guid g;
    EXPECT_EQ(ParseGuid(c.text, &g), c.ok) << c.text;
  }
}

TEST(GuidTest, FormatsUpperCaseWithBraces) {
  Guid g;
  ASSERT_TRUE(ParseGuid("{f081d70d-477f-11d9-95ec-004095356f63}", &g));
  // Lower-case input formats back in upper case with braces; data1 holds the first group as a
  // number and data4[7] the last byte.
  EXPECT_EQ(GuidToString(g), "{F081D70D-477F-11D9-95EC-004095356F63}");
  EXPECT_EQ(g, GuidOf("{F081D70D-477F-11D9-95EC-004095356F63}"));
  EXPECT_EQ(g.data1, 0xF081D70Du);
  EXPECT_EQ(g.data4[7], 0x63);
  EXPECT_NE(GuidHash()(g), GuidHash()(IUnknown::kIid));
}

TEST(ComObjectTest, QueryInterfaceAnswersEachInterfaceAndItsParents) {
  auto probe = MakeCom<Probe>();
  ComPtr<IUnknown> via_greeter, via_other;
  ComPtr<IGreeter> greeter;
  ComPtr<IOther> other;
  // Asking for IGreeter succeeds though Probe lists IPoliteGreeter, so the parents of each
  // interface are answered too.
  ASSERT_EQ(probe->QueryInterface(IGreeter::kIid, greeter.PutVoid()), kSOk);
  ASSERT_EQ(probe->QueryInterface(IOther::kIid, other.PutVoid()), kSOk);
  EXPECT_EQ(other->Value(), 42);
  // One identity whichever interface is asked.
  ASSERT_EQ(greeter.As(&via_greeter), kSOk);
  ASSERT_EQ(other.As(&via_other), kSOk);
  EXPECT_EQ(via_greeter.get(), via_other.get());

  // out starts non-null so the test sees a refused QueryInterface set it to null; a null out
  // pointer gives kEPointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(probe->QueryInterface(IClassFactory::kIid, &out), kENoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(probe->QueryInterface(IOther::kIid, nullptr), kEPointer);
}

TEST(ComObjectTest, LastReleaseDestroysAndModuleCountsFollow) {
  // The module count covers every live object, so a raw new Probe alone keeps the module from
  // unloading.
  ASSERT_TRUE(ModuleCanUnload());
  IPoliteGreeter* raw = new Probe();
  EXPECT_FALSE(ModuleCanUnload());
  ComPtr<IOther> other;
  ASSERT_EQ(raw->QueryInterface(IOther::kIid, other.PutVoid()), kSOk);
  // Release returns the remaining count, 1, because other still holds a reference; its Reset drops
  // the last one and destroys the object.
  EXPECT_EQ(raw->Release(), 1u);
  EXPECT_EQ(g_probes_alive, 1);
  other.Reset();
  EXPECT_EQ(g_probes_alive, 0);
  EXPECT_TRUE(ModuleCanUnload());

  auto factory = MakeCom<ClassFactory<Probe>>();
  // A lock outlives the factory that took it; only ModuleLockServer(false) releases it.
  EXPECT_EQ(factory->LockServer(true), kSOk);
  factory.Reset();
  EXPECT_FALSE(ModuleCanUnload()) << "a locked server stays loaded";
  ModuleLockServer(false);
  EXPECT_TRUE(ModuleCanUnload());
}

TEST(ClassFactoryTest, MakesObjectsAndRefusesAggregation) {
  auto factory = MakeCom<ClassFactory<Probe>>();
  auto outer = MakeCom<Probe>();
  void* out = nullptr;
  // A non-null outer object means aggregation, which is refused with out left null.
  EXPECT_EQ(factory->CreateInstance(static_cast<IOther*>(outer.get()), IOther::kIid, &out), kClassENoAggregation);
  EXPECT_EQ(out, nullptr);
  // The object is made and then destroyed because it lacks the asked interface, so the count stays
  // at 1, only outer.
  EXPECT_EQ(factory->CreateInstance(nullptr, IClassFactory::kIid, &out), kENoInterface);
  EXPECT_EQ(g_probes_alive, 1) << "an object that answers no asked interface is destroyed";
  ComPtr<IOther> other;
  ASSERT_EQ(factory->CreateInstance(nullptr, IOther::kIid, other.PutVoid()), kSOk);
  EXPECT_EQ(other->Value(), 42);
}

TEST(CoCreateInstanceTest, ClassesThisModuleRegisteredAreFoundWithoutTheRegistry) {
  TempPrefix prefix;
  ComPtr<IOther> other;
  EXPECT_EQ(CreateInstance(kClsidProbe, &other), kRegDbEClassNotReg);
  uint32_t cookie = 0;
  // Registering the class in this module makes CreateInstance find it; revoking the same cookie
  // twice gives kEInvalidArg.
  ASSERT_EQ(RegisterClass<Probe>(kClsidProbe, &cookie), kSOk);
  ASSERT_EQ(CreateInstance(kClsidProbe, &other), kSOk);
  EXPECT_EQ(other->Value(), 42);
  EXPECT_EQ(RevokeClassObject(cookie), kSOk);
  EXPECT_EQ(RevokeClassObject(cookie), kEInvalidArg);
  ComPtr<IOther> again;
  EXPECT_EQ(CreateInstance(kClsidProbe, &again), kRegDbEClassNotReg);
  EXPECT_EQ(other->Value(), 42) << "objects made before the revocation live on";
}

class InprocServerTest : public ::testing::Test {
 protected:
  // Copies the test server and a DLL used as having no exports into the prefix, so they can be
  // named by Windows paths.
  void SetUp() override {
    std::filesystem::create_directories(prefix_.Host("C:\\Servers"));
    std::filesystem::copy_file(ToolPath("com_test_server.dll"),
                               prefix_.Host("C:\\Servers\\Greeter.dll"));
    std::filesystem::copy_file(ToolPath("regsvr32_test_plain.dll"),
                               prefix_.Host("C:\\Servers\\Plain.dll"));
  }
  // Runs the regsvr32 tool against this prefix and returns only its exit code.
  int Regsvr32(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ToolPath("regsvr32.exe")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunTool(argv, prefix_.dir()).exit_code;
  }
  // Writes only the InprocServer32 default value, enough to build each kind of broken
  // registration.
  void PointClassAt(const Guid& clsid, const std::string& library) {
    RegKey key;
    ASSERT_EQ(RegCreateKey(RootKey(RegRoot::kClassesRoot),
                           "CLSID\\" + GuidToString(clsid) + "\\InprocServer32", kKeyAllAccess,
                           &key),
              0u);
    ASSERT_EQ(RegSetString(key, "", library), 0u);
  }

  TempPrefix prefix_;
};

TEST_F(InprocServerTest, Regsvr32WritesAndRemovesTheClassKeys) {
  // "/s" keeps regsvr32 quiet. Each expected row names a key, a value name (empty for the default)
  // and its text.
  ASSERT_EQ(Regsvr32({"/s", "C:\\Servers\\Greeter.dll"}), 0);
  const std::string clsid = "CLSID\\{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A11}";
  const std::string typelib = "TypeLib\\{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A10}\\1.0";
  struct Expected {
    std::string key, name, text;
  };
  const Expected expected[] = {
      {clsid, "", "Greeter Class"},
      {clsid + "\\ProgID", "", "ComTest.Greeter.1"},
      {clsid + "\\VersionIndependentProgID", "", "ComTest.Greeter"},
      {clsid + "\\InprocServer32", "", "C:\\Servers\\Greeter.dll"},
      {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsid + "\\TypeLib", "", "{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A10}"},
      {"ComTest.Greeter.1\\CLSID", "", "{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A11}"},
      {"ComTest.Greeter", "", "Greeter Class"},
      {"ComTest.Greeter\\CurVer", "", "ComTest.Greeter.1"},
      {typelib, "", "ComTest 1.0 Type Library"},
      {typelib + "\\0\\win32", "", "C:\\Servers\\Greeter.dll"},
      {typelib + "\\HELPDIR", "", "C:\\Servers"},
  };
  for (const Expected& e : expected) EXPECT_EQ(ClassesString(e.key, e.name), e.text) << e.key;

  ASSERT_EQ(Regsvr32({"/u", "/s", "C:\\Servers\\Greeter.dll"}), 0);
  for (const char* gone : {"CLSID\\{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A11}", "ComTest.Greeter.1",
                           "ComTest.Greeter", "TypeLib\\{6B1E0C52-3F0A-4D35-9A51-2C7D8E0F1A10}"}) {
    EXPECT_FALSE(ClassesKeyExists(gone)) << gone;
  }
  EXPECT_TRUE(ClassesKeyExists("CLSID")) << "only the server's own keys go";
  EXPECT_EQ(Regsvr32({"/u", "/s", "C:\\Servers\\Greeter.dll"}), 0) << "already gone is no failure";
}

TEST_F(InprocServerTest, CreatesFromTheRegisteredLibraryWhichSeesTheSameMachine) {
  ASSERT_EQ(Regsvr32({"/s", "C:\\Servers\\Greeter.dll"}), 0);
  ComPtr<IGreeter> greeter;
  ASSERT_EQ(CreateInstance(comtest::kClsidGreeter, &greeter), kSOk);
  std::string machine;
  ASSERT_EQ(greeter->MachinePrefix(&machine), kSOk);
  // The server reports the prefix folder as its machine, so the library runs against the same
  // emulated machine as the test.
  EXPECT_EQ(machine, prefix_.dir());
  ComPtr<IPoliteGreeter> polite;
  EXPECT_EQ(greeter.As(&polite), kSOk);

  // The program's own objects do not keep the server loaded.
  auto own = MakeCom<Probe>();
  Library library = LoadLibrary("C:\\Servers\\Greeter.dll");
  ASSERT_NE(library, nullptr);
  // DllCanUnloadNow answers kSFalse while greeter and polite are alive and kSOk once both are
  // released, even though own is still alive.
  auto can_unload = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(library, "DllCanUnloadNow"));
  ASSERT_NE(can_unload, nullptr);
  EXPECT_EQ(can_unload(), kSFalse);
  greeter.Reset();
  polite.Reset();
  EXPECT_EQ(can_unload(), kSOk);
  FreeLibrary(library);
  CoFreeUnusedLibraries();

  ASSERT_EQ(Regsvr32({"/u", "/s", "C:\\Servers\\Greeter.dll"}), 0);
  // After unregistering, creation fails as for a class never registered.
  EXPECT_EQ(CreateInstance(comtest::kClsidGreeter, &greeter), kRegDbEClassNotReg);
}

TEST_F(InprocServerTest, BrokenRegistrationsFailWithTheirOwnCodes) {
  const Guid missing = GuidOf("{11111111-2222-3333-4444-555555555551}");
  const Guid no_exports = GuidOf("{11111111-2222-3333-4444-555555555552}");
  const Guid not_served = GuidOf("{11111111-2222-3333-4444-555555555553}");
  const Guid unregistered = GuidOf("{11111111-2222-3333-4444-555555555554}");
  PointClassAt(missing, "C:\\Servers\\Missing.dll");
  // The quoted path is unquoted when loading, since the failure expected is the missing export,
  // not a missing file.
  PointClassAt(no_exports, "\"C:\\Servers\\Plain.dll\"");
  PointClassAt(not_served, "C:\\Servers\\Greeter.dll");
  struct Case {
    const char* name;
    Guid clsid;
    HResult expected;
  };
  const Case cases[] = {
      {"library missing", missing, HResultFromWin32(2)},
      {"no DllGetClassObject", no_exports, kCoEErrorInDll},
      {"library does not serve the class", not_served, kClassEClassNotAvailable},
      {"not registered", unregistered, kRegDbEClassNotReg},
  };
  for (const Case& c : cases) {
    ComPtr<IGreeter> greeter;
    EXPECT_EQ(CreateInstance(c.clsid, &greeter), c.expected) << c.name;
    // The out pointer stays empty on every failure.
    EXPECT_FALSE(greeter) << c.name;
  }
}

TEST_F(InprocServerTest, ALibraryMayRefuseTheProcess) {
  // With this variable set, the test server fails its load-time initialization and LoadLibrary
  // gives null with kErrorDllInitFailed; unsetting it lets the same path load again.
  setenv("COMTEST_REFUSE_LOAD", "1", 1);
  EXPECT_EQ(LoadLibrary("C:\\Servers\\Greeter.dll"), nullptr);
  EXPECT_EQ(GetLastError(), kErrorDllInitFailed);
  unsetenv("COMTEST_REFUSE_LOAD");
  Library library = LoadLibrary("C:\\Servers\\Greeter.dll");
  EXPECT_NE(library, nullptr);
  FreeLibrary(library);
}

TEST(ServerRegistrationTest, UnregisteringOneTypeLibraryVersionKeepsTheOthers) {
  TempPrefix prefix;
  ServerClassInfo info;
  info.clsid = kClsidProbe;
  info.description = "Probe";
  // Both registrations share CLSID and type library GUID; the first keeps the default version,
  // which the key check shows is "1.0", and newer uses "2.0" with another path.
  info.type_library = TypeLibraryInfo{GuidOf("{0D3C5E7A-1B2C-4D5E-8F90-A1B2C3D4E5F8}"), "Lib"};
  ServerClassInfo newer = info;
  newer.type_library->version = "2.0";
  ASSERT_EQ(RegisterServerClass(info, "C:\\a.dll"), kSOk);
  ASSERT_EQ(RegisterServerClass(newer, "C:\\b.dll"), kSOk);
  const std::string lib = "TypeLib\\{0D3C5E7A-1B2C-4D5E-8F90-A1B2C3D4E5F8}";
  // Unregistering one version removes only that version's key; removing the last one takes the
  // whole TypeLib key with it.
  ASSERT_EQ(UnregisterServerClass(info), kSOk);
  EXPECT_FALSE(ClassesKeyExists(lib + "\\1.0"));
  EXPECT_EQ(ClassesString(lib + "\\2.0\\0\\win32"), "C:\\b.dll");
  ASSERT_EQ(UnregisterServerClass(newer), kSOk);
  EXPECT_FALSE(ClassesKeyExists(lib));
}

}  // namespace
}  // namespace kst::platform
