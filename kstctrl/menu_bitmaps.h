// The library's menu bitmaps (resources 206, 207, 208, 211 and 212): made
// when the library loads and freed when it unloads.
#pragma once

#include "platform/bitmap.h"

namespace kst::kstctrl {

// Null for an id the library has no bitmap for.
const platform::Bitmap* MenuBitmap(int id);

}  // namespace kst::kstctrl
