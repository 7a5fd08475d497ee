// Binary blocks stored as profile values: hex pairs plus a checksum pair.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_document.h"
#include "platform/profile.h"
#include "platform/profile_file.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// Lower-case hex is accepted as well, though EncodeProfileStruct writes only upper case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendByte(std::string* out, unsigned value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out->push_back(kHex[(value >> 4) & 0xF]);
  out->push_back(kHex[value & 0xF]);
}

}  // namespace

// Bytes {0x01, 0xFF} encode as "01FF" followed by the pair for 0x100 & 0xFF, giving "01FF00"; size
// 0 gives just "00".
std::string EncodeProfileStruct(const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(2 * size + 2);
  unsigned sum = 0;
  for (size_t i = 0; i < size; ++i) {
    AppendByte(&out, bytes[i]);
    sum += bytes[i];
  }
  AppendByte(&out, sum & 0xFF);
  return out;
}

bool DecodeProfileStruct(std::string_view text, void* data, size_t size) {
  // The length is checked before any pair is read, so the loop below never indexes past the text.
  if (text.size() != 2 * size + 2) {
    SetLastError(kErrorBadLength);
    return false;
  }
  if (size > 0 && data == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Decoded aside first: the caller's buffer is untouched on failure.
  std::vector<unsigned char> bytes(size + 1);
  unsigned sum = 0;
  // The loop runs one step past the data, so the last pair lands in bytes[size] as the stored
  // checksum and is not added to the sum.
  for (size_t i = 0; i <= size; ++i) {
    int high = HexDigit(text[2 * i]);
    int low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) {
      SetLastError(kErrorInvalidData);
      return false;
    }
    bytes[i] = static_cast<unsigned char>(high << 4 | low);
    if (i < size) sum += bytes[i];
  }
  if ((sum & 0xFF) != bytes[size]) {
    SetLastError(kErrorInvalidData);
    return false;
  }
  // Size 0 with null data reaches this line and copies nothing.
  if (size > 0) std::memcpy(data, bytes.data(), size);
  SetLastError(kErrorSuccess);
  return true;
}

bool GetProfileStruct(std::string_view file, std::string_view section, std::string_view key,
                      void* data, size_t size) {
  IniDocument doc;
  std::optional<std::string> value;
  // The load's own error is replaced: a missing file and a missing key both report
  // kErrorBadLength.
  if (LoadProfileDocument(file, &doc)) value = doc.GetValue(section, key);
  if (!value) {
    SetLastError(kErrorBadLength);
    return false;
  }
  return DecodeProfileStruct(*value, data, size);
}

bool WriteProfileStruct(std::string_view file, std::string_view section, std::string_view key,
                        const void* data, size_t size) {
  // The check happens here because EncodeProfileStruct reads the buffer without testing it.
  if (size > 0 && data == nullptr) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  return WriteProfileString(file, section, key, EncodeProfileStruct(data, size));
}

}  // namespace kst::platform
