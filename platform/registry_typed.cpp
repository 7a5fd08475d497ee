// Typed conveniences of the Registry port, built on RegSetValue and the raw
// RegValue bytes, so every backend shares them.
#include "platform/registry.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

bool IsStringType(uint32_t type) { return type == kRegSz || type == kRegExpandSz; }

}  // namespace

uint32_t RegSetString(const RegKey& key, std::string_view name, std::string_view text,
                      uint32_t type) {
  // A NUL inside would cut the string short for every reader.
  if (text.find('\0') != std::string_view::npos) return kErrorInvalidParameter;
  std::string data(text);
  data.push_back('\0');
  return RegSetValue(key, name, type, data.data(), data.size());
}

uint32_t RegSetDword(const RegKey& key, std::string_view name, uint32_t value) {
  uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return RegSetValue(key, name, kRegDword, bytes, sizeof bytes);
}

uint32_t RegSetMultiString(const RegKey& key, std::string_view name,
                           const std::vector<std::string>& items) {
  // Each item ends with a NUL and the list with one more. Empty items are
  // kept (pending file operations use them), so readers go by the length.
  std::string data;
  for (const std::string& item : items) {
    if (item.find('\0') != std::string::npos) return kErrorInvalidParameter;
    data.append(item).push_back('\0');
  }
  data.push_back('\0');
  return RegSetValue(key, name, kRegMultiSz, data.data(), data.size());
}

bool RegValueAsString(const RegValue& value, std::string* out) {
  if (!IsStringType(value.type)) return false;
  // Data written without its NUL still reads as the whole text.
  std::string_view data(reinterpret_cast<const char*>(value.data.data()), value.data.size());
  out->assign(data.substr(0, data.find('\0')));
  return true;
}

bool RegValueAsDword(const RegValue& value, uint32_t* out) {
  if (value.type != kRegDword || value.data.size() != 4) return false;
  const uint8_t* b = value.data.data();
  *out = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool RegValueAsMultiString(const RegValue& value, std::vector<std::string>* out) {
  if (value.type != kRegMultiSz) return false;
  out->clear();
  std::string_view data(reinterpret_cast<const char*>(value.data.data()), value.data.size());
  // The list's own closing NUL; a lone NUL is the empty list.
  if (data.size() >= 2 && data.substr(data.size() - 2) == std::string_view("\0\0", 2)) {
    data.remove_suffix(1);
  } else if (data == std::string_view("\0", 1)) {
    data = {};
  }
  while (!data.empty()) {
    size_t end = data.find('\0');
    out->emplace_back(data.substr(0, end));
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace kst::platform
