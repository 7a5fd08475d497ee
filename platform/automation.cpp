/*
 * Provides the automation string and variant helpers. A Bstr points at its text, which follows a
 * four-byte length counted in bytes and ends with a null char16_t. SysAllocString, SysFreeString
 * and SysStringLen all depend on that layout, so a Bstr passed to the other two must come from
 * SysAllocString here. VariantClear releases what a variant holds, and VariantToText reads the
 * kinds that can stand for text.
 */
#include "platform/automation.h"

#include <cstdlib>
#include <cstring>

namespace kst::platform {
namespace {

// The length prefix, in bytes as Windows keeps it, stands before the text.
constexpr size_t kPrefix = sizeof(uint32_t);

}  // namespace

Bstr SysAllocString(std::u16string_view text) {
  const size_t bytes = text.size() * sizeof(char16_t);
  // For u"abc" the block is 4 + 6 + 2 = 12 bytes: prefix, text and terminator.
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + bytes + sizeof(char16_t)));
  if (!block) return nullptr;
  // The prefix holds bytes, not characters: 6 for u"abc".
  const uint32_t length = static_cast<uint32_t>(bytes);
  std::memcpy(block, &length, kPrefix);
  auto* chars = reinterpret_cast<char16_t*>(block + kPrefix);
  if (bytes) std::memcpy(chars, text.data(), bytes);
  chars[text.size()] = u'\0';
  return chars;
}

void SysFreeString(Bstr text) {
  // Steps back over the prefix to the start of the block; null is ignored.
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

uint32_t SysStringLen(const char16_t* text) {
  if (!text) return 0;
  uint32_t length = 0;
  std::memcpy(&length, reinterpret_cast<const unsigned char*>(text) - kPrefix, kPrefix);
  // Bytes become characters, so 6 gives 3.
  return length / sizeof(char16_t);
}

void VariantClear(Variant* variant) {
  if (!variant) return;
  switch (variant->vt) {
    case kVtBstr:
      SysFreeString(variant->bstr);
      break;
    case kVtDispatch:
    case kVtUnknown:
      if (variant->unknown) variant->unknown->Release();
      break;
    default:
      break;
  }
  // Zeroing the storage as well leaves no pointer behind that a second clear could free again.
  variant->vt = kVtEmpty;
  variant->storage = 0;
}

bool VariantToText(const Variant& variant, std::u16string* out) {
  const Variant* v = &variant;
  // A chain of references must end; a loop of them is not text.
  for (int depth = 0; v && v->vt == (kVtByRef | kVtVariant); ++depth) {
    // Up to eight references are followed; a ninth, or a loop of references, returns false.
    if (depth == 8) return false;
    v = v->variant_ref;
  }
  if (!v) return false;
  switch (v->vt) {
    case kVtEmpty:
      out->clear();
      return true;
    case kVtBstr:
      *out = std::u16string(BstrView(v->bstr));
      return true;
    case kVtByRef | kVtBstr:
      if (!v->bstr_ref) return false;
      *out = std::u16string(BstrView(*v->bstr_ref));
      return true;
    case kVtI4: {
      // The decimal digits are ASCII, so widening them char by char is exact: -42 becomes u"-42".
      const std::string digits = std::to_string(v->i4);
      *out = std::u16string(digits.begin(), digits.end());
      return true;
    }
    case kVtBool:
      *out = v->boolean ? u"True" : u"False";
      return true;
    default:
      return false;
  }
}

}  // namespace kst::platform
