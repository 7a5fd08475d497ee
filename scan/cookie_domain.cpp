/*
 * Takes a cookie file name apart by slicing between the first '@' and the first '[' it finds.
 */
#include "scan/cookie_domain.h"

namespace kst::scan {

std::optional<std::string> CookieDomain(std::string_view file_name) {
  const size_t at = file_name.find('@');
  const size_t bracket = file_name.find('[');
  if (at == std::string_view::npos || bracket == std::string_view::npos || bracket < at) {
    return std::nullopt;
  }
  return std::string(file_name.substr(at + 1, bracket - at - 1));
}

}  // namespace kst::scan
