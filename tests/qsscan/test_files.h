// Contents for scan tests, built at run time.
#pragma once

#include <string>

namespace kst::qsscan::testing {

// The industry's 68-byte anti-virus test file, put together from pieces so
// that no scanner flags this source or the test binaries.
inline std::string EicarTestFile() {
  std::string text = "X5O!P%@AP[4\\PZX54(P^)7CC)7}$";
  text += "EICAR-STANDARD-";
  text += "ANTIVIRUS-TEST-FILE!$H+H*";
  return text;
}

// Its signature, worked out independently of the engine's code.
inline constexpr char kEicarSignature[] = "670BF5237E3EB56984E6616E0C04B1E4";

}  // namespace kst::qsscan::testing
