// Classes that the platform provides itself, creatable by CLSID in every
// module without registration (as system classes are on Windows).
#pragma once

#include "platform/com.h"

namespace kst::platform {

struct BuiltInClass {
  Guid clsid;
  // DllGetClassObject for this one class, usually ServeClassFactory<T>.
  HResult (*get_class_object)(const Guid& iid, void** out);
};

// kClassEClassNotAvailable when the platform has no such class.
HResult BuiltInClassObject(const Guid& clsid, const Guid& iid, void** out);

}  // namespace kst::platform
