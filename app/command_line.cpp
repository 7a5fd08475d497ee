/*
 * Turns the program's command line into a CommandWord, builds a command line back from an argument
 * list, and splits the "|" hand-off lists. Each function works only on the strings it is given and
 * keeps no state.
 */
#include "app/command_line.h"

#include "core/no_case.h"

namespace kst::app {

std::string TrimQuotes(std::string_view text) {
  // Each end is checked on its own, so "\"abc" gives "abc", and a lone "\"" is empty after the
  // first step, which leaves nothing for the second.
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

CommandWord ParseCommandWord(std::string_view command_line) {
  const std::string word = TrimQuotes(command_line);
  // A line that is empty or only quotes, such as "\"\"", counts as a normal start. It is tested
  // before the word list, so it never becomes kPath.
  if (word.empty()) return CommandWord::kNone;
  if (core::EqualNoCase(word, "uninstall")) return CommandWord::kUninstall;
  if (core::EqualNoCase(word, "login")) return CommandWord::kLogin;
  if (core::EqualNoCase(word, "quit")) return CommandWord::kQuit;
  if (core::EqualNoCase(word, "stop")) return CommandWord::kStop;
  if (core::EqualNoCase(word, "securefolder")) return CommandWord::kSecureFolder;
  if (core::EqualNoCase(word, "logout")) return CommandWord::kLogout;
  if (core::EqualNoCase(word, "password")) return CommandWord::kPassword;
  if (core::EqualNoCase(word, "move")) return CommandWord::kMove;
  if (core::EqualNoCase(word, "autologout")) return CommandWord::kAutoLogout;
  if (core::EqualNoCase(word, "update")) return CommandWord::kUpdate;
  return CommandWord::kPath;
}

bool IsUninstallWord(std::string_view untrimmed_command_line) {
  // No trimming is done here, so a quoted "\"uninstall\"" gives false, while ParseCommandWord
  // reads it as kUninstall.
  return core::EqualNoCase(untrimmed_command_line, "uninstall");
}

std::string JoinArguments(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    // Only blanks and tabs cause quoting. For example, {"a b", "c"} gives "\"a b\" c".
    const bool quote = arg.find_first_of(" \t") != std::string::npos;
    if (quote) line += '"';
    line += arg;
    if (quote) line += '"';
  }
  return line;
}

std::vector<std::string> SplitPathList(std::string_view list) {
  std::vector<std::string> items;
  while (!list.empty()) {
    size_t bar = list.find('|');
    std::string_view item = list.substr(0, bar);
    // Empty items between bars are skipped. For example, "a||b|" gives {a, b}.
    if (!item.empty()) items.emplace_back(item);
    // This break is needed: npos + 1 wraps to 0, so remove_prefix would remove nothing and the
    // loop would never end.
    if (bar == std::string_view::npos) break;
    list.remove_prefix(bar + 1);
  }
  return items;
}

}  // namespace kst::app
