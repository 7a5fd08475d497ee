// Key security descriptors as SDDL text, shared by every backend.
#pragma once

#include <string>
#include <string_view>

namespace kst::platform::regsddl {

// What a key without a descriptor of its own reports.
inline constexpr char kDefaultKeySddl[] = "D:(A;OICI;KA;;;BA)(A;OICI;KR;;;WD)";

// Replaces the parts (owner "O:", group "G:", DACL "D:", SACL "S:") that
// `update` carries and keeps the others of `stored`, as setting security with
// only some SECURITY_INFORMATION bits does. False when `update` is not a
// well-formed descriptor.
bool MergeSddl(std::string_view stored, std::string_view update, std::string* merged);

}  // namespace kst::platform::regsddl
