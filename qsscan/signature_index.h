// Finds the first definition of a signature without walking the list: an
// open-addressing table from signature to the index of its first occurrence.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "qsscan/signature.h"

namespace kst::qsscan {

class SignatureIndex {
 public:
  void Clear();
  void Reserve(size_t count);
  // Records `index` for the signature unless an earlier index holds it, so
  // the first definition in file order wins.
  void Insert(const Signature& signature, uint32_t index);
  std::optional<uint32_t> Find(const Signature& signature) const;
  size_t size() const { return used_; }

 private:
  struct Slot {
    Signature key;
    uint32_t index_plus_one = 0;  // 0: empty
  };
  size_t SlotFor(const Signature& signature) const;
  void Grow();

  std::vector<Slot> slots_;  // size is 0 or a power of two
  size_t used_ = 0;
};

}  // namespace kst::qsscan
