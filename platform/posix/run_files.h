// Files in <prefix>/run/ that stand for objects shared by every process of
// the machine prefix (named mutexes, writer locks). Linux backend only.
#pragma once

#include <string>
#include <string_view>

namespace kst::platform {

// "<prefix>/run/<kind>-<encoded name>". Short names are hex-encoded byte by
// byte (so case and any character survive); long ones keep a hex head and
// add a 128-bit hash, so every name fits in one file name.
std::string RunObjectPath(std::string_view kind, std::string_view name);

// Creates <prefix>/run when missing; false with last error set otherwise.
bool EnsureRunFolder();

// A 128-bit hash of the bytes as 32 lower-case hex digits, for file names
// that must stand for longer text.
std::string HashHex(std::string_view bytes);

}  // namespace kst::platform
