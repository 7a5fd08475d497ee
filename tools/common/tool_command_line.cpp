/*
 * Parses the suite's shared command line. StartTool strips help, version and --prefix from argv; a
 * tool then takes its own options with TakeOption, TakeOptionValues and TakeFlag and finishes with
 * EndOptions, which rejects leftover option-like words. Words after "--" pass through untouched
 * until EndOptions drops the marker. Fail and UsageError prefix the name StartTool records.
 */
#include "tools/common/tool_command_line.h"

#include <cctype>
#include <cstdio>

#include "core/product.h"
#include "platform/machine.h"

namespace kst::tools {
namespace {

// Used by Fail until StartTool replaces it with the tool's own name.
std::string g_tool_name = "kestrel";

constexpr char kOptionEnd[] = "--";

bool IsHelpWord(std::string_view arg) { return arg == "-h" || arg == "--help" || arg == "/?"; }

// Splits "--name=value"; the value is nullopt without '='.
bool MatchOption(std::string_view arg, std::string_view name, std::optional<std::string>* value) {
  if (!arg.starts_with(name)) return false;
  arg.remove_prefix(name.size());
  if (arg.empty()) {
    value->reset();
    return true;
  }
  // Rejects a longer word that shares the start, such as "--prefixes" against "--prefix";
  // "--prefix=" gives an empty value, not nullopt.
  if (arg.front() != '=') return false;
  *value = std::string(arg.substr(1));
  return true;
}

}  // namespace

// Each synopsis line becomes one Usage line; an empty synopsis still gives one bare "Usage: NAME"
// line because the do-while runs once.
std::string HelpText(const ToolHelp& help) {
  std::string text;
  std::string_view forms = help.synopsis;
  bool first = true;
  do {
    const size_t end = forms.find('\n');
    const std::string_view form = forms.substr(0, end);
    text += first ? "Usage: " : "  or:  ";
    text += help.name;
    if (!form.empty()) text += " " + std::string(form);
    text += "\n";
    first = false;
    // Without a newline the rest is consumed and the loop ends; a trailing newline also ends it,
    // e.g. "a\n" yields form "a" and then an empty view.
    forms.remove_prefix(end == std::string_view::npos ? forms.size() : end + 1);
  } while (!forms.empty());
  text += std::string(help.purpose) + "\n";
  if (!help.body.empty()) {
    text += "\n" + std::string(help.body);
    if (!help.body.ends_with('\n')) text += "\n";
  }
  text +=
      "\nCommon options:\n"
      "  -h, --help        show this help and exit\n"
      "      --version     show the name and build and exit\n";
  if (help.uses_prefix) {
    text +=
        "      --prefix DIR  the machine prefix to work in, before or after the\n"
        "                    command; without it KESTREL_PREFIX, the prefix that\n"
        "                    holds the program, or ~/.local/share/kestrel\n";
  } else {
    text += "      --prefix DIR  accepted and ignored: this tool works on host paths\n";
  }
  text += "\nExit status:\n";
  text += help.exit_status.empty()
              ? std::string(
                    "  0  done\n"
                    "  2  a bad command line or an error, told in one line on standard error\n")
              : std::string(help.exit_status);
  return text;
}

std::string VersionText(std::string_view name) {
  return std::string(name) + " (" + core::kProductName + ") build " + core::kProgramBuildText;
}

// Scans argv once: help or version print and return 0 at once, even after other arguments; "--"
// stays in *args so later option takers see where options stop. --prefix may repeat and the last
// wins, and it is applied only after the whole scan, so an early return leaves the prefix
// unchanged.
std::optional<int> StartTool(const ToolHelp& help, int argc, char** argv,
                             std::vector<std::string>* args) {
  g_tool_name = std::string(help.name);
  args->clear();
  bool options_ended = false;
  std::optional<std::string> prefix;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_ended) {
      args->emplace_back(arg);
      continue;
    }
    if (arg == kOptionEnd) {
      options_ended = true;
      args->emplace_back(arg);
      continue;
    }
    if (IsHelpWord(arg)) {
      std::fputs(HelpText(help).c_str(), stdout);
      return kExitOk;
    }
    if (arg == "--version") {
      std::printf("%s\n", VersionText(help.name).c_str());
      return kExitOk;
    }
    std::optional<std::string> value;
    if (MatchOption(arg, "--prefix", &value)) {
      if (!value) {
        if (i + 1 == argc) return UsageError("--prefix needs a folder");
        // The next argv word is taken as the folder even when it starts with a dash.
        value = argv[++i];
      }
      if (value->empty()) return UsageError("--prefix needs a folder");
      prefix = *value;
      continue;
    }
    args->emplace_back(arg);
  }
  // For a host-path tool the option is parsed and then discarded.
  if (prefix && help.uses_prefix) platform::UsePrefix(*prefix);
  return std::nullopt;
}

std::optional<int> StartToolOperands(const ToolHelp& help, int argc, char** argv,
                                     std::vector<std::string>* args) {
  if (auto done = StartTool(help, argc, argv, args)) return done;
  std::string unknown;
  if (!EndOptions(args, &unknown)) return UsageError("unknown option " + unknown);
  return std::nullopt;
}

std::optional<int> StartMachineCommand(const ToolHelp& help, int argc, char** argv,
                                       std::vector<std::string>* args) {
  if (auto done = StartToolOperands(help, argc, argv, args)) return done;
  // Checked before loading the machine, so a missing command never touches the prefix.
  if (args->empty()) return UsageError("a command is needed");
  std::string error;
  if (!platform::LoadMachine(&error)) return Fail(error);
  return std::nullopt;
}

// Example: message "bad\nline " becomes "kestrel: bad line", with breaks turned to blanks and
// trailing blanks trimmed.
int Fail(std::string_view message, int exit_code) {
  std::string line = g_tool_name + ": " + std::string(message);
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(stderr, "%s\n", line.c_str());
  return exit_code;
}

int UsageError(std::string_view message) {
  return Fail(std::string(message) + " (see " + g_tool_name + " --help)");
}

// When the option is absent *value is left unchanged, so a caller can preset a default; on a
// value-less match, earlier matches are already erased.
bool TakeOption(std::vector<std::string>* args, std::string_view name, std::string* value,
                std::string* error) {
  std::vector<std::string> values;
  if (!TakeOptionValues(args, name, &values, error)) return false;
  if (!values.empty()) *value = values.back();
  return true;
}

bool TakeOptionValues(std::vector<std::string>* args, std::string_view name,
                      std::vector<std::string>* values, std::string* error) {
  // i stays put after an erase because the next argument has shifted into slot i; scanning stops
  // at "--".
  for (size_t i = 0; i < args->size() && (*args)[i] != kOptionEnd;) {
    std::optional<std::string> given;
    if (!MatchOption((*args)[i], name, &given)) {
      ++i;
      continue;
    }
    size_t taken = 1;
    if (!given) {
      // A name at the end, or one followed by "--", has no value; "--" is never consumed as a
      // value.
      if (i + 1 == args->size() || (*args)[i + 1] == kOptionEnd) {
        *error = std::string(name) + " needs a value";
        return false;
      }
      given = (*args)[i + 1];
      taken = 2;
    }
    values->push_back(*given);
    args->erase(args->begin() + static_cast<std::ptrdiff_t>(i),
                args->begin() + static_cast<std::ptrdiff_t>(i + taken));
  }
  return true;
}

bool TakeFlag(std::vector<std::string>* args, std::string_view name) {
  bool found = false;
  for (size_t i = 0; i < args->size() && (*args)[i] != kOptionEnd;) {
    if ((*args)[i] == name) {
      args->erase(args->begin() + static_cast<std::ptrdiff_t>(i));
      found = true;
    } else {
      ++i;
    }
  }
  return found;
}

bool EndOptions(std::vector<std::string>* args, std::string* unknown) {
  for (size_t i = 0; i < args->size(); ++i) {
    const std::string& arg = (*args)[i];
    // Only the first "--" is removed and the scan stops there, so later words are operands even
    // when they start with a dash.
    if (arg == kOptionEnd) {
      args->erase(args->begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    // "-5" is a number, "-" standard input; neither is an option.
    const bool option = arg.size() >= 2 && arg[0] == '-' &&
                        (arg[1] == '-' || std::isalpha(static_cast<unsigned char>(arg[1])));
    if (option) {
      *unknown = arg;
      return false;
    }
  }
  return true;
}

}  // namespace kst::tools
