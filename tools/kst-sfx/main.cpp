// kst-sfx: makes self-extracting encrypted executables with the program's own
// packing, and tells what one holds, without the panel.

#include <cstdio>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/setting_names.h"
#include "core/settings_store.h"
#include "kgcab/packed_executable.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "securefolder/sfx_builder.h"
#include "securefolder/sfx_dialogs.h"
#include "securefolder/sfx_pack.h"
#include "securefolder/sfx_pieces.h"
#include "tools/common/password_file.h"
#include "tools/common/scratch_prefix.h"
#include "tools/common/guarded_main.h"
#include "tools/common/tool_command_line.h"

namespace {
namespace sf = kst::securefolder;
namespace tools = kst::tools;

// Failures that the exit-status text lists under 1 pass this code to Fail explicitly; the calls
// without it are the cases listed under 2.
constexpr int kExitFailed = 1;

constexpr tools::ToolHelp kHelp = {
    .name = "kst-sfx",
    .synopsis =
        "make [--password-file FILE] [--description TEXT] [--overwrite] EXE SOURCE...\n"
        "info [--password-file FILE] EXE",
    .purpose = "Makes and inspects self-extracting encrypted executables.",
    .body =
        "Commands:\n"
        "  make  pack every SOURCE (files and folders) into EXE, which asks for the\n"
        "        password when run and gives the files back; as \"Encrypt As *.exe\"\n"
        "        of the panel does it\n"
        "  info  print the description and the sizes of what EXE carries; with the\n"
        "        password, also check it and list and test every packed file\n"
        "\n"
        "Options:\n"
        "  --password-file FILE  the password is the first line of FILE; without it\n"
        "                        the password is asked on the terminal (twice for\n"
        "                        make), without being shown\n"
        "  --description TEXT    shown to whoever runs EXE before the password\n"
        "  --overwrite           replace an existing EXE\n"
        "\n"
        "A password has at least 6 characters. EXE is written beside its final\n"
        "name and takes it only when complete. The extractor copied into EXE is\n"
        "the installation's kgcab.exe when the prefix holds an installation, else\n"
        "the one beside this tool. Paths are Windows paths of the prefix or host\n"
        "paths; host paths work without a prefix too.\n",
    .exit_status =
        "  0  done (info: the password is right and every file reads back)\n"
        "  1  make: the executable could not be made; info: a wrong password or a\n"
        "     damaged file\n"
        "  2  a bad command line, no usable prefix, a missing SOURCE, a password\n"
        "     under 6 characters, EXE exists without --overwrite, or EXE holds no\n"
        "     packed files\n",
};

// Keeps everything up to and including the last backslash: "C:\bin\kst-sfx.exe" gives "C:\bin\".
// With no backslash, npos + 1 wraps to 0 and the result is "".
std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find_last_of('\\') + 1);
}

// The extractor of the installation in force, else the one built with us.
std::string StubPath() {
  // The installation folder comes from the machine-wide settings. When it is empty, or the stub
  // there does not exist as a non-folder (PathKind 0), the stub beside this tool is used.
  const std::string install = kst::core::ReadRegString(
      kst::platform::RegRoot::kLocalMachine, kst::core::kSettingsKey, kst::core::setting::kDir);
  if (!install.empty()) {
    const std::string stub = kst::core::TrimPathEnd(install) + "\\" + sf::kSfxStubName;
    if (kst::core::PathKind(stub) == 0) return stub;
  }
  return FolderOf(kst::platform::OwnModulePath()) + sf::kSfxStubName;
}

// The password from --password-file, or typed on the terminal; false, with
// the exit code of the error reported, when there is none to take.
bool TakePassword(const std::string& password_file, bool confirm, std::string* password,
                  int* exit_code) {
  // A password file wins over the terminal and is read once; confirm does not apply to it.
  if (!password_file.empty()) {
    if (tools::ReadPasswordFile(tools::ToProgramPath(password_file), password)) return true;
    *exit_code = tools::Fail("cannot read the password file " + password_file);
    return false;
  }
  // With no terminal the prompt could not be answered, so this is a usage error rather than a
  // failure.
  if (!kst::platform::StdinIsTerminal()) {
    *exit_code = tools::UsageError("no terminal to ask the password at: give --password-file");
    return false;
  }
  std::fprintf(stderr, "Password: ");
  if (!kst::platform::ReadConsoleLine(password, true)) {
    *exit_code = tools::Fail("no password given");
    return false;
  }
  // Info takes a single entry, since a wrong password shows up later through PasswordMatches.
  if (!confirm) return true;
  std::string again;
  std::fprintf(stderr, "Confirm password: ");
  if (!kst::platform::ReadConsoleLine(&again, true)) {
    *exit_code = tools::Fail("no password given");
    return false;
  }
  // A non-null result is the message explaining why the two entries are refused.
  if (const char* refusal = sf::SfxPasswordRefusal(*password, again)) {
    *exit_code = tools::Fail(refusal);
    return false;
  }
  return true;
}

// Turns a failed pack code into a message; result.place carries the path for the source and
// temporary-file cases, and any other code reads as "stopped".
std::string Outcome(const sf::SfxPackResult& result, const std::string& stub) {
  switch (result.code) {
    case sf::kSfxStubNotCopied:
      return "cannot copy the extractor " + stub + " to the destination";
    case sf::kSfxNothingAdded:
    case sf::kSfxAddedFileFailed:
      return "the packed files could not be read back";
    case sf::kSfxDestinationFailed:
      return "cannot write the destination";
    case sf::kSfxSourceFailed:
      return result.place + " does not exist";
    case sf::kSfxNoTemporary:
      return "cannot make a temporary file in " + result.place;
    case sf::kSfxSameName:
      return "two files would be packed under one name";
    case sf::kSfxZipFailed:
      return "the archive could not be written (a source unreadable, or no space)";
    default:
      return "stopped";
  }
}

// Works in a fixed order: options, then prefix, then path checks, then password, then header and
// packing, so a bad path is reported before any password is asked.
int Make(std::vector<std::string> args) {
  std::string password_file, description, error;
  if (!tools::TakeOption(&args, "--password-file", &password_file, &error) ||
      !tools::TakeOption(&args, "--description", &description, &error)) {
    return tools::UsageError(error);
  }
  const bool overwrite = tools::TakeFlag(&args, "--overwrite");
  if (!tools::EndOptions(&args, &error)) return tools::UsageError("unknown option " + error);
  if (args.size() < 2) return tools::UsageError("make needs EXE and at least one SOURCE");

  // The password file joins the operands so EnsurePrefix is given every path the command names.
  std::vector<std::string> named = args;
  if (!password_file.empty()) named.push_back(password_file);
  // Lives until Make returns, so whatever it sets up lasts through the packing.
  tools::ScratchPrefix scratch_prefix;
  if (!tools::EnsurePrefix(named, &scratch_prefix, &error)) return tools::Fail(error);

  sf::SfxPackRequest request;
  // EXE is made a full path, so the checks below and the printed result use it.
  request.destination = kst::platform::FullPathName(tools::ToProgramPath(args[0]));
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string source = tools::ToProgramPath(args[i]);
    if (kst::core::PathKind(source) == -1) return tools::Fail(source + " does not exist");
    request.sources.push_back(source);
  }
  // A path ending in a backslash names a folder rather than a file.
  if (request.destination.empty() || request.destination.back() == '\\')
    return tools::Fail(args[0] + " is not a file path");
  if (kst::core::PathKind(request.destination) == 1)
    return tools::Fail(request.destination + " is a folder");
  // An existing file without --overwrite stops here, before any password is asked.
  if (kst::core::PathKind(request.destination) == 0 && !overwrite)
    return tools::Fail(request.destination + " exists (--overwrite replaces it)");

  // Default only; TakePassword replaces it with the code of its own error.
  int exit_code = kExitFailed;
  // A typed password is asked twice; one from a file is read once.
  if (!TakePassword(password_file, password_file.empty(), &request.password, &exit_code))
    return exit_code;
  // With both arguments equal, only the refusals other than a mismatch can apply; a password from
  // a file meets them here for the first time.
  if (const char* refusal = sf::SfxPasswordRefusal(request.password, request.password))
    return tools::Fail(refusal);

  // An empty name means the header file could not be written, and the message then names the
  // temporary folder.
  request.header_file =
      sf::WriteSfxHeaderFile(request.password, sf::TrimmedDescription(description));
  if (request.header_file.empty())
    return tools::Fail("cannot write the header file in " + kst::platform::GetTempPath(),
                       kExitFailed);
  request.stub = StubPath();
  const sf::SfxPackResult result = sf::PackSfx(request, {});
  if (result.code != sf::kSfxBuilt) return tools::Fail(Outcome(result, request.stub), kExitFailed);
  // On success, stdout carries only the full destination path.
  std::printf("%s\n", request.destination.c_str());
  return tools::kExitOk;
}

int Info(std::vector<std::string> args) {
  std::string password_file, error;
  if (!tools::TakeOption(&args, "--password-file", &password_file, &error))
    return tools::UsageError(error);
  if (!tools::EndOptions(&args, &error)) return tools::UsageError("unknown option " + error);
  if (args.size() != 1) return tools::UsageError("info needs one EXE");

  std::vector<std::string> named = args;
  if (!password_file.empty()) named.push_back(password_file);
  tools::ScratchPrefix scratch_prefix;
  if (!tools::EnsurePrefix(named, &scratch_prefix, &error)) return tools::Fail(error);

  const std::string exe = tools::ToProgramPath(args[0]);
  kst::kgcab::PackedExecutable packed;
  // Each Open status gets its own message; only damage exits with 1, the others with 2.
  switch (packed.Open(exe)) {
    case kst::kgcab::PackedStatus::kOk:
      break;
    case kst::kgcab::PackedStatus::kCannotRead:
      return tools::Fail("cannot read " + exe);
    case kst::kgcab::PackedStatus::kNoPayload:
      return tools::Fail(exe + " holds no packed files");
    case kst::kgcab::PackedStatus::kDamaged:
      return tools::Fail(exe + " is damaged: its packed files cannot be read", kExitFailed);
  }
  // Description and archive length come from Open, before and without any password.
  std::printf("description: %s\n", packed.header().description.c_str());
  std::printf("archive: %llu bytes\n", static_cast<unsigned long long>(packed.archive_length()));
  // Checking happens only with a password file, so TakePassword below always reads that file and
  // never prompts.
  if (password_file.empty()) return tools::kExitOk;

  std::string password;
  int exit_code = kExitFailed;
  if (!TakePassword(password_file, false, &password, &exit_code)) return exit_code;
  // Asked before opening the archive, so a wrong password exits as "wrong password" rather than as
  // damage.
  if (!packed.PasswordMatches(password)) return tools::Fail("wrong password", kExitFailed);
  auto archive = packed.OpenArchive(password);
  if (!archive) return tools::Fail(exe + " is damaged: its archive cannot be read", kExitFailed);
  int damaged = 0;
  const auto entries = archive->Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const bool good =
        entries[i].folder || archive->ReadTo(i, [](const char*, size_t) { return true; });
    if (!good) ++damaged;
    // Prints the size right-aligned in 12 columns, then the name, with DAMAGED appended. Every
    // entry is listed before the damage count decides the exit code.
    std::printf("%12llu  %s%s\n", static_cast<unsigned long long>(entries[i].size),
                entries[i].name.c_str(), good ? "" : "  DAMAGED");
  }
  if (damaged > 0)
    return tools::Fail(std::to_string(damaged) + " packed files are damaged", kExitFailed);
  return tools::kExitOk;
}

}  // namespace

// The command word is removed, so Make and Info see only their own options and operands.
static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  // A value from StartTool ends the run with that exit code; otherwise args holds the operands.
  if (auto done = tools::StartTool(kHelp, argc, argv, &args)) return *done;
  if (args.empty()) return tools::UsageError("a command is needed: make or info");
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "make") return Make(std::move(args));
  if (command == "info") return Info(std::move(args));
  return tools::UsageError("unknown command " + command);
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-sfx", ToolMain, argc, argv);
}
