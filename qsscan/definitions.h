// The virus definitions: pairs of signature and virus name in file order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qsscan/signature.h"
#include "qsscan/signature_index.h"

namespace kst::qsscan {

// The leading pairs of every definitions file that are never loaded.
inline constexpr size_t kDroppedPairs = 50'000;

// Walks the pairs of an unscrambled body in file order, dropped ones
// included: lines end at '\n' (or a NUL), carriage returns are removed, the
// first empty line ends the list, and a signature without its name line is
// not a pair.
void ForEachDefinitionPair(
    std::string_view text,
    const std::function<void(std::string_view signature, std::string_view name)>& on_pair);

class Definitions {
 public:
  // Replaces the list with the pairs of an unscrambled body after the first
  // kDroppedPairs.
  void Parse(std::string_view text);
  void Clear();

  // Number of definitions loaded (dropped pairs not counted).
  size_t size() const { return name_ends_.size(); }
  std::string_view name(size_t index) const;
  std::string_view signature_text(size_t index) const;

  // The name of the first definition in file order whose signature equals
  // `signature` (the text compared without case).
  std::optional<std::string_view> Find(const Signature& signature) const;

 private:
  void Append(std::string_view signature, std::string_view name);

  // Texts of all definitions back to back; entry i's signature and name end
  // at signature_ends_[i] and name_ends_[i] within their arenas.
  std::string signatures_;
  std::string names_;
  std::vector<uint32_t> signature_ends_;
  std::vector<uint32_t> name_ends_;
  SignatureIndex index_;
};

}  // namespace kst::qsscan
