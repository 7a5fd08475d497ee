// COM port: GUIDs, reference-counted interfaces with QueryInterface, class
// factories, creating objects in process, and the self-registration of
// in-process servers.
//
// An interface is an abstract class deriving from IUnknown (or another
// interface) that names its identifier and its parent:
//
//   class IThing : public IUnknown {
//    public:
//     using Parent = IUnknown;
//     static constexpr Guid kIid = GuidOf("{...}");
//     virtual HResult DoIt() = 0;
//   };
//
// An object implements interfaces with ComObject<IThing, IOther>, which
// answers QueryInterface for each of them and their parents and counts
// references. A class is created by CLSID with CoCreateInstance: a class that
// this module registered with RegisterClassObject first, then a class the
// platform provides itself, then the in-process server named under
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, which is loaded and asked
// through its DllGetClassObject export.
//
// Object counts belong to the module that made the objects (each module links
// a hidden copy of them); registered classes and loaded servers are the
// process's, as with the system's COM library. Interfaces cross modules freely.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kst::platform {

// --- Results ----------------------------------------------------------------------

using HResult = int32_t;

inline constexpr HResult kSOk = 0;
inline constexpr HResult kSFalse = 1;
inline constexpr HResult kENotImpl = static_cast<HResult>(0x80004001);
inline constexpr HResult kENoInterface = static_cast<HResult>(0x80004002);
inline constexpr HResult kEPointer = static_cast<HResult>(0x80004003);
inline constexpr HResult kEFail = static_cast<HResult>(0x80004005);
inline constexpr HResult kEUnexpected = static_cast<HResult>(0x8000FFFF);
inline constexpr HResult kEOutOfMemory = static_cast<HResult>(0x8007000E);
inline constexpr HResult kEInvalidArg = static_cast<HResult>(0x80070057);
inline constexpr HResult kClassENoAggregation = static_cast<HResult>(0x80040110);
inline constexpr HResult kClassEClassNotAvailable = static_cast<HResult>(0x80040111);
inline constexpr HResult kRegDbEClassNotReg = static_cast<HResult>(0x80040154);
inline constexpr HResult kCoEErrorInDll = static_cast<HResult>(0x800401F9);
inline constexpr HResult kSelfRegEClass = static_cast<HResult>(0x80040201);
inline constexpr HResult kConnectENoConnection = static_cast<HResult>(0x80040200);
inline constexpr HResult kConnectEAdviseLimit = static_cast<HResult>(0x80040201);

constexpr bool Succeeded(HResult hr) { return hr >= 0; }
constexpr bool Failed(HResult hr) { return hr < 0; }
// HRESULT_FROM_WIN32.
constexpr HResult HResultFromWin32(uint32_t code) {
  return code == 0 ? kSOk : static_cast<HResult>((code & 0xFFFF) | 0x80070000);
}
// MAKE_HRESULT(SEVERITY_SUCCESS, 0, code): a success that carries a number.
constexpr HResult SuccessCode(uint16_t code) { return static_cast<HResult>(code); }

// --- GUIDs --------------------------------------------------------------------------

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  bool operator==(const Guid&) const = default;
};

// Parses the registry form "{A8C3260D-CC09-49D3-9CBB-B2041537722A}" in any
// case; false for anything else (CLSIDFromString).
constexpr bool ParseGuid(std::string_view text, Guid* out) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  uint8_t bytes[16] = {};
  size_t b = 0;
  for (size_t i = 1; i < 37;) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return false;
      ++i;
      continue;
    }
    int value = 0;
    for (int k = 0; k < 2; ++k) {
      const char c = text[i + static_cast<size_t>(k)];
      int digit = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    bytes[b++] = static_cast<uint8_t>(value);
    i += 2;
  }
  Guid g;
  g.data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  g.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  for (int k = 0; k < 8; ++k) g.data4[k] = bytes[8 + k];
  *out = g;
  return true;
}

namespace com_detail {
// Not constexpr, so a malformed GUID literal stops the compilation.
inline void MalformedGuidLiteral() {}
}  // namespace com_detail

// A GUID from a literal at compile time.
consteval Guid GuidOf(std::string_view text) {
  Guid g;
  if (!ParseGuid(text, &g)) com_detail::MalformedGuidLiteral();
  return g;
}

// "{A8C3260D-CC09-49D3-9CBB-B2041537722A}" (StringFromGUID2: upper case).
std::string GuidToString(const Guid& guid);

struct GuidHash {
  size_t operator()(const Guid& g) const noexcept;
};

// --- Interfaces ---------------------------------------------------------------------

class IUnknown {
 public:
  static constexpr Guid kIid = GuidOf("{00000000-0000-0000-C000-000000000046}");
  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{00000001-0000-0000-C000-000000000046}");
  virtual HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) = 0;
  virtual HResult LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// --- Interface pointers -------------------------------------------------------------

// Holds one reference; copying adds one, destruction releases it.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Adds a reference to `p`.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  // Takes over a reference the caller owns.
  static ComPtr Adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  // Releases what is held and gives the slot for an out parameter.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // QueryInterface for U.
  template <class U>
  HResult As(ComPtr<U>* out) const {
    if (!p_) return kEPointer;
    return p_->QueryInterface(U::kIid, out->PutVoid());
  }

 private:
  T* p_ = nullptr;
};

// --- Objects and the module's counts ---------------------------------------------------

// Objects alive and server locks of this module; DllCanUnloadNow answers
// from them.
void ModuleObjectCreated();
void ModuleObjectDestroyed();
void ModuleLockServer(bool lock);
bool ModuleCanUnload();

namespace com_detail {
template <class I>
bool Answers(const Guid& iid) {
  if (iid == I::kIid) return true;
  if constexpr (!std::is_same_v<I, IUnknown>) return Answers<typename I::Parent>(iid);
  return false;
}
template <class First, class...>
struct FirstOf {
  using type = First;
};
}  // namespace com_detail

// Implements IUnknown for the listed interfaces. Created with one reference,
// which the creator owns (ComPtr<T>::Adopt(new T) or MakeCom<T>()).
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  ComObject() { ModuleObjectCreated(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return kEPointer;
    *out = nullptr;
    if (iid == IUnknown::kIid) {
      using First = typename com_detail::FirstOf<Interfaces...>::type;
      *out = static_cast<IUnknown*>(static_cast<First*>(this));
    } else {
      (void)((com_detail::Answers<Interfaces>(iid) &&
              (*out = static_cast<Interfaces*>(this), true)) ||
             ...);
    }
    if (!*out) return kENoInterface;
    AddRef();
    return kSOk;
  }
  uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ComObject() { ModuleObjectDestroyed(); }

 private:
  std::atomic<uint32_t> refs_{1};
};

template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args) {
  return ComPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

// A class factory that makes T with its default constructor.
template <class T>
class ClassFactory : public ComObject<IClassFactory> {
 public:
  HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
    if (!out) return kEPointer;
    *out = nullptr;
    if (outer) return kClassENoAggregation;
    T* object = new (std::nothrow) T();
    if (!object) return kEOutOfMemory;
    const HResult hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HResult LockServer(bool lock) override {
    ModuleLockServer(lock);
    return kSOk;
  }
};

// For DllGetClassObject: a new ClassFactory<T> asked for `iid`.
template <class T>
HResult ServeClassFactory(const Guid& iid, void** out) {
  if (!out) return kEPointer;
  auto* factory = new (std::nothrow) ClassFactory<T>();
  if (!factory) return kEOutOfMemory;
  const HResult hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

// DllGetClassObject of a library that serves one class, T for `served`.
template <class T>
HResult ServeClass(const Guid& served, const Guid& clsid, const Guid& iid, void** out) {
  if (clsid == served) return ServeClassFactory<T>(iid, out);
  if (out) *out = nullptr;
  return kClassEClassNotAvailable;
}

// --- Creating objects -------------------------------------------------------------------

inline constexpr uint32_t kClsCtxInprocServer = 0x1;

// CoGetClassObject: the class object (normally an IClassFactory) of a class.
// kRegDbEClassNotReg when nothing provides the class; the library's failure
// to load as HResultFromWin32(126); kCoEErrorInDll when it has no
// DllGetClassObject.
HResult CoGetClassObject(const Guid& clsid, const Guid& iid, void** out);

// CoCreateInstance through the class's factory.
HResult CoCreateInstance(const Guid& clsid, IUnknown* outer, uint32_t context, const Guid& iid,
                         void** out);

template <class T>
HResult CreateInstance(const Guid& clsid, ComPtr<T>* out) {
  return CoCreateInstance(clsid, nullptr, kClsCtxInprocServer, T::kIid, out->PutVoid());
}

// CoRegisterClassObject: makes a class that this module hosts creatable by
// CLSID in this process, ahead of the registry. *cookie identifies the registration.
HResult RegisterClassObject(const Guid& clsid, IUnknown* class_object, uint32_t* cookie);
HResult RevokeClassObject(uint32_t cookie);

// Registers ClassFactory<T> for `clsid`.
template <class T>
HResult RegisterClass(const Guid& clsid, uint32_t* cookie) {
  ComPtr<IClassFactory> factory = ComPtr<IClassFactory>::Adopt(new ClassFactory<T>());
  return RegisterClassObject(clsid, factory.get(), cookie);
}

// CoFreeUnusedLibraries: unloads the server libraries loaded for
// CoGetClassObject whose DllCanUnloadNow says so.
void CoFreeUnusedLibraries();

// --- Server registration -------------------------------------------------------------------

struct TypeLibraryInfo {
  Guid libid;
  std::string name;  // "KstCtrl 1.0 Type Library"
  std::string version = "1.0";
};

struct ServerClassInfo {
  Guid clsid;
  std::string description;                  // "CKSTctrlMenu Class"
  std::string prog_id;                      // "KstCtrl.CKSTctrlMenu.1"
  std::string version_independent_prog_id;  // "KstCtrl.CKSTctrlMenu"
  std::string threading_model = "Apartment";
  std::optional<TypeLibraryInfo> type_library;
};

// The keys of an in-process server under HKEY_CLASSES_ROOT: CLSID\{clsid}
// (description, ProgID, VersionIndependentProgID, InprocServer32 = the
// library's path with its ThreadingModel, Programmable, TypeLib), the two
// ProgID keys (CLSID, and CurVer for the version-independent one) and
// TypeLib\{libid}\<version> (name, 0\win32 = the path, FLAGS, HELPDIR).
// kSelfRegEClass when a key cannot be written.
HResult RegisterServerClass(const ServerClassInfo& info, std::string_view library_path);
// Deletes those keys; keys that are already gone are no failure.
HResult UnregisterServerClass(const ServerClassInfo& info);

// The exports of a server library, with C linkage and visible outside it.
#define KST_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

// Signatures of the four exports, for their callers.
using DllGetClassObjectFn = HResult (*)(const Guid& clsid, const Guid& iid, void** out);
using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();

}  // namespace kst::platform
