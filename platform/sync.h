// Sync port: named mutexes shared by every process of the machine prefix.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kst::platform {

// A named mutex in the sense the product uses CreateMutex: the first creator
// owns it; a later Create of the same name (in any process of the prefix)
// succeeds with already_exists() true and does not own it. Ownership ends with
// Release, destruction, or the owning process's exit (also a crash).
class NamedMutex {
 public:
  // Never null; check owned()/already_exists().
  static std::unique_ptr<NamedMutex> Create(std::string_view name);
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  bool owned() const { return fd_ >= 0 && owned_; }
  bool already_exists() const { return already_exists_; }
  // Waits up to timeout_ms (0: just try) to become the owner.
  bool Acquire(uint32_t timeout_ms);
  void Release();

 private:
  NamedMutex() = default;
  std::string path_;
  int fd_ = -1;
  bool owned_ = false;
  bool already_exists_ = false;
};

// A named block of memory that every process of the prefix that opens the
// same name maps (a DLL's shared data section). Created zero-filled by the
// first opener; the contents outlive their processes until the prefix's run/
// folder is cleared. Words in it are read and written whole, without locks.
class SharedSection {
 public:
  // `initial` (size bytes, optional) fills a section that is new; null with
  // last error when the section cannot be made or mapped.
  static std::unique_ptr<SharedSection> Open(std::string_view name, size_t size,
                                             const void* initial = nullptr);
  ~SharedSection();
  SharedSection(const SharedSection&) = delete;
  SharedSection& operator=(const SharedSection&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  SharedSection() = default;
  void* data_ = nullptr;
  size_t size_ = 0;
};

// Host path of the lock file that backs a name (inside <prefix>/run/); names
// are case-sensitive as on Windows, and any character is allowed.
std::string NamedObjectPath(std::string_view name);

}  // namespace kst::platform
