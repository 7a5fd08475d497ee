// The counts behind DllCanUnloadNow. Built hidden into every module that links
// the platform, so these are the counts of the module that holds this copy.
#include <atomic>

#include "platform/com.h"

namespace kst::platform {
namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

}  // namespace

void ModuleObjectCreated() { g_objects.fetch_add(1, std::memory_order_relaxed); }
void ModuleObjectDestroyed() { g_objects.fetch_sub(1, std::memory_order_relaxed); }
void ModuleLockServer(bool lock) { g_locks.fetch_add(lock ? 1 : -1, std::memory_order_relaxed); }
bool ModuleCanUnload() {
  return g_objects.load(std::memory_order_relaxed) <= 0 &&
         g_locks.load(std::memory_order_relaxed) <= 0;
}

}  // namespace kst::platform
