// A browser window without a page view: it loads the registered browser
// helper objects, fires the navigation events at them and honours their
// cancel, as the browser does for each address it is asked to open.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/browser.h"
#include "platform/connection_point.h"

namespace kst::iexplore {

// Helper CLSIDs listed under HKLM\...\Explorer\Browser Helper Objects.
std::vector<platform::Guid> RegisteredBrowserHelpers();

class BrowserWindow : public platform::DispatchObject<platform::IWebBrowser2,
                                                      platform::IConnectionPointContainer> {
 public:
  BrowserWindow();

  // Creates each registered helper and hands it this window. Returns how
  // many took it.
  int LoadHelpers();

  // Fires BeforeNavigate2; unless a helper cancels, the window is at `url`
  // and NavigateComplete2 and DocumentComplete follow. True when it went.
  bool Navigate(std::string_view url);

  // Fires the quit event and takes the window back from every helper.
  void Close();

  const std::string& location() const { return location_; }
  size_t connections() const { return events_->connection_count(); }

  platform::HResult GetLocationUrl(platform::Bstr* url) override;
  platform::HResult FindConnectionPoint(const platform::Guid& iid,
                                        platform::IConnectionPoint** out) override;
  platform::HResult Invoke(int32_t, const platform::Guid&, uint32_t, uint16_t,
                           platform::DispParams*, platform::Variant*, void*, uint32_t*) override {
    return platform::kENotImpl;
  }

 private:
  void FireWithAddress(int32_t dispatch_id, std::string_view url);

  platform::ComPtr<platform::EventSource> events_;
  std::vector<platform::ComPtr<platform::IObjectWithSite>> helpers_;
  std::string location_;
};

}  // namespace kst::iexplore
