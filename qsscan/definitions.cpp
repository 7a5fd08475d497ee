#include "qsscan/definitions.h"

#include <cstring>

namespace kst::qsscan {
namespace {

// Carriage returns anywhere in a line are not part of it.
std::string_view WithoutCarriageReturns(std::string_view line, std::string* scratch) {
  if (line.find('\r') == std::string_view::npos) return line;
  scratch->clear();
  for (char c : line) {
    if (c != '\r') *scratch += c;
  }
  return *scratch;
}

}  // namespace

void Definitions::Clear() {
  signatures_.clear();
  names_.clear();
  signature_ends_.clear();
  name_ends_.clear();
  index_.Clear();
}

void ForEachDefinitionPair(
    std::string_view text,
    const std::function<void(std::string_view signature, std::string_view name)>& on_pair) {
  std::string signature_scratch;
  std::string name_scratch;
  std::string_view signature;
  bool have_signature = false;
  size_t at = 0;
  while (at < text.size()) {
    // A line ends at the next line feed, or earlier at a NUL.
    const char* begin = text.data() + at;
    const size_t rest = text.size() - at;
    const void* feed = std::memchr(begin, '\n', rest);
    size_t length = feed ? static_cast<size_t>(static_cast<const char*>(feed) - begin) : rest;
    if (const void* nul = std::memchr(begin, '\0', length)) {
      length = static_cast<size_t>(static_cast<const char*>(nul) - begin);
    }
    const size_t end = at + length;
    if (end == at) break;  // an empty line ends the list
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!have_signature) {
      signature = WithoutCarriageReturns(line, &signature_scratch);
      have_signature = true;
    } else {
      on_pair(signature, WithoutCarriageReturns(line, &name_scratch));
      have_signature = false;
    }
  }
}

void Definitions::Parse(std::string_view text) {
  Clear();
  // A definition takes a little over 50 bytes; reserving from that keeps a
  // large load from rehashing.
  index_.Reserve(text.size() / 64 + 1);
  size_t pairs = 0;
  ForEachDefinitionPair(text, [this, &pairs](std::string_view signature, std::string_view name) {
    if (pairs < kDroppedPairs) {
      ++pairs;
      return;
    }
    Append(signature, name);
  });
}

void Definitions::Append(std::string_view signature, std::string_view name) {
  // The arenas are indexed with 32 bits; a list that large is not a
  // definitions file anyone ships.
  if (signatures_.size() + signature.size() > UINT32_MAX ||
      names_.size() + name.size() > UINT32_MAX) {
    return;
  }
  const auto index = static_cast<uint32_t>(name_ends_.size());
  signatures_ += signature;
  names_ += name;
  signature_ends_.push_back(static_cast<uint32_t>(signatures_.size()));
  name_ends_.push_back(static_cast<uint32_t>(names_.size()));
  // Only 32 hex digits can equal a file's signature; other lines stay in the
  // list but can never be found.
  if (auto parsed = ParseSignature(signature)) index_.Insert(*parsed, index);
}

std::string_view Definitions::name(size_t index) const {
  const uint32_t begin = index == 0 ? 0 : name_ends_[index - 1];
  return std::string_view(names_).substr(begin, name_ends_[index] - begin);
}

std::string_view Definitions::signature_text(size_t index) const {
  const uint32_t begin = index == 0 ? 0 : signature_ends_[index - 1];
  return std::string_view(signatures_).substr(begin, signature_ends_[index] - begin);
}

std::optional<std::string_view> Definitions::Find(const Signature& signature) const {
  const auto index = index_.Find(signature);
  if (!index) return std::nullopt;
  return name(*index);
}

}  // namespace kst::qsscan
