/*
 * Reads a length-limited span from a ByteSource and runs it through an Rc4 keyed with
 * NameFieldKey.
 */
#include "scan/database_body.h"

#include <algorithm>

#include "securefolder/cipher_keys.h"
#include "securefolder/rc4.h"

namespace kst::scan {

std::string ReadDatabaseBody(ByteSource& source, uint64_t offset, int32_t length) {
  std::string body;
  uint64_t size = 0;
  if (length <= 0 || !source.Size(&size) || offset >= size) return body;
  // Length 50 at offset 90 of a 100-byte source reads 10 bytes.
  const uint64_t available = std::min<uint64_t>(static_cast<uint64_t>(length), size - offset);
  body.resize(available);
  const size_t done = source.ReadAt(offset, body.data(), body.size());
  // A short read shrinks the body, so unread bytes are never deciphered.
  body.resize(done);
  ApplyDatabaseCipher(&body);
  return body;
}

void ApplyDatabaseCipher(std::string* bytes) {
  // A new Rc4 per call, so no cipher state carries from one unit to the next.
  securefolder::Rc4 rc4(securefolder::NameFieldKey());
  rc4.Apply(bytes->data(), bytes->size());
}

}  // namespace kst::scan
