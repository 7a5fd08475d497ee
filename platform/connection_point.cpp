/*
 * Keeps the advised sinks of one event interface with their cookies and calls Invoke on each when
 * an event fires.
 */
#include "platform/connection_point.h"

namespace kst::platform {

HResult EventSource::GetConnectionInterface(Guid* iid) {
  if (!iid) return kEPointer;
  *iid = iid_;
  return kSOk;
}

HResult EventSource::GetConnectionPointContainer(IConnectionPointContainer** out) {
  if (!out) return kEPointer;
  *out = container_;
  if (container_) container_->AddRef();
  return container_ ? kSOk : kEUnexpected;
}

HResult EventSource::Advise(IUnknown* sink, uint32_t* cookie) {
  if (!sink || !cookie) return kEPointer;
  *cookie = 0;
  ComPtr<IDispatch> dispatch;
  // The sink's event interface is asked for first, IDispatch only when that fails.
  if (Failed(sink->QueryInterface(iid_, dispatch.PutVoid())) &&
      Failed(sink->QueryInterface(IDispatch::kIid, dispatch.PutVoid()))) {
    return kENoInterface;
  }
  *cookie = next_cookie_++;
  sinks_.emplace_back(*cookie, std::move(dispatch));
  return kSOk;
}

HResult EventSource::Unadvise(uint32_t cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->first == cookie) {
      sinks_.erase(it);
      return kSOk;
    }
  }
  return kConnectENoConnection;
}

void EventSource::Fire(int32_t dispatch_id, DispParams* params) {
  // Iterates a copy, whose references keep every sink alive and the loop valid when a handler
  // unadvises; Invoke results are ignored.
  const auto sinks = sinks_;
  for (const auto& [cookie, sink] : sinks) {
    sink->Invoke(dispatch_id, IUnknown::kIid, 0, kDispatchMethod, params, nullptr, nullptr,
                 nullptr);
  }
}

}  // namespace kst::platform
