#include "platform/com_builtin_classes.h"

#include "platform/url_history.h"

namespace kst::platform {
namespace {

// A platform class joins by adding {its CLSID, &ServeClassFactory<Class>}.
constexpr BuiltInClass kBuiltInClasses[] = {
    {kClsidCUrlHistory, &UrlHistoryClassObject},
};

}  // namespace

HResult BuiltInClassObject(const Guid& clsid, const Guid& iid, void** out) {
  for (const BuiltInClass& c : kBuiltInClasses) {
    if (c.get_class_object && c.clsid == clsid) return c.get_class_object(iid, out);
  }
  return kClassEClassNotAvailable;
}

}  // namespace kst::platform
