// Prints what this process learns about its machine; "wait" keeps it alive
// until it is killed, for process snapshots.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/processes.h"

int main(int argc, char** argv) {
  std::printf("prefix=%s\n", kst::platform::PrefixDir().c_str());
  std::printf("module=%s\n", kst::platform::OwnModulePath().c_str());
  std::fflush(stdout);
  if (argc > 1 && std::strcmp(argv[1], "wait") == 0) {
    for (;;) pause();
  }
  return 0;
}
