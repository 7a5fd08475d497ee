// The browser's side of its add-ons: the site an add-on is given
// (IObjectWithSite), the browser object, and the events of each navigation
// (the DWebBrowserEvents2 dispatch interface).
#pragma once

#include "platform/automation.h"

namespace kst::platform {

class IObjectWithSite : public IUnknown {
 public:
  using Parent = IUnknown;
  static constexpr Guid kIid = GuidOf("{FC4801A3-2BA9-11CF-A229-00AA003D7352}");
  // The browser hands itself over after creating the add-on, and null when
  // the window closes.
  virtual HResult SetSite(IUnknown* site) = 0;
  virtual HResult GetSite(const Guid& iid, void** out) = 0;

 protected:
  ~IObjectWithSite() = default;
};

// The browser object (the methods its add-ons use).
class IWebBrowser2 : public IDispatch {
 public:
  using Parent = IDispatch;
  static constexpr Guid kIid = GuidOf("{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}");
  virtual HResult GetLocationUrl(Bstr* url) = 0;

 protected:
  ~IWebBrowser2() = default;
};

// The events' dispatch interface: sinks are IDispatch objects that also
// answer this identifier.
class DWebBrowserEvents2 : public IDispatch {
 public:
  using Parent = IDispatch;
  static constexpr Guid kIid = GuidOf("{34A715A0-6587-11D0-924A-0020AFC7AC4D}");

 protected:
  ~DWebBrowserEvents2() = default;
};

// Dispatch ids of the events.
inline constexpr int32_t kDispidQuit = 103;
inline constexpr int32_t kDispidBeforeNavigate2 = 250;
inline constexpr int32_t kDispidNavigateComplete2 = 252;
inline constexpr int32_t kDispidOnQuit = 253;
inline constexpr int32_t kDispidDocumentComplete = 259;

// BeforeNavigate2 has seven arguments, in call order: the browser, the
// address, flags, target frame, post data, headers, and Cancel. In
// DispParams::args they stand reversed, so the address is args[5] and
// Cancel args[0].
inline constexpr uint32_t kBeforeNavigate2Args = 7;
inline constexpr uint32_t kBeforeNavigate2UrlArg = 5;
inline constexpr uint32_t kBeforeNavigate2CancelArg = 0;

// Where a browser looks for the add-ons it loads (under HKEY_LOCAL_MACHINE):
// one subkey per CLSID.
inline constexpr char kBrowserHelperObjectsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

}  // namespace kst::platform
