// DarAvOD: the browser helper object. Each browser window makes one, hands
// it the browser with SetSite, and fires every navigation at it; for an
// address the main program lists, it warns and cancels the navigation unless
// the user chooses to go on.
#pragma once

#include "platform/browser.h"

namespace kst::kgbho {

inline constexpr platform::Guid kClsidBrowserHelper =
    platform::GuidOf("{F081D70D-477F-11D9-95EC-004095356F63}");
inline constexpr platform::Guid kBrowserHelperTypeLibrary =
    platform::GuidOf("{F081D700-477F-11D9-95EC-004095356F63}");

class BrowserHelper : public platform::DispatchObject<platform::IObjectWithSite,
                                                      platform::DWebBrowserEvents2> {
 public:
  ~BrowserHelper() override;

  // Keeps the browser and connects to its events. A null site lets go of
  // the browser (and its events) and answers E_FAIL.
  platform::HResult SetSite(platform::IUnknown* site) override;
  platform::HResult GetSite(const platform::Guid& iid, void** out) override;

  // 250 (BeforeNavigate2) checks the address; 103 disconnects from the
  // browser's events; others are ignored. E_INVALIDARG without parameters.
  platform::HResult Invoke(int32_t dispatch_id, const platform::Guid& iid, uint32_t locale,
                           uint16_t flags, platform::DispParams* params,
                           platform::Variant* result, void* exception_info,
                           uint32_t* arg_error) override;

 private:
  void Disconnect();
  void BeforeNavigate(platform::DispParams& params);

  platform::ComPtr<platform::IWebBrowser2> browser_;
  platform::ComPtr<platform::IConnectionPoint> events_;
  uint32_t cookie_ = 0;
};

// The address of a BeforeNavigate2 call in the ANSI code page; false when
// the call does not carry one as a by-reference variant.
bool NavigationAddress(const platform::DispParams& params, std::string* address);

}  // namespace kst::kgbho
