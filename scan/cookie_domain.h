// The domain a cookie file of the browser belongs to, from its file name
// ("user@example.com[1].txt").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kst::scan {

// The text between the first '@' and the first '['; none when either is
// missing or the '[' comes first.
std::optional<std::string> CookieDomain(std::string_view file_name);

}  // namespace kst::scan
