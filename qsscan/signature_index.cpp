#include "qsscan/signature_index.h"

#include <cstring>

namespace kst::qsscan {
namespace {

// Signatures are digests, but the table must stay fast on any file a vendor
// (or an attacker) hands us, so the bits are mixed before use.
uint64_t Hash(const Signature& s) {
  uint64_t a = 0;
  uint64_t b = 0;
  std::memcpy(&a, s.data(), 8);
  std::memcpy(&b, s.data() + 8, 8);
  uint64_t x = a ^ (b * 0x9E3779B97F4A7C15ULL);
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

}  // namespace

void SignatureIndex::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = 0;
}

void SignatureIndex::Reserve(size_t count) {
  size_t capacity = 16;
  while (capacity < count * 2) capacity *= 2;
  if (capacity <= slots_.size()) return;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(capacity, Slot{});
  used_ = 0;
  for (const Slot& slot : old) {
    if (slot.index_plus_one != 0) Insert(slot.key, slot.index_plus_one - 1);
  }
}

size_t SignatureIndex::SlotFor(const Signature& signature) const {
  const size_t mask = slots_.size() - 1;
  size_t i = Hash(signature) & mask;
  while (slots_[i].index_plus_one != 0 && slots_[i].key != signature) i = (i + 1) & mask;
  return i;
}

void SignatureIndex::Grow() { Reserve(slots_.empty() ? 8 : slots_.size()); }

void SignatureIndex::Insert(const Signature& signature, uint32_t index) {
  // Keep the load at or below one half so probes stay short.
  if ((used_ + 1) * 2 > slots_.size()) Grow();
  Slot& slot = slots_[SlotFor(signature)];
  if (slot.index_plus_one != 0) return;
  slot.key = signature;
  slot.index_plus_one = index + 1;
  ++used_;
}

std::optional<uint32_t> SignatureIndex::Find(const Signature& signature) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[SlotFor(signature)];
  if (slot.index_plus_one == 0) return std::nullopt;
  return slot.index_plus_one - 1;
}

}  // namespace kst::qsscan
