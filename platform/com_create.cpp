// Creating objects by CLSID: classes registered in this process, classes of the
// platform, then in-process servers found under HKCR\CLSID.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/com_builtin_classes.h"
#include "platform/library.h"
#include "platform/name_case.h"
#include "platform/registry.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// One RegisterClassObject entry; object carries the reference added there, which RevokeClassObject
// releases.
struct RegisteredClass {
  Guid clsid;
  IUnknown* object;  // holds a reference
  uint32_t cookie;
};

// A server library loaded for CoGetClassObject and kept until CoFreeUnusedLibraries frees it;
// can_unload_now may be null, and such a library is then never freed.
struct LoadedServer {
  std::string path;
  Library library;
  DllGetClassObjectFn get_class_object;
  DllCanUnloadNowFn can_unload_now;
};

// Process-wide state guarded by mu: registered classes, the next cookie to hand out (starting at
// 1) and the loaded servers.
struct ComState {
  std::mutex mu;
  std::vector<RegisteredClass> registered;
  uint32_t next_cookie = 1;
  std::vector<LoadedServer> servers;
};

// Never destroyed: servers may still be in use while the process exits.
ComState& State() {
  static ComState* state = new ComState;
  return *state;
}

// The library named by InprocServer32, quotes removed; "" when none is.
std::string ServerPath(const Guid& clsid) {
  RegKey key;
  const std::string path = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
  // A missing key, or a default value that is not a string, both give "", which CoGetClassObject
  // reports as kRegDbEClassNotReg.
  if (RegOpenKey(RootKey(RegRoot::kClassesRoot), path, kKeyQueryValue, &key) != 0) return {};
  RegValue value;
  std::string text;
  if (RegQueryValue(key, "", &value) != 0 || !RegValueAsString(value, &text)) return {};
  // A quoted value such as "lib.dll" (with its quotes) becomes lib.dll; a value with a quote at
  // one end only is kept unchanged.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

HResult ServerFor(const std::string& path, DllGetClassObjectFn* out) {
  ComState& s = State();
  // The lock is held across LoadLibrary too, so two threads asking for one path load it once;
  // paths compare without regard to case.
  std::lock_guard lock(s.mu);
  for (const LoadedServer& server : s.servers) {
    if (NamesEqualNoCase(server.path, path)) {
      *out = server.get_class_object;
      return kSOk;
    }
  }
  Library library = LoadLibrary(path);
  // The loader's error becomes an HRESULT; error 126, for example, gives 0x8007007E.
  if (!library) return HResultFromWin32(GetLastError());
  auto get = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(library, "DllGetClassObject"));
  // A library without DllGetClassObject is unloaded again and not remembered, so a later call
  // tries the load anew.
  if (!get) {
    FreeLibrary(library);
    return kCoEErrorInDll;
  }
  auto can_unload =
      reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(library, "DllCanUnloadNow"));
  s.servers.push_back({path, library, get, can_unload});
  *out = get;
  return kSOk;
}

}  // namespace

HResult CoGetClassObject(const Guid& clsid, const Guid& iid, void** out) {
  if (!out) return kEPointer;
  *out = nullptr;
  // The class object is found under the lock but copied into a ComPtr, so its QueryInterface runs
  // after the lock is released, with a reference that keeps it alive even if RevokeClassObject
  // runs meanwhile.
  ComPtr<IUnknown> registered;
  {
    ComState& s = State();
    std::lock_guard lock(s.mu);
    for (const RegisteredClass& c : s.registered) {
      if (c.clsid == clsid) {
        registered = ComPtr<IUnknown>(c.object);
        break;
      }
    }
  }
  if (registered) return registered->QueryInterface(iid, out);
  // Any result other than kClassEClassNotAvailable, failures included, is final; the registry is
  // consulted only for classes the platform lacks.
  const HResult built_in = BuiltInClassObject(clsid, iid, out);
  if (built_in != kClassEClassNotAvailable) return built_in;

  const std::string path = ServerPath(clsid);
  if (path.empty()) return kRegDbEClassNotReg;
  DllGetClassObjectFn get = nullptr;
  const HResult hr = ServerFor(path, &get);
  if (Failed(hr)) return hr;
  return get(clsid, iid, out);
}

HResult CoCreateInstance(const Guid& clsid, IUnknown* outer, uint32_t context, const Guid& iid,
                         void** out) {
  if (!out) return kEPointer;
  *out = nullptr;
  // Only in-process creation exists, so a context without that bit is reported as an unregistered
  // class.
  if (!(context & kClsCtxInprocServer)) return kRegDbEClassNotReg;
  ComPtr<IClassFactory> factory;
  const HResult hr = CoGetClassObject(clsid, IClassFactory::kIid, factory.PutVoid());
  if (Failed(hr)) return hr;
  return factory->CreateInstance(outer, iid, out);
}

HResult RegisterClassObject(const Guid& clsid, IUnknown* class_object, uint32_t* cookie) {
  if (!class_object || !cookie) return kEInvalidArg;
  // The reference is taken before the entry is stored; registering a CLSID twice keeps both
  // entries, and CoGetClassObject uses the earliest one still present.
  class_object->AddRef();
  ComState& s = State();
  std::lock_guard lock(s.mu);
  *cookie = s.next_cookie++;
  s.registered.push_back({clsid, class_object, *cookie});
  return kSOk;
}

HResult RevokeClassObject(uint32_t cookie) {
  IUnknown* object = nullptr;
  {
    ComState& s = State();
    std::lock_guard lock(s.mu);
    for (auto it = s.registered.begin(); it != s.registered.end(); ++it) {
      if (it->cookie == cookie) {
        object = it->object;
        s.registered.erase(it);
        break;
      }
    }
  }
  if (!object) return kEInvalidArg;
  // The release comes after the lock is dropped, so whatever the last Release triggers does not
  // run while mu is held.
  object->Release();
  return kSOk;
}

void CoFreeUnusedLibraries() {
  ComState& s = State();
  std::lock_guard lock(s.mu);
  for (auto it = s.servers.begin(); it != s.servers.end();) {
    // DllCanUnloadNow is asked under the lock; only an exact kSOk unloads the library, while
    // kSFalse or any failure keeps it.
    if (it->can_unload_now && it->can_unload_now() == kSOk) {
      FreeLibrary(it->library);
      it = s.servers.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kst::platform
