// Automation types: strings (BSTR), variants, dispatch parameters, IDispatch,
// and connection points, as browser events travel in them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com.h"

namespace kst::platform {

// --- Strings ------------------------------------------------------------------------

// A BSTR: UTF-16 text behind a length prefix, allocated by SysAllocString.
using Bstr = char16_t*;
Bstr SysAllocString(std::u16string_view text);
void SysFreeString(Bstr text);  // null is fine
// Length in UTF-16 units; 0 for null.
uint32_t SysStringLen(const char16_t* text);
inline std::u16string_view BstrView(const char16_t* text) { return {text, SysStringLen(text)}; }

// --- Variants -----------------------------------------------------------------------

inline constexpr uint16_t kVtEmpty = 0;
inline constexpr uint16_t kVtI4 = 3;
inline constexpr uint16_t kVtBstr = 8;
inline constexpr uint16_t kVtDispatch = 9;
inline constexpr uint16_t kVtBool = 11;
inline constexpr uint16_t kVtVariant = 12;
inline constexpr uint16_t kVtUnknown = 13;
inline constexpr uint16_t kVtByRef = 0x4000;

inline constexpr int16_t kVariantTrue = -1;
inline constexpr int16_t kVariantFalse = 0;

class IDispatch;

struct Variant {
  uint16_t vt = kVtEmpty;
  union {
    int32_t i4;
    int16_t boolean;
    Bstr bstr;
    IDispatch* dispatch;
    IUnknown* unknown;
    Variant* variant_ref;  // kVtByRef | kVtVariant
    int16_t* bool_ref;     // kVtByRef | kVtBool
    Bstr* bstr_ref;        // kVtByRef | kVtBstr
    int64_t storage = 0;
  };
};

// Frees what the variant owns (a BSTR, an interface reference; never what a
// by-reference variant points at) and empties it.
void VariantClear(Variant* variant);

// VariantChangeType to a string: a string, an integer, a boolean ("True",
// "False") or empty (""), followed through by-reference variants. False for
// anything else.
bool VariantToText(const Variant& variant, std::u16string* out);

// --- Dispatch -------------------------------------------------------------------------

// Arguments stand in reverse order: args[arg_count - 1] is the first.
struct DispParams {
  Variant* args = nullptr;
  int32_t* named_args = nullptr;
  uint32_t arg_count = 0;
  uint32_t named_arg_count = 0;
};

inline constexpr uint16_t kDispatchMethod = 1;

class IDispatch : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{00020400-0000-0000-C000-000000000046}");
  virtual HResult GetTypeInfoCount(uint32_t* count) = 0;
  virtual HResult GetTypeInfo(uint32_t index, uint32_t locale, void** type_info) = 0;
  virtual HResult GetIDsOfNames(const Guid& iid, const char16_t** names, uint32_t count,
                                uint32_t locale, int32_t* ids) = 0;
  virtual HResult Invoke(int32_t dispatch_id, const Guid& iid, uint32_t locale, uint16_t flags,
                         DispParams* params, Variant* result, void* exception_info,
                         uint32_t* arg_error) = 0;

 protected:
  ~IDispatch() = default;
};

// IDispatch for an object that is called only through Invoke (an event sink):
// no type information and no names.
template <class... Interfaces>
class DispatchObject : public ComObject<Interfaces...> {
 public:
  HResult GetTypeInfoCount(uint32_t* count) override {
    if (!count) return kEPointer;
    *count = 0;
    return kSOk;
  }
  HResult GetTypeInfo(uint32_t, uint32_t, void** type_info) override {
    if (type_info) *type_info = nullptr;
    return kENotImpl;
  }
  HResult GetIDsOfNames(const Guid&, const char16_t**, uint32_t, uint32_t, int32_t*) override {
    return kENotImpl;
  }
};

// --- Connection points -------------------------------------------------------------------

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{B196B286-BAB4-101A-B69C-00AA00341D07}");
  virtual HResult GetConnectionInterface(Guid* iid) = 0;
  virtual HResult GetConnectionPointContainer(IConnectionPointContainer** out) = 0;
  virtual HResult Advise(IUnknown* sink, uint32_t* cookie) = 0;
  virtual HResult Unadvise(uint32_t cookie) = 0;

 protected:
  ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{B196B284-BAB4-101A-B69C-00AA00341D07}");
  virtual HResult FindConnectionPoint(const Guid& iid, IConnectionPoint** out) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

}  // namespace kst::platform
