// A stand-in for the main program: loads qsscan.dll by its host path and
// calls its exports, printing one line per call. Tests copy it into an
// installation folder, because the library finds its definitions beside the
// program that loaded it.
//   qsscan_probe <library> <command>...
//   commands: scan:<Windows path>   prints "<result> <virus name>"
//             reload                prints "<result>"
//             install:<host file>   copies the file over kgdownload/qshn2.dat
//                                   beside this program (an update's work)
//             install-monitor, uninstall-monitor, start-monitor, stop-monitor
//                                   print "<result>"
//             sleep:<ms>            waits
//             wait-gone:<host path> waits up to 20 s for the file to go
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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
  const char* monitor_exports[] = {"install-monitor", "uninstall-monitor", "start-monitor",
                                   "stop-monitor"};
  const char* monitor_symbols[] = {"InstallMonitor", "UninstallMonitor", "StartMonitor",
                                   "StopMonitor"};
  for (int i = 2; i < argc; ++i) {
    bool done = false;
    for (int k = 0; k < 4 && !done; ++k) {
      if (std::strcmp(argv[i], monitor_exports[k]) != 0) continue;
      auto call = reinterpret_cast<int (*)()>(dlsym(library, monitor_symbols[k]));
      if (call == nullptr) return 4;
      std::printf("%d\n", call());
      std::fflush(stdout);
      done = true;
    }
    if (done) continue;
    if (std::strncmp(argv[i], "wait-gone:", 10) == 0) {
      for (int n = 0; n < 2000 && std::filesystem::exists(argv[i] + 10); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (std::strncmp(argv[i], "wait-text:", 10) == 0) {
      // wait-text:FILE=TEXT waits until FILE holds TEXT (another process writes it).
      const std::string spec = argv[i] + 10;
      const auto eq = spec.find('=');
      if (eq == std::string::npos) return 2;
      const std::string file = spec.substr(0, eq), text = spec.substr(eq + 1);
      for (int n = 0; n < 2000; ++n) {
        std::ifstream in(file, std::ios::binary);
        const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (held.find(text) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      continue;
    }
    if (std::strncmp(argv[i], "sleep:", 6) == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[i] + 6)));
      continue;
    }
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
