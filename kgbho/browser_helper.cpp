/*
 * Browser helper object. SetSite takes the browser and advises its event connection point with
 * this object as the sink. Invoke routes BeforeNavigate2 to a check that asks for the address's
 * type, beeps, shows a warning and sets the cancel flag unless the user chooses to go on. Quit, a
 * new SetSite and destruction each unadvise the connection.
 */
#include "kgbho/browser_helper.h"

#include "kgbho/warning_dialog.h"
#include "kgbho/website_question.h"
#include "platform/utf16.h"
#include "platform/sound.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::kgbho {

using namespace platform;

BrowserHelper::~BrowserHelper() { Disconnect(); }

HResult BrowserHelper::SetSite(IUnknown* site) {
  // A new site, or none: the old browser's events are no longer ours.
  Disconnect();
  browser_.Reset();
  if (!site) return kEFail;
  if (Failed(site->QueryInterface(IWebBrowser2::kIid, browser_.PutVoid()))) return kEFail;
  ComPtr<IConnectionPointContainer> container;
  if (Failed(browser_.As(&container))) return kEFail;
  if (Failed(container->FindConnectionPoint(DWebBrowserEvents2::kIid, events_.Put()))) return kEFail;
  // cookie_ names this advise for the Unadvise in Disconnect.
  if (Failed(events_->Advise(static_cast<IObjectWithSite*>(this), &cookie_))) {
    events_.Reset();
    return kEFail;
  }
  return kSOk;
}

HResult BrowserHelper::GetSite(const Guid& iid, void** out) {
  if (!out) return kEPointer;
  *out = nullptr;
  if (!browser_) return kEFail;
  return browser_->QueryInterface(iid, out);
}

HResult BrowserHelper::Invoke(int32_t dispatch_id, const Guid&, uint32_t, uint16_t,
                              DispParams* params, Variant*, void*, uint32_t*) {
  if (!params) return kEInvalidArg;
  if (dispatch_id == kDispidBeforeNavigate2) {
    BeforeNavigate(*params);
  } else if (dispatch_id == kDispidQuit) {
    Disconnect();
  }
  return kSOk;
}

void BrowserHelper::Disconnect() {
  if (!events_) return;
  // The browser's list holds a reference to this object: keep it alive
  // until the call has returned.
  ComPtr<IConnectionPoint> events = std::move(events_);
  events->Unadvise(cookie_);
  cookie_ = 0;
}

bool NavigationAddress(const DispParams& params, std::string* address) {
  // The address is the second argument in call order; arguments are stored
  // last first.
  if (params.arg_count <= 4 || !params.args) return false;
  const Variant& url = params.args[params.arg_count - 2];
  if (url.vt != (kVtByRef | kVtVariant)) return false;
  std::u16string wide;
  if (!VariantToText(url, &wide)) return false;
  *address = Utf16ToUtf8Lossy(wide);
  return true;
}

void BrowserHelper::BeforeNavigate(DispParams& params) {
  if (!CheckingOn()) return;
  std::string address;
  if (!NavigationAddress(params, &address)) return;
  const int32_t type = AskWebType(address);
  // A type of 0 lets the navigation go on without a warning.
  if (type == 0) return;
  MessageBeep(ui::MB_ICONQUESTION);
  const ui::DialogRequest request = WarningDialogRequest(address, type);
  if (ChoseToContinue(request, ui::ShowDialog(0, request))) return;
  Variant& cancel = params.args[kBeforeNavigate2CancelArg];
  // Only a by-reference boolean with a non-null pointer is written; otherwise the navigation
  // proceeds.
  if (cancel.vt == (kVtByRef | kVtBool) && cancel.bool_ref) *cancel.bool_ref = kVariantTrue;
}

}  // namespace kst::kgbho
