// Contents the sample databases know as threats.
#pragma once

#include <string>

namespace kst::scan::testing {

// The anti-virus industry's test file, which the sample definitions list.
inline constexpr char kEicar[] =
    "X5O!P%@AP[4\\PZX54(P^)7CC)7}$EICAR-STANDARD-ANTIVIRUS-TEST-FILE!$H+H*";
// The first bytes the sample entry "keyspy.exe" lists.
inline constexpr char kKeyspySample[] =
    "\x4d\x5a\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xff\xff\x00\x00KSPY2005";
inline const std::string kKeyspyBytes(kKeyspySample, sizeof kKeyspySample - 1);

}  // namespace kst::scan::testing
