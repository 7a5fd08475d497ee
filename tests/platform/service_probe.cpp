// A service program for the Services and Devices tests. It serves the device
// "KstProbe" (code 1 echoes the input, code 2 answers "hello", any other
// code fails with 1) and reports ready; with SERVICE_PROBE=die it ends before
// it is ready instead.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/devices.h"
#include "platform/services.h"

int main() {
  const char* mode = std::getenv("SERVICE_PROBE");
  if (mode && std::strcmp(mode, "die") == 0) return 3;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  auto server = kst::platform::DeviceServer::Create(
      "KstProbe", [](uint32_t code, std::string_view in, uint32_t, std::string* out) -> uint32_t {
        if (code == 1) *out = in;
        else if (code == 2) *out = "hello";
        else return 1;
        return 0;
      });
  if (!server) return 4;
  kst::platform::ReportServiceReady();
  int signal = 0;
  sigwait(&set, &signal);
  return 0;
}
