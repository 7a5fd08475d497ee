// Files in <prefix>/run/ that stand for objects shared by every process of
// the machine prefix (named mutexes, writer locks). Linux backend only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kst::platform {

// "<prefix>/run/<kind>-<encoded name>". Short names are hex-encoded byte by
// byte (so case and any character survive); long ones keep a hex head and
// add a 128-bit hash, so every name fits in one file name.
std::string RunObjectPath(std::string_view kind, std::string_view name);

// Creates <prefix>/run when missing; false with last error set otherwise.
bool EnsureRunFolder();

// FNV-1a over the bytes, from a caller-chosen basis.
uint64_t HashBytes(std::string_view bytes, uint64_t basis = 14695981039346656037ull);

}  // namespace kst::platform
