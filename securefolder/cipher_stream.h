// Moving a file's content through RC4 into another file, for the .vxf
// operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "securefolder/rc4.h"

namespace kst::securefolder {

// Owns a C stream opened through the files port; Close reports whether the
// buffered data reached the file.
class CipherFile {
 public:
  CipherFile() = default;
  CipherFile(std::string_view path, const char* mode) { Open(path, mode); }
  ~CipherFile() { Close(); }
  CipherFile(const CipherFile&) = delete;
  CipherFile& operator=(const CipherFile&) = delete;

  bool Open(std::string_view path, const char* mode);
  explicit operator bool() const { return file_ != nullptr; }
  size_t Read(void* buffer, size_t size);
  bool Write(const void* buffer, size_t size);
  bool Failed() const;
  bool Close();

 private:
  std::FILE* file_ = nullptr;
};

// What CipherRest reports.
enum class CipherOutcome { kDone, kReadFailed, kWriteFailed };

// Applies `rc4` to the `lead` bytes already read and then to everything
// else `source` holds, writing the result to `target` in order. Memory stays
// bounded (a few runs of 64 KB). Long sources are read and written on a
// helper thread while this one ciphers, so the disk and the cipher overlap;
// the output is the same either way.
CipherOutcome CipherRest(CipherFile& source, CipherFile& target, Rc4& rc4, const uint8_t* lead,
                         size_t lead_size);

}  // namespace kst::securefolder
