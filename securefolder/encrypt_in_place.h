// The Secure Folder's per-file step: replace a plain file by its .vxf.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "securefolder/rc4.h"
#include "securefolder/vxf_header.h"

namespace kst::securefolder {

// Encrypts `path` into `path` + ".vxf" for the given user and password, makes
// sure the .vxf is on the device, then shreds the plain file. True on
// success. An empty file becomes an empty .vxf by renaming (false then, as
// nothing was encrypted). Failures are logged; the plain file is kept
// whenever its .vxf is not complete, and is never left half-shredded under
// its name. A platform temporary (platform::IsTemporaryFileName) is left
// alone: false.
bool EncryptInPlace(std::string_view path, std::string_view user, std::string_view password);

// EncryptInPlace for many files: each .vxf is written at once, and the plain
// files wait for Finish, which pushes all the .vxf files to the device in one
// go and then shreds the plain files together. The device is waited for
// twice a lot instead of three times a file, and a crash at any moment still
// leaves every file plain and whole beside, or replaced by, a complete .vxf.
// A plain file changed since it was read stays: the next pass encrypts it
// again. So does one that cannot be overwritten (logged), rather than go with
// its content still on the device.
class InPlaceEncryption {
 public:
  InPlaceEncryption(std::string_view user, std::string_view password);
  ~InPlaceEncryption() { Finish(); }
  InPlaceEncryption(const InPlaceEncryption&) = delete;
  InPlaceEncryption& operator=(const InPlaceEncryption&) = delete;

  // What EncryptInPlace returns for the file; its plain file waits for Finish.
  bool Add(std::string_view path);
  // Bytes of the plain files waiting for Finish.
  uint64_t pending_bytes() const { return pending_bytes_; }
  void Finish();

 private:
  std::string user_;
  Rc4Key key_;
  VxfHeader header_;
  struct Written {
    std::string path;  // the plain file, whose .vxf is written
    uint64_t size;     // and what it was when it was read
    uint64_t last_write;
  };
  std::vector<Written> written_;
  uint64_t pending_bytes_ = 0;
};

}  // namespace kst::securefolder
