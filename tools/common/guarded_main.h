// The outermost frame of every tool's main.
#pragma once

namespace kst::tools {

// Runs `body` and turns an exception that escapes it into the one-line
// error every tool gives ("<tool>: <what>" on stderr) and exit code 2, so
// no input makes a tool abort.
int GuardedMain(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv);

}  // namespace kst::tools
