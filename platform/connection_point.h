// The source side of a connection point: a host object (the browser) offers
// one for an event interface; sinks advise, and the host fires each event to
// every connected sink through IDispatch::Invoke.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/automation.h"

namespace kst::platform {

class EventSource : public ComObject<IConnectionPoint> {
 public:
  // `container` is the object that offers this point; it outlives it and is
  // not referenced (it owns the point).
  EventSource(const Guid& iid, IConnectionPointContainer* container)
      : iid_(iid), container_(container) {}

  HResult GetConnectionInterface(Guid* iid) override;
  HResult GetConnectionPointContainer(IConnectionPointContainer** out) override;
  // The sink must answer the event interface (or IDispatch).
  HResult Advise(IUnknown* sink, uint32_t* cookie) override;
  HResult Unadvise(uint32_t cookie) override;

  // Invoke(dispatch_id) on each sink connected when the call starts; a sink
  // may unadvise from inside its handler.
  void Fire(int32_t dispatch_id, DispParams* params);
  size_t connection_count() const { return sinks_.size(); }

 private:
  Guid iid_;
  IConnectionPointContainer* container_;
  std::vector<std::pair<uint32_t, ComPtr<IDispatch>>> sinks_;
  uint32_t next_cookie_ = 1;
};

}  // namespace kst::platform
