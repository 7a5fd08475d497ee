// Registration exports that leave a mark: the file named by KST_TEST_MARK
// receives "register" or "unregister"; KST_TEST_FAIL makes them fail.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int32_t Mark(const char* what) {
  if (std::getenv("KST_TEST_FAIL")) return static_cast<int32_t>(0x80004005);  // E_FAIL
  const char* path = std::getenv("KST_TEST_MARK");
  if (!path) return 0;
  std::FILE* f = std::fopen(path, "w");
  if (!f) return static_cast<int32_t>(0x80004005);
  std::fputs(what, f);
  std::fclose(f);
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t DllRegisterServer() {
  return Mark("register");
}
extern "C" __attribute__((visibility("default"))) int32_t DllUnregisterServer() {
  return Mark("unregister");
}
