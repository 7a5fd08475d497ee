// File signatures: the digest the definitions list files by, and its text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kst::qsscan {

// Files from 1 byte up to this size have a signature.
inline constexpr uint64_t kMaxSignedFileSize = 0x9FFFFF;

// Mixed into the second digest so a signature is never a plain content digest.
inline constexpr char kSignatureSalt[] = "QSAV Virus Definition Symbol";

using Signature = std::array<uint8_t, 16>;

// The signature of content: MD5 over the content's upper-case hex MD5
// followed by the salt.
Signature ContentSignature(std::string_view content);
// The same from the content's MD5 digest, for producers that only have that.
Signature SignatureFromContentDigest(const std::array<uint8_t, 16>& content_md5);

// 32 upper-case hex digits.
std::string SignatureText(const Signature& signature);

// A text of exactly 32 hex digits in either case; nullopt for anything else,
// which no file's signature can equal.
std::optional<Signature> ParseSignature(std::string_view text);

// The signature of a file; nullopt when it cannot be opened or read, is
// empty, or is larger than kMaxSignedFileSize.
std::optional<Signature> FileSignature(std::string_view path);

}  // namespace kst::qsscan
