// explorer.exe of the prefix.
//
//   explorer.exe PATH
//   explorer.exe /menu [/shift] [/ctrl] FILE...
//   explorer.exe /invoke CAPTION [/shift] [/ctrl] FILE...
//
// PATH, a folder or document, is opened on the host desktop when there is a
// display, else printed as what would be opened; the words of an unquoted
// path with blanks are one path, as Explorer reads its command line. /menu
// prints the context menu that the registered shell extensions build for the
// selection; /invoke runs the command shown as CAPTION ("Securely Delete") as
// if the user had picked it, with Shift or Ctrl held when asked. FILE is a
// Windows path of the prefix or an absolute host path (it is then reached
// through Z:). Exit codes: 0 done, 2 a bad command line, a missing file, or
// a command that is not there or failed (one line on stderr).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/key_state.h"
#include "platform/machine.h"
#include "platform/name_case.h"
#include "platform/shell.h"
#include "platform/win_error.h"
#include "tools/common/tool_command_line.h"
#include "tools/explorer/context_menu_host.h"
#include "tools/common/guarded_main.h"

namespace {

using namespace kst;

constexpr tools::ToolHelp kHelp = {
    .name = "explorer.exe",
    .synopsis =
        "PATH\n"
        "/menu [/shift] [/ctrl] FILE...\n"
        "/invoke CAPTION [/shift] [/ctrl] FILE...",
    .purpose = "Opens folders and documents of a prefix and runs its shell extensions' menus.",
    .body =
        "  PATH      open the folder or document on the desktop when there is a\n"
        "            display (with xdg-open, without waiting for it), else print\n"
        "            what would be opened; the words of an unquoted path with\n"
        "            blanks are one path\n"
        "  /menu     print the context menu that the registered shell extensions\n"
        "            build for the selected FILEs\n"
        "  /invoke   run the menu command shown as CAPTION (\"Securely Delete\") as\n"
        "            if the user had picked it\n"
        "  /shift, /ctrl  hold Shift or Ctrl while the menu is built or run\n"
        "\n"
        "FILE is a Windows path of the prefix or an absolute host path, which is\n"
        "then reached through Z: (the whole host).\n",
    .exit_status =
        "  0  done\n"
        "  2  a bad command line, a missing file, or a command that is not\n"
        "     there or failed\n",
};

int Fail(const std::string& message) { return tools::Fail(message); }

bool IsSwitch(const std::string& arg, const char* name) {
  return (arg.size() > 1 && (arg[0] == '/' || arg[0] == '-')) &&
         platform::EqualNoCaseAscii(std::string_view(arg).substr(1), name);
}

// The Windows path of an argument: host paths go through Z:.
std::string SelectedPath(const std::string& arg) {
  if (!arg.empty() && arg[0] == '/') return platform::ToWindowsPath(arg);
  return platform::FullPathName(arg);
}

int ContextMenuMode(std::vector<std::string> args) {
  const bool invoke = IsSwitch(args[0], "invoke");
  args.erase(args.begin());
  std::string caption;
  if (invoke) {
    if (args.empty()) return tools::UsageError("/invoke needs a caption");
    caption = args[0];
    args.erase(args.begin());
  }
  std::vector<int> keys;
  while (!args.empty() && (IsSwitch(args[0], "shift") || IsSwitch(args[0], "ctrl"))) {
    keys.push_back(IsSwitch(args[0], "shift") ? platform::kVkShift : platform::kVkControl);
    args.erase(args.begin());
  }
  if (args.empty()) return tools::UsageError("no file named");
  std::vector<std::string> paths;
  for (const std::string& arg : args) {
    const std::string path = SelectedPath(arg);
    if (platform::GetFileAttributes(path) == platform::kInvalidFileAttributes)
      return Fail(arg + ": " + platform::SystemErrorMessage(platform::GetLastError()));
    paths.push_back(path);
  }

  explorer::ShellContextMenu menu;
  menu.Build(paths);
  if (!invoke) {
    std::fputs(menu.Describe().c_str(), stdout);
    for (const std::string& reason : menu.EmptyMenuReasons())
      std::fprintf(stderr, "explorer.exe: %s\n", reason.c_str());
    return 0;
  }
  if (keys.size() == 2) {
    platform::SetKeysHeld({keys[0], keys[1]});
  } else if (keys.size() == 1) {
    platform::SetKeysHeld({keys[0]});
  }
  std::string error;
  const bool done = menu.Invoke(caption, &error);
  platform::SetKeysHeld({});
  return done ? 0 : Fail(error);
}

// Opens a folder or document; never waits for what shows it.
int OpenMode(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) joined += (joined.empty() ? "" : " ") + arg;
  const std::string path = SelectedPath(joined);
  if (platform::GetFileAttributes(path) == platform::kInvalidFileAttributes)
    return Fail(joined + ": " + platform::SystemErrorMessage(platform::GetLastError()));
  const std::string host = platform::ToHostPath(path).value_or("");
  const bool opened = platform::OpenOnHostDesktop(path);
  std::printf("%s %s (%s)\n", opened ? "opened" : "would open", path.c_str(), host.c_str());
  return 0;
}

}  // namespace

static int ToolMain(int argc, char** argv) {
  std::vector<std::string> args;
  if (auto done = tools::StartTool(kHelp, argc, argv, &args)) return *done;
  std::string error;
  if (!platform::LoadMachine(&error)) return Fail(error);
  if (!args.empty() && (IsSwitch(args[0], "menu") || IsSwitch(args[0], "invoke")))
    return ContextMenuMode(std::move(args));
  if (args.empty()) return tools::UsageError("no folder or document named");
  return OpenMode(args);
}

int main(int argc, char** argv) {
  return kst::tools::GuardedMain("explorer.exe", ToolMain, argc, argv);
}
