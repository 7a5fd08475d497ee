// kst-vxf: encrypts, decrypts and inspects .vxf files with the program's own
// format code, so files can be recovered without the panel.
#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tools/common/prefix_option.h"

namespace {
namespace fs = std::filesystem;
namespace sf = kst::securefolder;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr char kUsage[] =
    "usage: kst-vxf [--prefix DIR] encrypt --user U --password P FILE...\n"
    "       kst-vxf [--prefix DIR] decrypt --user U --password P FILE.vxf...\n"
    "       kst-vxf [--prefix DIR] info FILE.vxf...\n"
    "FILE is a Windows path (C:\\dir\\file) or a host path. encrypt writes FILE.vxf\n"
    "beside FILE and keeps FILE; decrypt writes FILE without .vxf, replacing it.\n"
    "One line per file ends in its result code: 0 done, -1 cannot read the source,\n"
    "-2 cannot write the target, -3 already a .vxf (encrypt) or not one (decrypt),\n"
    "-4 unknown version or damaged header, -5 wrong user name or password.\n";

int Usage(const std::string& complaint) {
  if (!complaint.empty()) std::fprintf(stderr, "kst-vxf: %s\n", complaint.c_str());
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

bool IsWindowsPath(const std::string& path) {
  const bool drive =
      path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  return drive || path.find('\\') != std::string::npos;
}

// Host paths become the Windows path the program would see for them.
std::string ToProgramPath(const std::string& path) {
  if (IsWindowsPath(path)) return path;
  return kst::platform::ToWindowsPath(fs::absolute(path).lexically_normal().string());
}

struct Credentials {
  std::string user;
  std::string password;
};

// Takes --user and --password off the front of `args`.
bool TakeCredentials(std::vector<std::string>& args, Credentials* out, std::string* error) {
  std::map<std::string, std::string> values;
  size_t i = 0;
  while (i < args.size() && args[i].starts_with("--")) {
    std::string name = args[i];
    std::string value;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      i += 1;
    } else if (i + 1 < args.size()) {
      value = args[i + 1];
      i += 2;
    } else {
      *error = name + " needs a value";
      return false;
    }
    if (name != "--user" && name != "--password") {
      *error = "unknown option " + name;
      return false;
    }
    values[name] = value;
  }
  args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
  if (!values.count("--user") || !values.count("--password")) {
    *error = "--user and --password are required";
    return false;
  }
  out->user = values["--user"];
  out->password = values["--password"];
  return true;
}

int Encrypt(const Credentials& who, const std::vector<std::string>& files) {
  int exit_code = kExitOk;
  for (const std::string& file : files) {
    const std::string source = ToProgramPath(file);
    const std::string target = source + sf::kVxfExtension;
    const int code = sf::EncryptFile(source, target, sf::DeriveFileKey(who.user, who.password),
                                     sf::BuildHeader(who.user, who.password));
    std::printf("%s -> %s: %d\n", source.c_str(), target.c_str(), code);
    if (code != sf::kVxfOk) exit_code = kExitFailed;
  }
  return exit_code;
}

int Decrypt(const Credentials& who, const std::vector<std::string>& files) {
  int exit_code = kExitOk;
  for (const std::string& file : files) {
    const std::string source = ToProgramPath(file);
    if (!sf::HasVxfExtension(source)) {
      std::printf("%s: %d (the name does not end in .vxf)\n", source.c_str(), sf::kVxfWrongMagic);
      exit_code = kExitFailed;
      continue;
    }
    const std::string target = source.substr(0, source.size() - 4);
    const int code = sf::DecryptFile(source, target, sf::DeriveFileKey(who.user, who.password),
                                     sf::BuildHeader(who.user, who.password), true);
    std::printf("%s -> %s: %d\n", source.c_str(), target.c_str(), code);
    if (code != sf::kVxfOk) exit_code = kExitFailed;
  }
  return exit_code;
}

std::string UtcText(uint32_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

int Info(const std::vector<std::string>& files) {
  int exit_code = kExitOk;
  for (const std::string& file : files) {
    const std::string path = ToProgramPath(file);
    sf::VxfHeader header;
    if (!sf::ReadVxfHeader(path, &header)) {
      std::printf("%s: no .vxf header (missing, unreadable or shorter than %zu bytes)\n",
                  path.c_str(), sf::kVxfHeaderSize);
      exit_code = kExitFailed;
      continue;
    }
    const bool magic = std::string(header.magic, 4) == std::string(sf::kVxfMagic, 4);
    kst::platform::FileInfo info;
    kst::platform::GetFileInfo(path, &info);
    std::printf("%s\n", path.c_str());
    std::printf("  magic: %s\n", magic ? "VXF" : "none (not a .vxf file)");
    std::printf("  version: %u\n", header.version);
    std::printf("  created: %s (%u)\n", UtcText(header.created).c_str(), header.created);
    std::printf("  password number: %u\n", header.password_number);
    std::printf("  user: %s\n", sf::HeaderUserName(header).c_str());
    std::printf("  content bytes: %llu\n",
                static_cast<unsigned long long>(info.size - sf::kVxfHeaderSize));
    if (!magic) exit_code = kExitFailed;
  }
  return exit_code;
}

// Without a machine prefix host paths still work: the files are reached
// through the Z: drive of a throw-away prefix that lives as long as the tool.
class ScratchPrefix {
 public:
  ~ScratchPrefix() {
    if (root_.empty()) return;
    kst::platform::UsePrefix("");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool Make(std::string* error) {
    char pattern[] = "/tmp/kst-vxf-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      *error = "cannot make a scratch prefix under /tmp";
      return false;
    }
    root_ = pattern;
    kst::platform::CreateMachineOptions options;
    options.prefix = root_ + "/prefix";
    return kst::platform::CreateMachine(options, error);
  }

 private:
  std::string root_;
};

// True when a prefix is there, or one could be made because only host
// paths are named.
bool EnsurePrefix(const std::vector<std::string>& files, ScratchPrefix* scratch,
                  std::string* error) {
  if (kst::platform::LoadMachine(error)) return true;
  for (const std::string& file : files) {
    if (IsWindowsPath(file)) {
      *error += " (Windows paths need a machine prefix: --prefix DIR or KESTREL_PREFIX)";
      return false;
    }
  }
  return scratch->Make(error);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kst::tools::TakePrefixOption(&args);
  if (args.empty()) return Usage("");
  const std::string command = args[0];
  args.erase(args.begin());
  if (command != "encrypt" && command != "decrypt" && command != "info") {
    return Usage("unknown command " + command);
  }
  Credentials who;
  std::string error;
  if (command != "info" && !TakeCredentials(args, &who, &error)) return Usage(error);
  if (args.empty()) return Usage(command + " needs a file");
  ScratchPrefix scratch;
  if (!EnsurePrefix(args, &scratch, &error)) {
    std::fprintf(stderr, "kst-vxf: %s\n", error.c_str());
    return kExitFailed;
  }
  if (command == "info") return Info(args);
  return command == "encrypt" ? Encrypt(who, args) : Decrypt(who, args);
}
