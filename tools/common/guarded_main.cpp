/*
 * Calls a tool's body and reports any exception that escapes it as one stderr line prefixed with
 * the tool name, then exits with 2.
 */
#include "tools/common/guarded_main.h"

#include <cstdio>
#include <exception>
#include <new>

namespace kst::tools {

int GuardedMain(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: not enough memory for this request\n", tool);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unexpected failure\n", tool);
  }
  return 2;
}

}  // namespace kst::tools
