// Drives a new machine gets besides C: and Z:, as kst-machine takes them.
#include <charconv>

#include "platform/ini_document.h"
#include "platform/machine.h"
#include "platform/machine_internal.h"

namespace kst::platform {
namespace {

// The types a spec may name. kUnknown and kNoRootDir are left out, so neither can be chosen, and
// kUnknown can mark "no name matched" below.
constexpr DriveType kNamedTypes[] = {DriveType::kRemovable, DriveType::kFixed,
                                     DriveType::kRemote,    DriveType::kCdrom,
                                     DriveType::kRamdisk};

// "64M", "4096", "2G": bytes, with binary multiples.
bool ParseSize(std::string_view text, uint64_t* out) {
  // The suffix may be upper or lower case. Example: "64M" parses 64 with unit 2^20, giving
  // 67108864 bytes.
  uint64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
      case 'k':
        unit = 1ull << 10;
        break;
      case 'M':
      case 'm':
        unit = 1ull << 20;
        break;
      case 'G':
      case 'g':
        unit = 1ull << 30;
        break;
      default:
        break;
    }
    if (unit != 1) text.remove_suffix(1);
  }
  uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects digits followed by anything else, no digits at all, zero, and any value whose product
  // with the unit would overflow 64 bits.
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || value == 0 ||
      value > UINT64_MAX / unit)
    return false;
  *out = value * unit;
  return true;
}

}  // namespace

bool ParseExtraDrive(const std::string& spec, ExtraDrive* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "drive \"" + spec + "\": " + why;
    return false;
  };
  // "D:x" is the shortest form that can hold a letter, a colon and a type.
  if (spec.size() < 3 || spec[1] != ':') return fail("give it as LETTER:TYPE[,size=N][,host=DIR]");
  ExtraDrive drive;
  char letter = spec[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return fail("not a drive letter");
  if (letter == 'C' || letter == 'Z') return fail("C: and Z: are always there");
  drive.drive.letter = letter;

  std::string_view rest = std::string_view(spec).substr(2);
  const size_t comma = rest.find(',');
  const std::string_view type = rest.substr(0, comma);
  drive.drive.type = DriveType::kUnknown;
  // The type name is matched without case against each DriveTypeName, so "CDROM" and "cdrom" both
  // work.
  for (DriveType t : kNamedTypes) {
    if (IniNamesEqual(type, machine_internal::DriveTypeName(t))) drive.drive.type = t;
  }
  if (drive.drive.type == DriveType::kUnknown)
    return fail("type is fixed, removable, remote, cdrom or ramdisk");
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  // Fields after the type are comma-separated. A repeated size= takes the last value, a trailing
  // comma leaves nothing to check, and an empty field between commas fails. Example:
  // "F:fixed,size=1G,host=/a,b" gives 2^30 bytes and host folder "/a,b".
  while (!rest.empty()) {
    // A host folder may hold commas: it takes the rest of the text.
    if (rest.starts_with("host=")) {
      drive.host_folder = std::string(rest.substr(5));
      if (drive.host_folder.empty() || drive.host_folder[0] != '/')
        return fail("host= needs an absolute folder");
      break;
    }
    const size_t next = rest.find(',');
    const std::string_view field = rest.substr(0, next);
    if (!field.starts_with("size=") || !ParseSize(field.substr(5), &drive.drive.size))
      return fail("unknown or bad \"" + std::string(field) + "\" (size=N[K|M|G] or host=DIR)");
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
  }
  *out = std::move(drive);
  return true;
}

}  // namespace kst::platform
