// A stand-in for the main program: loads IdleHook.dll by its host path,
// calls the named exports, writes <marker>.ready and keeps its hooks until
// the file <marker> appears (at most a minute).
//   idlehook_probe <library> <marker> <export>...
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 3;
  }
  for (int i = 3; i < argc; ++i) {
    void* symbol = dlsym(library, argv[i]);
    if (!symbol) return 4;
    // Each export is called through its own type: the two Init exports
    // return a result, the others nothing.
    if (std::string_view(argv[i]).ends_with("Init")) {
      reinterpret_cast<int (*)()>(symbol)();
    } else {
      reinterpret_cast<void (*)()>(symbol)();
    }
  }
  const std::string marker = argv[2];
  std::ofstream(marker + ".ready") << "ready\n";
  for (int i = 0; i < 6000 && !std::filesystem::exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return 0;
}
