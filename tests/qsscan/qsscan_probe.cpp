// A stand-in for the main program: loads qsscan.dll by its host path and
// calls its exports, printing one line per call. Tests copy it into an
// installation folder, because the library finds its definitions beside the
// program that loaded it.
//   qsscan_probe <library> <command>...
//   commands: scan:<Windows path>   prints "<result> <virus name>"
//             reload                prints "<result>"
//             install:<host file>   copies the file over kgdownload/qshn2.dat
//                                   beside this program (an update's work)
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 3;
  }
  using ScanOneFileFn = int (*)(const char*, char*, int);
  using ReloadFn = int (*)();
  auto scan = reinterpret_cast<ScanOneFileFn>(dlsym(library, "ScanOneFile"));
  auto reload = reinterpret_cast<ReloadFn>(dlsym(library, "ReloadKGDB"));
  if (scan == nullptr || reload == nullptr) {
    std::fprintf(stderr, "missing export\n");
    return 4;
  }
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "scan:", 5) == 0) {
      char name[128] = {};
      const int result = scan(argv[i] + 5, name, 127);
      std::printf("%d %s\n", result, name);
    } else if (std::strncmp(argv[i], "install:", 8) == 0) {
      const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
      std::filesystem::copy_file(argv[i] + 8, folder / "kgdownload" / "qshn2.dat",
                                 std::filesystem::copy_options::overwrite_existing);
    } else if (std::strcmp(argv[i], "reload") == 0) {
      std::printf("%d\n", reload());
    } else {
      return 2;
    }
  }
  return 0;
}
