/*
 * Checks that GuardedMain passes a body's own return code through and turns any exception escaping
 * the body into exit code 2 plus one stderr line headed by the tool name: the message for a
 * std::runtime_error, a fixed memory line for bad_alloc, and a generic line for anything else.
 */
#include "tools/common/guarded_main.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace kst::tools {
namespace {

int Returns7(int, char**) { return 7; }
int ThrowsError(int, char**) { throw std::runtime_error("cannot parse line 3"); }
int RunsOutOfMemory(int, char**) { throw std::bad_alloc(); }
// Throws an int rather than a std::exception, so only a catch-all can handle it.
int ThrowsSomethingElse(int, char**) { throw 42; }

TEST(GuardedMainTest, AnEscapingExceptionIsOneLineAndExit2) {
  const struct {
    int (*body)(int, char**);
    int exit_code;
    std::string stderr_text;
  } cases[] = {
      {Returns7, 7, ""},
      {ThrowsError, 2, "tool: cannot parse line 3\n"},
      {RunsOutOfMemory, 2, "tool: not enough memory for this request\n"},
      {ThrowsSomethingElse, 2, "tool: unexpected failure\n"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GuardedMain("tool", c.body, 0, nullptr), c.exit_code);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.stderr_text);
  }
}

}  // namespace
}  // namespace kst::tools
