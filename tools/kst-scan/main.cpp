// kst-scan: the System Scan from the shell. Scans files and folders of a
// machine prefix, its running programs or the whole machine with the suite's
// threat database and virus definitions, and can remove what it finds.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/machine.h"
#include "tools/common/tool_command_line.h"
#include "tools/kst-scan/command_line_scan.h"
#include "tools/common/guarded_main.h"

namespace {

// Help text handed to StartTool; its exit-status lines match the codes RunScan returns.
constexpr kst::tools::ToolHelp kHelp = {
    .name = "kst-scan",
    .synopsis =
        "[--remove] PATH...\n"
        "[--remove] --quick | --full",
    .purpose = "Scans a machine prefix with the suite's threat database and virus definitions.",
    .body =
        "  PATH      a file or folder: a Windows path of the prefix (C:\\...) or a host\n"
        "            path\n"
        "  --quick   the running programs\n"
        "  --full    every fixed drive, then the tracking cookies and the registry\n"
        "  --remove  end the programs, delete the files (at the next restart when in\n"
        "            use) and the registry values that were found; folders stay\n"
        "Prints one line per threat and a summary.\n",
    .exit_status =
        "  0  nothing found\n"
        "  1  threats found\n"
        "  2  an error (bad arguments, a path that is missing, no suite)\n",
};

int Usage(const std::string& problem) { return kst::tools::UsageError(problem); }

// Takes only a drive letter, a colon and either slash, so "C:\x" and "c:/x" count as Windows
// paths, while a bare "C:" (two characters) is treated as a host path.
bool IsWindowsPath(const std::string& path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  using kst::scantool::Target;
  std::vector<std::string> args;
  // When StartTool yields a code the run ends with it; otherwise args holds the arguments still to
  // read.
  if (auto done = kst::tools::StartTool(kHelp, argc, argv, &args)) return *done;
  kst::scantool::Options options;
  // Flags are taken out of args first, so whatever EndOptions leaves behind is the list of paths.
  const bool quick = kst::tools::TakeFlag(&args, "--quick");
  const bool full = kst::tools::TakeFlag(&args, "--full");
  options.remove = kst::tools::TakeFlag(&args, "--remove");
  std::string unknown;
  if (!kst::tools::EndOptions(&args, &unknown)) return Usage("unknown option " + unknown);
  const std::vector<std::string>& paths = args;
  // The bools add as 0 or 1: "--quick a.exe" sums to 2 and a bare call to 0, and both are refused,
  // so exactly one target is allowed.
  if (quick + full + !paths.empty() != 1) {
    return Usage(paths.empty() && !quick && !full ? "nothing to scan"
                                                  : "give paths, --quick or --full, one of them");
  }
  std::string error;
  // The prefix is loaded before any path is converted or scanned; its error text leaves through
  // Fail.
  if (!kst::platform::LoadMachine(&error)) return kst::tools::Fail(error);
  options.target = quick ? Target::kQuick : full ? Target::kFull : Target::kPaths;
  // A relative host path is made absolute against the current directory and normalized ("./a/../b"
  // becomes "<cwd>/b") before ToWindowsPath converts it.
  for (const std::string& path : paths) {
    // A host path names its place in the prefix, or under Z: outside the drives.
    options.paths.push_back(IsWindowsPath(path)
                                ? path
                                : kst::platform::ToWindowsPath(
                                      std::filesystem::absolute(path).lexically_normal().string()));
  }
  // RunScan's 0, 1 or 2 is the tool's exit code.
  return kst::scantool::RunScan(options, stdout, stderr);
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("kst-scan", ToolMain, argc, argv);
}
