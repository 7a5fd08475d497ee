// File-manager actions written into the user's freedesktop data folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/desktop_actions.h"
#include "platform/files.h"
#include "platform/machine.h"
#include "platform/posix/files_host.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

namespace fs = std::filesystem;

// Uses XDG_DATA_HOME only when it is an absolute path, otherwise $HOME/.local/share, and
// /.local/share when HOME is unset.
fs::path DataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / ".local" / "share";
}

std::string RecordPath() { return PrefixDir() + "/desktop-actions.txt"; }

// Names the files of this machine, so two prefixes keep their own.
std::string Tag() {
  // 32-bit FNV-1a hash of the prefix path, printed as eight hex digits, so each prefix gets file
  // names of its own.
  uint32_t h = 2166136261u;
  for (unsigned char c : PrefixDir()) h = (h ^ c) * 16777619u;
  char tag[20];
  std::snprintf(tag, sizeof tag, "kestrel-%08x", h);
  return tag;
}

// One argument of an Exec line (freedesktop desktop entry rules).
std::string ExecArg(const std::string& arg) {
  // Quotes an argument that is empty or holds a reserved character, and inside the quotes escapes
  // ", `, $ and \. A % is doubled in every case: "a b" becomes "\"a b\"", and 50% becomes 50%%.
  static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
  const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
  std::string out;
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return quote ? "\"" + out + "\"" : out;
}

// A value as a key file stores it.
std::string KeyValue(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

// Wraps the argument in single quotes, and each ' inside becomes '"'"': it's becomes 'it'"'"'s'.
std::string ShellQuoted(const std::string& arg) {
  std::string out = "'";
  for (char c : arg) out += c == '\'' ? std::string("'\"'\"'") : std::string(1, c);
  return out + "'";
}

struct Command {
  std::vector<std::string> head;  // program, --prefix, prefix, action arguments
  std::string ExecLine() const {
    std::string line;
    for (const std::string& arg : head) line += ExecArg(arg) + " ";
    // The trailing %F makes the file manager append the selected paths as separate arguments.
    return KeyValue(line + "%F");
  }
};

// Marks a file as this machine's, for the removal.
std::string OwnerLine() {
  return "# Kestrel actions of the machine " + PrefixDir() +
         " (kst-setup --remove-desktop-actions takes them away)\n";
}

bool WriteFile(const fs::path& path, std::string text, bool executable,
               std::vector<std::string>* written) {
  // After a script's first line; first in a key file.
  const size_t at = text.rfind("#!", 0) == 0 ? text.find('\n') + 1 : 0;
  text.insert(at, OwnerLine());
  std::error_code ec;
  // The error is ignored here, since a missing folder makes Begin fail below.
  fs::create_directories(path.parent_path(), ec);
  files_host::HostReplacement file;
  uint32_t error = file.Begin(path.string(), {}, false);
  if (!error) error = file.Write(text.data(), text.size());
  // The mode is set before Commit so the file appears with its final permissions, the scripts
  // executable.
  if (!error && fchmod(file.fd(), executable ? 0755 : 0644) != 0) error = kErrorAccessDenied;
  if (!error) error = file.Commit(false);
  if (error) return false;
  // Only files that were committed are listed, so the record names just what exists.
  written->push_back(path.string());
  return true;
}

std::string ActionFile(const FileManagerAction& action, const Command& command) {
  std::ostringstream out;
  out << "[Desktop Entry]\nType=Action\nName=" << KeyValue(action.name)
      << "\nTargetContext=true\nProfiles=";
  out << (action.folders ? "folders;" : "") << "files;\n";
  std::string basenames;
  // Each extension becomes a glob, ".txt" giving "*.txt;", which is matched without regard to
  // case.
  for (const std::string& ext : action.extensions) basenames += "*" + ext + ";";
  out << "\n[X-Action-Profile files]\nName=Files\nExec=" << command.ExecLine()
      << "\nMimeTypes=all/allfiles;\n";
  if (!basenames.empty()) out << "Basenames=" << KeyValue(basenames) << "\nMatchCase=false\n";
  if (action.folders) {
    out << "\n[X-Action-Profile folders]\nName=Folders\nExec=" << command.ExecLine()
        << "\nMimeTypes=inode/directory;\n";
  }
  return out.str();
}

std::string NemoActionFile(const FileManagerActions& set, const FileManagerAction& action,
                       const Command& command) {
  std::string extensions;
  if (action.extensions.empty()) {
    // With no extensions the action offers itself on any selection, or only on files when folders
    // are excluded.
    extensions = action.folders ? "any;" : "nodirs;";
  } else {
    if (action.folders) extensions = "dir;";
    // A leading dot is dropped, since Nemo lists bare extensions: ".txt" becomes "txt;".
    for (const std::string& ext : action.extensions) extensions += ext.substr(ext[0] == '.') + ";";
  }
  return "[Nemo Action]\nActive=true\nName=" + KeyValue(action.name) + "\nComment=" +
         KeyValue(set.menu + ": " + action.name) + "\nExec=" + command.ExecLine() +
         "\nSelection=notnone\nExtensions=" + extensions + "\n";
}

std::string KdeServiceMenu(const FileManagerActions& set, const std::vector<Command>& commands) {
  std::ostringstream out;
  out << "[Desktop Entry]\nType=Service\nMimeType=all/all;\nX-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
      << "X-KDE-Submenu=" << KeyValue(set.menu) << "\nActions=";
  // One entry per action, numbered by index, which the sections below repeat, for example
  // "Actions=action0;action1;".
  for (size_t i = 0; i < set.actions.size(); ++i) out << "action" << i << ";";
  out << "\n";
  for (size_t i = 0; i < set.actions.size(); ++i) {
    out << "\n[Desktop Action action" << i << "]\nName=" << KeyValue(set.actions[i].name)
        << "\nExec=" << commands[i].ExecLine() << "\n";
  }
  return out.str();
}

// Nautilus hands a script the selection in a variable, one path a line.
std::string NautilusScript(const Command& command) {
  // Each argument is single-quoted, so the shell passes the program, prefix and action arguments
  // through unchanged.
  std::string line = "exec";
  for (const std::string& arg : command.head) line += " " + ShellQuoted(arg);
  return "#!/bin/sh\n"
         "IFS='\n'\n"
         "set -f\n"
         "[ -n \"$NAUTILUS_SCRIPT_SELECTED_FILE_PATHS\" ] && set -- $NAUTILUS_SCRIPT_SELECTED_FILE_PATHS\n"
         "for f; do case $f in /*) set -- \"$@\" \"$f\" ;; *) set -- \"$@\" \"$PWD/$f\" ;; esac; shift; done\n" +
         line + " \"$@\"\n";
}

// A missing record file simply yields an empty list.
std::vector<std::string> ReadRecord() {
  std::vector<std::string> paths;
  std::ifstream in(RecordPath());
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

}  // namespace

bool InstallFileManagerActions(const FileManagerActions& set, std::vector<std::string>* written) {
  // Takes away the previous installation first, so a reinstall leaves no stale files behind.
  RemoveFileManagerActions();
  const auto program = ToHostPath(set.program);
  if (!program) return false;
  std::vector<Command> commands;
  for (const FileManagerAction& action : set.actions) {
    Command command{{*program, "--prefix", PrefixDir()}};
    command.head.insert(command.head.end(), action.arguments.begin(), action.arguments.end());
    commands.push_back(std::move(command));
  }
  const fs::path data = DataHome();
  const std::string tag = Tag();
  std::vector<std::string> files;
  bool ok = true;
  std::string items;
  for (size_t i = 0; i < set.actions.size(); ++i) {
    const std::string id = tag + "-" + std::to_string(i);
    items += id + ";";
    // Each action is written for three file managers under the id "<tag>-<index>". A failure is
    // only noted and the remaining files are still written.
    ok &= WriteFile(data / "file-manager/actions" / (id + ".desktop"),
                    ActionFile(set.actions[i], commands[i]), false, &files);
    ok &= WriteFile(data / "nemo/actions" / (id + ".nemo_action"),
                    NemoActionFile(set, set.actions[i], commands[i]), false, &files);
    ok &= WriteFile(data / "nautilus/scripts" / set.menu / set.actions[i].name,
                    NautilusScript(commands[i]), true, &files);
  }
  // A menu entry groups this machine's actions through the ids collected in `items`.
  ok &= WriteFile(data / "file-manager/actions" / (tag + "-menu.desktop"),
                  "[Desktop Entry]\nType=Menu\nName=" + KeyValue(set.menu) + "\nItemsList=" + items +
                      "\n",
                  false, &files);
  const std::string service_menu = KdeServiceMenu(set, commands);
  // The same KDE service menu goes to two folders, and only the kio copy is made executable.
  ok &= WriteFile(data / "kio/servicemenus" / (tag + ".desktop"), service_menu, true, &files);
  ok &= WriteFile(data / "kservices5/ServiceMenus" / (tag + ".desktop"), service_menu, false, &files);

  std::string record;
  for (const std::string& file : files) record += file + "\n";
  // The record lists exactly the files written, even when some failed, so a later removal finds
  // them all.
  const bool recorded = files_host::HostReplacement::WriteWhole(RecordPath(), record, false) == 0;
  // Callers get the list even on a partial failure.
  if (written) *written = files;
  if (!ok || !recorded) SetLastError(kErrorWriteFault);
  return ok && recorded;
}

int RemoveFileManagerActions() {
  const std::vector<std::string> files = ReadRecord();
  int removed = 0;
  std::error_code ec;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Only what still runs this machine's programs is ours to take away.
    if (!in || text.str().find(OwnerLine()) == std::string::npos) continue;
    in.close();
    if (fs::remove(file, ec)) ++removed;
    // The scripts' own submenu folder goes once it is empty.
    const fs::path folder = fs::path(file).parent_path();
    // Applies only to the Nautilus submenu folder, the one directly under "scripts", and only when
    // nothing else is left in it.
    if (folder.parent_path().filename() == "scripts" && fs::is_empty(folder, ec)) fs::remove(folder, ec);
  }
  // The record goes even when some listed files were kept, and the count returned covers only the
  // files removed.
  fs::remove(RecordPath(), ec);
  return removed;
}

}  // namespace kst::platform
