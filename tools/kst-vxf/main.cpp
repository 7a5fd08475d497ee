// kst-vxf: encrypts, decrypts and inspects .vxf files with the program's own
// format code, so files can be recovered without the panel.

#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "clean/file_primitives.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "securefolder/vxf_file.h"
#include "securefolder/vxf_header.h"
#include "tools/common/scratch_prefix.h"
#include "tools/common/tool_command_line.h"
#include "tools/common/guarded_main.h"

namespace {
namespace sf = kst::securefolder;

// The two exit codes the commands return themselves; bad command lines and setup failures go
// through the shared UsageError and Fail helpers.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-vxf",
    .synopsis =
        "encrypt --user U [--password P | --password-file F] [--force] FILE...\n"
        "decrypt --user U [--password P | --password-file F] [--force] FILE.vxf...\n"
        "info FILE.vxf...",
    .purpose = "Encrypts, decrypts and inspects .vxf files.",
    .body =
        "Commands:\n"
        "  encrypt  write FILE.vxf beside each FILE and keep FILE\n"
        "  decrypt  write FILE without .vxf beside each FILE.vxf\n"
        "  info     print the header of each FILE.vxf\n"
        "\n"
        "Options:\n"
        "  --user U              the user name the files are sealed for (not empty)\n"
        "  --password P          the password; visible to other users of the host in\n"
        "                        the process list, so better one of the next two\n"
        "  --password-file F     the first line of the host file F is the password\n"
        "  (neither)             the password is read from standard input: asked for\n"
        "                        without echo on a terminal, else its first line\n"
        "  --force               replace a target that exists (else it is kept and\n"
        "                        the file fails)\n"
        "\n"
        "FILE is a Windows path of the prefix (C:\\dir\\file) or a host path; host\n"
        "paths work without a prefix too. A target changes only once it is\n"
        "complete; temporaries that interrupted runs left in the folders worked\n"
        "in are wiped. One line per file ends in its result code and what it means:\n"
        "0 done, -1 cannot read the source, -2 cannot write the target,\n"
        "-3 already a .vxf file (encrypt) or not a .vxf file (decrypt), -4 unknown\n"
        "version or damaged header, -5 wrong user name or password.\n",
    .exit_status =
        "  0  every file done\n"
        "  1  some file failed (its line tells why)\n"
        "  2  a bad command line or no usable prefix\n",
};

using kst::tools::ToProgramPath;

// Filled in two steps: TakeCredentials sets the fields from the options, then ReadPassword, run
// only once the whole command line passed, fills `password` from `password_file` or standard input
// when it is still empty.
struct Credentials {
  std::string user;
  std::string password;
  std::string password_file;  // host path; read once the command line is known good
  bool force = false;
};

// Takes --user, --password, --password-file and --force out of `args`.
bool TakeCredentials(std::vector<std::string>& args, Credentials* out, std::string* error) {
  // Each TakeOption removes its option from `args` and sets `error` itself on failure, so the
  // later EndOptions sees only leftovers. An explicit --password "" counts as not given, and the
  // password is then read from standard input.
  if (!kst::tools::TakeOption(&args, "--user", &out->user, error) ||
      !kst::tools::TakeOption(&args, "--password", &out->password, error) ||
      !kst::tools::TakeOption(&args, "--password-file", &out->password_file, error))
    return false;
  out->force = kst::tools::TakeFlag(&args, "--force");
  if (out->user.empty()) {
    *error = "--user NAME is needed, and the name cannot be empty";
    return false;
  }
  // Checked only after both options were taken, so their order on the command line does not
  // matter.
  if (!out->password.empty() && !out->password_file.empty()) {
    *error = "give --password or --password-file, not both";
    return false;
  }
  return true;
}

// The first line of `in` without its line end; nullopt when there is none.
std::optional<std::string> FirstLine(std::istream& in) {
  std::string line;
  // getline fails only when nothing at all can be read, so an empty file gives nullopt while a
  // file holding just a line end gives an empty string.
  if (!std::getline(in, line)) return std::nullopt;
  // One trailing carriage return is dropped, so a file saved with Windows line ends, such as
  // "secret\r\n", yields "secret".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Fills in the password from its file or standard input when it was not
// given on the command line.
bool ReadPassword(Credentials* who, std::string* error) {
  if (!who->password_file.empty()) {
    std::ifstream file(who->password_file, std::ios::binary);
    // The line is read only when the stream opened; a file that opens but is empty leaves the
    // password empty and fails below as an empty password, not as an unreadable file.
    const std::optional<std::string> line = file ? FirstLine(file) : std::nullopt;
    if (!file.is_open()) {
      *error = "cannot read the password file " + who->password_file;
      return false;
    }
    who->password = line.value_or("");
  } else if (who->password.empty()) {
    // The prompt is shown only on a terminal and goes to standard error, so piped input prints
    // nothing and standard output keeps just one line per file.
    if (kst::platform::StdinIsTerminal()) {
      std::fprintf(stderr, "Password for %s: ", who->user.c_str());
      std::fflush(stderr);
    }
    std::string line;
    // A failed read leaves the password empty, which the check below turns into an error.
    if (kst::platform::ReadConsoleLine(&line, true)) who->password = line;
  }
  if (who->password.empty()) {
    *error = "the password cannot be empty";
    return false;
  }
  return true;
}

// A result code with what it means, for the line of each file.
std::string Outcome(int code, bool encrypting) {
  // Codes that match no case keep this text; for example, code 7 prints "7 (unknown result)".
  const char* meaning = "unknown result";
  switch (code) {
    case sf::kVxfOk:
      meaning = "done";
      break;
    case sf::kVxfCannotOpenSource:
      meaning = "cannot read the source";
      break;
    case sf::kVxfCannotCreateTarget:
      meaning = "cannot write the target";
      break;
    case sf::kVxfWrongMagic:
      // The same code means opposite things by direction: encrypting found the magic already
      // there, decrypting did not find it.
      meaning = encrypting ? "already a .vxf file" : "not a .vxf file";
      break;
    case sf::kVxfBadVersion:
      meaning = "unknown version or damaged header";
      break;
    case sf::kVxfWrongPassword:
      meaning = "wrong user name or password";
      break;
  }
  return std::to_string(code) + " (" + meaning + ")";
}

// False, with the file's line printed, when the target is there and may not
// be replaced.
bool MayWrite(const std::string& source, const std::string& target, bool force) {
  // Any failure to read the target's attributes counts as the target being absent, so the write
  // goes ahead; with --force the check is skipped.
  if (force || kst::platform::GetFileAttributes(target) == kst::platform::kInvalidFileAttributes)
    return true;
  std::printf("%s -> %s: not written, the target exists (--force replaces it)\n", source.c_str(),
              target.c_str());
  return false;
}

// The folder part of a Windows path.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }

// A temporary of one of our writers is never treated as the user's file.
bool SkipTemporary(const std::string& path) {
  // With no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole path is checked as
  // the name.
  if (!kst::platform::IsTemporaryFileName(path.substr(path.rfind('\\') + 1))) return false;
  std::printf("%s: skipped, the temporary of an unfinished write\n", path.c_str());
  return true;
}

// Wipes what interrupted writes left in the folders worked in: such
// temporaries may hold a copy of the plain content.
void WipeLeftovers(const std::set<std::string>& folders) {
  for (const std::string& folder : folders) {
    // Runs once per distinct folder, because the set drops duplicates; only a nonzero count is
    // printed.
    if (const int wiped = kst::clean::WipeAbandonedTemporaries(folder); wiped > 0) {
      std::printf("%s: wiped %d temporaries of interrupted writes\n", folder.c_str(), wiped);
    }
  }
}

// Seals each file into a target beside it and carries on past failures. Any skipped or failed file
// makes the exit code kExitFailed. Leftover temporaries are wiped only after every file was tried.
int Encrypt(const Credentials& who, const std::vector<std::string>& files) {
  int exit_code = kExitOk;
  std::set<std::string> folders;
  for (const std::string& file : files) {
    const std::string source = ToProgramPath(file);
    if (SkipTemporary(source)) {
      exit_code = kExitFailed;
      continue;
    }
    // The folder is recorded before the target check, so its leftovers are wiped even when this
    // file is refused.
    folders.insert(FolderOf(source));
    // The extension is appended, not swapped, so a.txt gets it after its own, as FILE.vxf in the
    // help.
    const std::string target = source + sf::kVxfExtension;
    if (!MayWrite(source, target, who.force)) {
      exit_code = kExitFailed;
      continue;
    }
    // The key and the header are both derived again for each file from the same user and password.
    const int code = sf::EncryptFile(source, target, sf::DeriveFileKey(who.user, who.password),
                                     sf::BuildHeader(who.user, who.password));
    std::printf("%s -> %s: %s\n", source.c_str(), target.c_str(), Outcome(code, true).c_str());
    if (code != sf::kVxfOk) exit_code = kExitFailed;
  }
  WipeLeftovers(folders);
  return exit_code;
}

int Decrypt(const Credentials& who, const std::vector<std::string>& files) {
  int exit_code = kExitOk;
  std::set<std::string> folders;
  for (const std::string& file : files) {
    const std::string source = ToProgramPath(file);
    // Judged on the name alone, before any read, and reported with the same code as a file whose
    // header lacks the magic.
    if (!sf::HasVxfExtension(source)) {
      std::printf("%s: %d (not a .vxf file: the name does not end in .vxf)\n", source.c_str(),
                  sf::kVxfWrongMagic);
      exit_code = kExitFailed;
      continue;
    }
    folders.insert(FolderOf(source));
    // Drops the last four characters, the ".vxf" the help gives as the extension:
    // "C:\dir\a.txt.vxf" gives "C:\dir\a.txt".
    const std::string target = source.substr(0, source.size() - 4);
    if (!MayWrite(source, target, who.force)) {
      exit_code = kExitFailed;
      continue;
    }
    const int code = sf::DecryptFile(source, target, sf::DeriveFileKey(who.user, who.password),
                                     sf::BuildHeader(who.user, who.password), true);
    std::printf("%s -> %s: %s\n", source.c_str(), target.c_str(), Outcome(code, false).c_str());
    if (code != sf::kVxfOk) exit_code = kExitFailed;
  }
  WipeLeftovers(folders);
  return exit_code;
}

// Renders a header time, read as seconds since the Unix epoch, in UTC. The 32-byte buffer fits the
// 23 characters of the format plus the terminator; for example, 0 gives "1970-01-01 00:00:00 UTC".
std::string UtcText(uint32_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

// Needs no credentials, since only the header is read. The header is printed even when the magic
// is wrong, though such a file still makes the exit code kExitFailed.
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
    // Compares exactly four bytes from each side, so neither needs a terminator.
    const bool magic = std::string(header.magic, 4) == std::string(sf::kVxfMagic, 4);
    kst::platform::FileInfo info;
    kst::platform::GetFileInfo(path, &info);
    std::printf("%s\n", path.c_str());
    std::printf("  magic: %s\n", magic ? "VXF" : "none (not a .vxf file)");
    std::printf("  version: %u\n", header.version);
    std::printf("  created: %s (%u)\n", UtcText(header.created).c_str(), header.created);
    std::printf("  password number: %u\n", header.password_number);
    std::printf("  user: %s\n", sf::HeaderUserName(header).c_str());
    // The content size is the whole file's size less kVxfHeaderSize, the part after the header.
    std::printf("  content bytes: %llu\n",
                static_cast<unsigned long long>(info.size - sf::kVxfHeaderSize));
    if (!magic) exit_code = kExitFailed;
  }
  return exit_code;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  if (args.empty()) return kst::tools::UsageError("a command is needed");
  // The command must come first; it is taken out so that the rest holds only options and files.
  const std::string command = args[0];
  args.erase(args.begin());
  if (command != "encrypt" && command != "decrypt" && command != "info")
    return kst::tools::UsageError("unknown command " + command);
  Credentials who;
  std::string error;
  // info takes no credential options, so for it --user and the like stay in args, and EndOptions
  // reports them as unknown options.
  if (command != "info" && !TakeCredentials(args, &who, &error))
    return kst::tools::UsageError(error);
  if (!kst::tools::EndOptions(&args, &error))
    return kst::tools::UsageError("unknown option " + error);
  if (args.empty()) return kst::tools::UsageError(command + " needs a file");
  // The password is read only after the whole command line passed, so a mistyped command never
  // prompts or opens the password file.
  if (command != "info" && !ReadPassword(&who, &error)) return kst::tools::Fail(error);
  kst::tools::ScratchPrefix scratch;
  // scratch is declared in ToolMain's scope, so it lives through the command run below.
  if (!kst::tools::EnsurePrefix(args, &scratch, &error)) return kst::tools::Fail(error);
  if (command == "info") return Info(args);
  return command == "encrypt" ? Encrypt(who, args) : Decrypt(who, args);
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-vxf", ToolMain, argc, argv);
}
