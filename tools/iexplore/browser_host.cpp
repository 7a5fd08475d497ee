/*
 * Hosts browser helper objects without rendering anything. Helper CLSIDs come from the registry,
 * each helper is created and given this window through SetSite, and helpers subscribe to the
 * single EventSource in events_ through FindConnectionPoint. Navigate fires BeforeNavigate2 on
 * that source with a cancel flag the helpers may set. If none set it, Navigate moves location_ and
 * fires the completion events. LoadHelpers must run before navigating, and Close runs last, taking
 * the site back from each kept helper.
 */
#include "tools/iexplore/browser_host.h"

#include "platform/utf16.h"
#include "platform/registry.h"

namespace kst::iexplore {

using namespace platform;

namespace {

// A by-reference argument and the variant it points at.
struct RefArg {
  // ref is a by-reference variant that points at value inside the same object, so a RefArg must
  // stay where it was built; the destructor frees what value holds, such as the address string.
  Variant value;
  Variant ref;
  RefArg() {
    ref.vt = kVtByRef | kVtVariant;
    ref.variant_ref = &value;
  }
  ~RefArg() { VariantClear(&value); }
};

}  // namespace

std::vector<Guid> RegisteredBrowserHelpers() {
  std::vector<Guid> helpers;
  RegKey key;
  if (RegOpenKey(RootKey(RegRoot::kLocalMachine), kBrowserHelperObjectsKey, kKeyRead, &key) != 0)
    return helpers;
  std::string name;
  for (uint32_t i = 0; RegEnumKey(key, i, &name) == 0; ++i) {
    Guid clsid;
    if (ParseGuid(name, &clsid)) helpers.push_back(clsid);
  }
  return helpers;
}

BrowserWindow::BrowserWindow()
    : events_(MakeCom<EventSource>(DWebBrowserEvents2::kIid, this)) {}

int BrowserWindow::LoadHelpers() {
  int loaded = 0;
  for (const Guid& clsid : RegisteredBrowserHelpers()) {
    ComPtr<IObjectWithSite> helper;
    if (Failed(CreateInstance(clsid, &helper))) continue;
    // A helper that refuses the site is released here instead of being kept.
    if (Failed(helper->SetSite(static_cast<IWebBrowser2*>(this)))) continue;
    helpers_.push_back(std::move(helper));
    ++loaded;
  }
  return loaded;
}

bool BrowserWindow::Navigate(std::string_view url) {
  // Arguments in call order: browser, address, flags, target frame, post
  // data, headers, Cancel; stored last first.
  RefArg address, flags, frame, post_data, headers;
  address.value.vt = kVtBstr;
  address.value.bstr = SysAllocString(Utf8ToUtf16Lossy(url));
  flags.value.vt = kVtI4;
  flags.value.i4 = 0;
  int16_t cancel = kVariantFalse;
  // Arguments are stored last first, so args[6] is the browser and args[0] the cancel flag; frame,
  // post data and headers go by reference as empty variants.
  Variant args[kBeforeNavigate2Args];
  args[6].vt = kVtDispatch;
  args[6].dispatch = static_cast<IWebBrowser2*>(this);
  args[5] = address.ref;
  args[4] = flags.ref;
  args[3] = frame.ref;
  args[2] = post_data.ref;
  args[1] = headers.ref;
  args[0].vt = kVtByRef | kVtBool;
  args[0].bool_ref = &cancel;
  DispParams params{args, nullptr, kBeforeNavigate2Args, 0};
  events_->Fire(kDispidBeforeNavigate2, &params);
  if (cancel != kVariantFalse) return false;
  // location_ changes only after the cancel check, so a helper reading GetLocationUrl during
  // BeforeNavigate2 still sees the previous address.
  location_ = std::string(url);
  FireWithAddress(kDispidNavigateComplete2, url);
  FireWithAddress(kDispidDocumentComplete, url);
  return true;
}

void BrowserWindow::FireWithAddress(int32_t dispatch_id, std::string_view url) {
  RefArg address;
  address.value.vt = kVtBstr;
  address.value.bstr = SysAllocString(Utf8ToUtf16Lossy(url));
  Variant args[2];
  args[1].vt = kVtDispatch;
  args[1].dispatch = static_cast<IWebBrowser2*>(this);
  args[0] = address.ref;
  DispParams params{args, nullptr, 2, 0};
  events_->Fire(dispatch_id, &params);
}

void BrowserWindow::Close() {
  DispParams none;
  events_->Fire(kDispidQuit, &none);
  // Helpers are unsited only after the quit event, so they can still reach the window while
  // handling it.
  for (auto& helper : helpers_) helper->SetSite(nullptr);
  helpers_.clear();
}

HResult BrowserWindow::GetLocationUrl(Bstr* url) {
  if (!url) return kEPointer;
  *url = SysAllocString(Utf8ToUtf16Lossy(location_));
  return kSOk;
}

HResult BrowserWindow::FindConnectionPoint(const Guid& iid, IConnectionPoint** out) {
  if (!out) return kEPointer;
  *out = nullptr;
  if (iid != DWebBrowserEvents2::kIid) return kConnectENoConnection;
  *out = events_.get();
  (*out)->AddRef();
  return kSOk;
}

}  // namespace kst::iexplore
