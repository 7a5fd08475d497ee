// Automation strings and variants, and connection points that carry events.
#include <gtest/gtest.h>

#include "platform/connection_point.h"

namespace kst::platform {
namespace {

TEST(BstrTest, KeepsLengthAcrossZeroUnits) {
  // The text holds a zero unit in the middle, which a length found by scanning for a terminator
  // would stop at.
  const std::u16string text(u"a\0b", 3);
  Bstr s = SysAllocString(text);
  // The string keeps its own length of 3 and still has a terminating zero at index 3; null counts
  // as length 0, and freeing null is allowed.
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(BstrView(s), text);
  EXPECT_EQ(s[3], u'\0');
  SysFreeString(s);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(VariantTest, ConvertsToTextThroughReferences) {
  Variant text;
  text.vt = kVtBstr;
  text.bstr = SysAllocString(u"http://x/");
  Variant ref;
  // A by-reference variant points at another variant: ref_ref chains two deep, loop points at
  // itself and dangling at nothing.
  ref.vt = kVtByRef | kVtVariant;
  ref.variant_ref = &text;
  Variant ref_ref;
  ref_ref.vt = kVtByRef | kVtVariant;
  ref_ref.variant_ref = &ref;
  Variant number;
  number.vt = kVtI4;
  number.i4 = -42;
  Variant loop;
  loop.vt = kVtByRef | kVtVariant;
  loop.variant_ref = &loop;
  Variant dangling;
  dangling.vt = kVtByRef | kVtVariant;
  dangling.variant_ref = nullptr;
  Variant unknown;
  unknown.vt = kVtUnknown;
  Variant empty;
  struct Case {
    const char* name;
    const Variant* v;
    bool ok;
    std::u16string text;
  };
  // References are followed down to a string, an integer is written in decimal and an empty
  // variant gives "" and succeeds; an interface can't be turned into text, and a self-reference or
  // null reference must fail, so the chain is never followed forever.
  const Case cases[] = {
      {"string", &text, true, u"http://x/"},  {"by reference", &ref, true, u"http://x/"},
      {"twice", &ref_ref, true, u"http://x/"}, {"integer", &number, true, u"-42"},
      {"empty", &empty, true, u""},           {"interface", &unknown, false, u""},
      {"loop", &loop, false, u""},
      {"null reference", &dangling, false, u""},
  };
  for (const Case& c : cases) {
    std::u16string out;
    EXPECT_EQ(VariantToText(*c.v, &out), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(out, c.text) << c.name;
    }
  }
  // Only text owns a string; clearing it frees the string and sets vt back to empty.
  VariantClear(&text);
  EXPECT_EQ(text.vt, kVtEmpty);
}

class ISomeEvents : public IDispatch {
 public:
  using Parent = IDispatch;
  static constexpr Guid kIid = GuidOf("{5E1C3A00-0000-4000-8000-00000000E001}");
};

class Sink : public DispatchObject<ISomeEvents> {
 public:
  HResult Invoke(int32_t id, const Guid&, uint32_t, uint16_t, DispParams*, Variant*, void*,
                 uint32_t*) override {
    calls.push_back(id);
    // Unadvising from inside Invoke means the connection list changes while Fire is still walking
    // it.
    if (id == 103 && source) source->Unadvise(cookie);
    return kSOk;
  }
  std::vector<int32_t> calls;
  EventSource* source = nullptr;
  uint32_t cookie = 0;
};

class NotASink : public ComObject<IConnectionPointContainer> {
 public:
  HResult FindConnectionPoint(const Guid&, IConnectionPoint**) override { return kENotImpl; }
};

TEST(EventSourceTest, FiresToAdvisedSinksUntilTheyLetGo) {
  auto source = MakeCom<EventSource>(ISomeEvents::kIid, nullptr);
  auto first = MakeCom<Sink>();
  auto second = MakeCom<Sink>();
  auto stranger = MakeCom<NotASink>();
  uint32_t cookie = 99;
  // An object that doesn't provide the event interface is refused, and the cookie is set to 0
  // rather than left at 99.
  EXPECT_EQ(source->Advise(stranger.get(), &cookie), kENoInterface);
  EXPECT_EQ(cookie, 0u);
  ASSERT_EQ(source->Advise(static_cast<ISomeEvents*>(first.get()), &first->cookie), kSOk);
  ASSERT_EQ(source->Advise(static_cast<ISomeEvents*>(second.get()), &second->cookie), kSOk);
  first->source = source.get();
  source->Fire(250, nullptr);
  source->Fire(103, nullptr);  // the first sink lets go inside its handler
  source->Fire(252, nullptr);
  // The first sink still gets 103, in whose handler it lets go, and nothing after; the second
  // keeps receiving, so removal during a Fire skips no other sink.
  EXPECT_EQ(first->calls, (std::vector<int32_t>{250, 103}));
  EXPECT_EQ(second->calls, (std::vector<int32_t>{250, 103, 252}));
  // The cookie is no longer valid after the sink let go, and only the second connection remains.
  EXPECT_EQ(source->Unadvise(first->cookie), kConnectENoConnection);
  EXPECT_EQ(source->connection_count(), 1u);
}

}  // namespace
}  // namespace kst::platform
