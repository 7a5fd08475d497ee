// machine.ini of a prefix, e.g.
//   [Machine]
//   Platform=2        1 = Windows 9x, 2 = NT
//   Major=5 / Minor=1 / Build=2600 / CSD= / OS=xp
//   User=user / Computer=HOST / Admin=yes
//   [Drives]
//   C=fixed           one key per drive letter; the folder is dosdevices/<letter>:
//   [DriveSizes]
//   D=67108864        bytes a drive holds when it is smaller than its host folder's disk
#include <charconv>

#include "platform/ini_document.h"
#include "platform/machine_internal.h"

namespace kst::platform::machine_internal {
namespace {

// ParseMachineIni and SerializeMachineIni share these section names, so a written file parses
// back.
constexpr char kMachineSection[] = "Machine";
constexpr char kDrivesSection[] = "Drives";
constexpr char kDriveSizesSection[] = "DriveSizes";

// These are the types a [Drives] value may name; kUnknown is left out so it can mark a value that
// matched none.
constexpr DriveType kDriveTypes[] = {DriveType::kNoRootDir, DriveType::kRemovable,
                                     DriveType::kFixed,     DriveType::kRemote,
                                     DriveType::kCdrom,     DriveType::kRamdisk};

// Accepts only a whole decimal int: "", "12x", " 12" and "+12" all fail, as does a value that
// overflows int.
bool ParseInt(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

// Builds a fresh MachineInfo and assigns *out only on success, so *out is untouched on failure.
// out must not be null, since its prefix is read; error may be null.
bool ParseMachineIni(const std::string& text, const std::string& path, MachineInfo* out,
                     std::string* error) {
  const IniDocument doc = IniDocument::Parse(text);
  auto fail = [&](const std::string& what) {
    if (error) *error = path + ": " + what;
    return false;
  };
  if (!doc.HasSection(kMachineSection)) return fail("no [Machine] section");

  MachineInfo info;
  auto field = [&](const char* key) { return doc.GetValue(kMachineSection, key); };
  // Each key is required, parsed and range-checked. Build stops at 0x7FFF because OsVersionDword
  // keeps only 15 bits of it.
  const struct {
    const char* key;
    int* target;
    int min;
    int max;
  } numbers[] = {
      {"Platform", &info.os.platform_id, kPlatformWin9x, kPlatformNt},
      {"Major", &info.os.major, 3, 255},
      {"Minor", &info.os.minor, 0, 255},
      {"Build", &info.os.build, 0, 0x7FFF},
  };
  for (const auto& n : numbers) {
    std::optional<std::string> value = field(n.key);
    if (!value) return fail(std::string("missing ") + n.key);
    if (!ParseInt(*value, n.target) || *n.target < n.min || *n.target > n.max)
      return fail(std::string("bad ") + n.key + " \"" + *value + "\"");
  }
  // CSD and OS are optional and become empty when absent.
  info.os.csd = field("CSD").value_or("");
  info.os.name = field("OS").value_or("");

  std::optional<std::string> user = field("User");
  if (!user || user->empty()) return fail("missing User");
  // The user name becomes a folder name in FoldersOf, so path characters are refused.
  if (user->find_first_of("\\/:*?\"<>|") != std::string::npos)
    return fail("bad User \"" + *user + "\"");
  info.user_name = *user;
  info.computer_name = field("Computer").value_or("");
  if (info.computer_name.empty()) return fail("missing Computer");

  std::optional<std::string> admin = field("Admin");
  if (!admin) return fail("missing Admin");
  // Only yes or no, as IniNamesEqual matches them, is accepted; any other value fails instead of
  // defaulting.
  if (IniNamesEqual(*admin, "yes")) {
    info.admin = true;
  } else if (IniNamesEqual(*admin, "no")) {
    info.admin = false;
  } else {
    return fail("bad Admin \"" + *admin + "\" (yes or no)");
  }

  // Scanning from A to Z yields drives sorted by letter, whatever their order in the file.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<std::string> type = doc.GetValue(kDrivesSection, std::string(1, letter));
    if (!type) continue;
    DriveInfo drive;
    drive.letter = letter;
    drive.type = DriveType::kUnknown;
    // No break is needed: the names in kDriveTypes are distinct, so at most one matches.
    for (DriveType t : kDriveTypes) {
      if (IniNamesEqual(*type, DriveTypeName(t))) drive.type = t;
    }
    if (drive.type == DriveType::kUnknown)
      return fail("bad type \"" + *type + "\" for drive " + std::string(1, letter));
    // A size is optional. When given, it must parse whole, with no trailing text; without one,
    // drive.size keeps its default.
    if (std::optional<std::string> size = doc.GetValue(kDriveSizesSection, std::string(1, letter))) {
      const char* end = size->data() + size->size();
      auto [ptr, ec] = std::from_chars(size->data(), end, drive.size);
      if (ec != std::errc() || ptr != end || size->empty())
        return fail("bad size \"" + *size + "\" for drive " + std::string(1, letter));
    }
    info.drives.push_back(drive);
  }
  // A machine with no drive letters is refused.
  if (info.drives.empty()) return fail("no [Drives]");

  // The prefix is not stored in the file, so the caller's value survives the move.
  info.prefix = out->prefix;
  *out = std::move(info);
  return true;
}

// Writes the keys ParseMachineIni reads, without checking their values. Only nonzero drive sizes
// get a [DriveSizes] key.
std::string SerializeMachineIni(const MachineInfo& info) {
  IniDocument doc;
  doc.SetValue(kMachineSection, "Platform", std::to_string(info.os.platform_id));
  doc.SetValue(kMachineSection, "Major", std::to_string(info.os.major));
  doc.SetValue(kMachineSection, "Minor", std::to_string(info.os.minor));
  doc.SetValue(kMachineSection, "Build", std::to_string(info.os.build));
  doc.SetValue(kMachineSection, "CSD", info.os.csd);
  doc.SetValue(kMachineSection, "OS", info.os.name);
  doc.SetValue(kMachineSection, "User", info.user_name);
  doc.SetValue(kMachineSection, "Computer", info.computer_name);
  doc.SetValue(kMachineSection, "Admin", info.admin ? "yes" : "no");
  for (const DriveInfo& drive : info.drives)
    doc.SetValue(kDrivesSection, std::string(1, drive.letter), DriveTypeName(drive.type));
  for (const DriveInfo& drive : info.drives) {
    if (drive.size != 0)
      doc.SetValue(kDriveSizesSection, std::string(1, drive.letter), std::to_string(drive.size));
  }
  return doc.Serialize();
}

}  // namespace kst::platform::machine_internal
