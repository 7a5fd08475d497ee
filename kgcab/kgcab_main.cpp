// kgcab.exe: the extractor of the self-extracting executables that "Encrypt
// As *.exe" makes. Every such executable is a copy of this program with the
// packed files after it; run, it extracts them from its own file. Given an
// executable, it extracts that one instead.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kgcab/packed_executable.h"
#include "kgcab/prompts.h"
#include "kgcab/safe_extraction.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/win_error.h"
#include "tools/common/password_file.h"
#include "tools/common/scratch_prefix.h"
#include "tools/common/tool_command_line.h"

namespace {

using kst::kgcab::ExtractionResult;
using kst::kgcab::Overwrite;
using kst::kgcab::PackedExecutable;
using kst::kgcab::PackedStatus;
using kst::kgcab::Prompts;

// Status 1 of the help text: no correct password, cancelled, or an incomplete result.
constexpr int kExitIncomplete = 1;

constexpr kst::tools::ToolHelp kHelp = {
    .name = "kgcab.exe",
    .synopsis = "[--password-file FILE] [--to FOLDER] [--overwrite] [EXECUTABLE]",
    .purpose = "Extracts the files packed into a self-extracting encrypted executable.",
    .body =
        "Without EXECUTABLE it extracts what is packed into its own file: every\n"
        "executable made with \"Encrypt As *.exe\" is a copy of this program.\n"
        "It asks for the password on the terminal (without showing it), or in a\n"
        "dialog when there is no terminal; a wrong password writes nothing. The\n"
        "files go into the folder of the executable unless another is chosen.\n"
        "A file that exists already is replaced only when the answer says so;\n"
        "names that would lead outside the folder, or through a link, are\n"
        "refused.\n"
        "\n"
        "Options:\n"
        "  --password-file FILE  take the password from the first line of FILE and\n"
        "                        ask nothing; existing files are kept\n"
        "  --to FOLDER           extract into FOLDER (made when missing)\n"
        "  --overwrite           replace existing files without asking\n"
        "\n"
        "EXECUTABLE, FILE and FOLDER are Windows paths of the prefix or host paths;\n"
        "host paths work without a prefix too.\n",
    .exit_status =
        "  0  everything extracted\n"
        "  1  not everything: wrong password, cancelled, or files kept, refused\n"
        "     or failed (each named on standard error)\n"
        "  2  a bad command line, no usable prefix, or an executable that holds\n"
        "     no packed files or is damaged\n",
};

// "C:\dir\a.exe" gives "C:\dir"; a path with no backslash comes back whole.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? path : path.substr(0, slash);
}

// The UI port answers when a view is chosen or no one sits at a terminal.
std::unique_ptr<Prompts> ChoosePrompts(const std::string& folder) {
  // Either variable set selects the dialogs even at a terminal; without them, dialogs are used
  // only when standard input is not a terminal.
  const bool view_chosen = std::getenv("KESTREL_UI") || std::getenv("KESTREL_UI_SCRIPT");
  if (!view_chosen && kst::platform::StdinIsTerminal()) return kst::kgcab::ConsolePrompts();
  return kst::kgcab::DialogPrompts(folder);
}

// For example, files 1, folders 0 and kept 2 give "Extracted 1 file and 0 folders to C:\x. 2
// existing kept."
std::string Summary(const ExtractionResult& result, const std::string& folder) {
  std::string text = "Extracted " + std::to_string(result.files) + " file" +
                     (result.files == 1 ? "" : "s") + " and " + std::to_string(result.folders) +
                     " folder" + (result.folders == 1 ? "" : "s") + " to " + folder + ".";
  if (result.kept > 0) text += " " + std::to_string(result.kept) + " existing kept.";
  if (!result.refused.empty()) text += " " + std::to_string(result.refused.size()) + " refused.";
  if (!result.failed.empty()) text += " " + std::to_string(result.failed.size()) + " failed.";
  if (result.stopped) text += " Stopped before the end.";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  namespace tools = kst::tools;
  std::vector<std::string> args;
  // When StartTool returns a status, the run ends with it; otherwise `args` holds the arguments
  // still to be parsed.
  if (auto done = tools::StartTool(kHelp, argc, argv, &args)) return *done;
  std::string password_file, to, error;
  // The known options are removed from `args` first, so EndOptions only sees what remains.
  if (!tools::TakeOption(&args, "--password-file", &password_file, &error) ||
      !tools::TakeOption(&args, "--to", &to, &error)) {
    return tools::UsageError(error);
  }
  const bool overwrite = tools::TakeFlag(&args, "--overwrite");
  if (!tools::EndOptions(&args, &error)) return tools::UsageError("unknown option " + error);
  if (args.size() > 1) return tools::UsageError("one executable at a time");

  // Every path from the command line is given to EnsurePrefix, not only the executable.
  std::vector<std::string> named = args;
  for (const std::string* path : {&password_file, &to})
    if (!path->empty()) named.push_back(*path);
  tools::ScratchPrefix scratch;
  if (!tools::EnsurePrefix(named, &scratch, &error)) return tools::Fail(error);

  // With no executable named, the program extracts from its own file: the self-extracting case.
  const std::string executable =
      args.empty() ? kst::platform::OwnModulePath() : tools::ToProgramPath(args[0]);
  PackedExecutable packed;
  switch (packed.Open(executable)) {
    case PackedStatus::kOk:
      break;
    case PackedStatus::kCannotRead:
      return tools::Fail("cannot read " + executable + " (error " +
                         std::to_string(kst::platform::GetLastError()) + ")");
    case PackedStatus::kNoPayload:
      return tools::Fail(executable + " holds no packed files");
    case PackedStatus::kDamaged:
      return tools::Fail(executable + " is damaged: its packed files cannot be read");
  }

  std::string folder = to.empty() ? FolderOf(executable) : tools::ToProgramPath(to);
  std::unique_ptr<Prompts> prompts;
  // A password file means ScriptPrompts: one try, the proposed folder, and existing files kept.
  if (!password_file.empty()) {
    std::string password;
    if (!tools::ReadPasswordFile(tools::ToProgramPath(password_file), &password))
      return tools::Fail("cannot read the password file " + password_file);
    prompts = kst::kgcab::ScriptPrompts(std::move(password));
  } else {
    prompts = ChoosePrompts(folder);
  }

  std::string password;
  bool matched = false;
  // Console and Dialogs allow three tries and Script one; after the first try, `again` is true so
  // the prompt reports the wrong password.
  for (int attempt = 0; attempt < prompts->attempts() && !matched; ++attempt) {
    const auto given = prompts->Password(packed.header().description, attempt > 0);
    // Giving up (nullopt) ends the loop at once, even with tries left.
    if (!given) break;
    password = *given;
    matched = packed.PasswordMatches(password);
  }
  // Reached when every try was wrong or the user gave up; nothing has been written yet.
  if (!matched) {
    return tools::Fail("no correct password was given; nothing was extracted", kExitIncomplete);
  }
  // The folder is asked for only without --to; Dialogs returns the folder already edited in its
  // password dialog.
  if (to.empty()) {
    const auto chosen = prompts->Folder(folder);
    if (!chosen) return tools::Fail("cancelled; nothing was extracted", kExitIncomplete);
    folder = tools::ToProgramPath(*chosen);
  }

  // A relative folder becomes a full path; an empty result leaves the folder as it was.
  if (const std::string full = kst::platform::FullPathName(folder); !full.empty()) folder = full;
  // The matched password is needed again here, to restore the archive's scrambled tail.
  auto archive = packed.OpenArchive(password);
  if (!archive) return tools::Fail(executable + " is damaged: its archive cannot be read");
  const ExtractionResult result = kst::kgcab::ExtractArchive(
      *archive, folder, [&](const std::string& path) {
        // --overwrite replaces without asking; otherwise the prompts decide, and Script always
        // keeps.
        return overwrite ? Overwrite::kReplace : prompts->AskOverwrite(path);
      });
  // An error means extraction stopped before any entry, such as too little free space or a target
  // folder that cannot be made.
  if (!result.error.empty()) {
    prompts->Report("Nothing was extracted: " + result.error + ".", true);
    return tools::Fail("nothing was extracted: " + result.error);
  }
  // Each refused or failed entry is named on standard error, so a script can see which ones.
  for (const std::string& line : result.refused) std::fprintf(stderr, "kgcab.exe: refused %s\n", line.c_str());
  for (const std::string& line : result.failed) std::fprintf(stderr, "kgcab.exe: failed %s\n", line.c_str());
  const std::string summary = Summary(result, folder);
  std::printf("%s\n", summary.c_str());
  // The summary was printed above; Report repeats it, and only Dialogs shows it, as a warning when
  // incomplete.
  prompts->Report(summary, !result.Complete());
  return result.Complete() ? tools::kExitOk : kExitIncomplete;
}
