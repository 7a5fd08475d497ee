/*
 * Answers dialogs from a script instead of a user and records every dialog and window event as a
 * JSON line. The constructor splits the script into lines and parses each into a Rule of match
 * tokens, "=>" and answer tokens, keeping an error for each bad line; FromFile refuses a script
 * with any error. ShowDialog and OpenWindow take the first matching rule that still has uses,
 * resolve its button against the request, and record the answer. Records go to the transcript file
 * when one opened, otherwise into memory. One mutex guards rules, window names and records.
 */
#include "ui/scripted_view.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "core/no_case.h"
#include "ui/json_line.h"

namespace kst::ui {

namespace {

enum class MatchField { kAny, kDialog, kWindow, kCaption, kText };

struct Match {
  MatchField field = MatchField::kAny;
  std::string value;
};

struct Token {
  std::string text;  // quotes removed, escapes resolved
  bool quoted = false;
};

// "&Yes" and "yes" name the same button.
std::string ButtonKey(std::string_view label) {
  std::string out;
  for (const char c : label) {
    if (c != '&') out += core::LowerAscii(c);
  }
  return out;
}

// Splits on whitespace. Quotes may start mid-token and join: a"b c"d yields one quoted token "ab
// cd". Backslash escapes work only inside quotes: \n and \t become control characters, and any
// other escaped character stands for itself. An unclosed quote fails the whole line.
bool SplitTokens(std::string_view line, std::vector<Token>* tokens, std::string* problem) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    Token token;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
      if (line[i] != '"') {
        token.text += line[i++];
        continue;
      }
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          const char e = line[i++];
          token.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          token.text += c;
        }
      }
      if (!closed) {
        *problem = "a quoted text has no closing quote";
        return false;
      }
    }
    tokens->push_back(std::move(token));
  }
  return true;
}

bool ParseInt(std::string_view text, int* out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // The whole text must convert. Empty text, trailing characters such as "12x", and out-of-range
  // values all fail.
  return ec == std::errc() && end == text.data() + text.size();
}

bool ButtonFromName(std::string_view name, int* id) {
  static constexpr struct {
    const char* name;
    int id;
  } kNames[] = {
      {"idok", IDOK},         {"idcancel", IDCANCEL}, {"idabort", IDABORT}, {"idretry", IDRETRY},
      {"idignore", IDIGNORE}, {"idyes", IDYES},       {"idno", IDNO},       {"ok", IDOK},
      {"cancel", IDCANCEL},   {"yes", IDYES},         {"no", IDNO}};
  // Names match case-insensitively, in both the ID form ("idyes") and the short form ("yes").
  const std::string lower = core::LowerAscii(name);
  for (const auto& entry : kNames) {
    if (lower == entry.name) {
      *id = entry.id;
      return true;
    }
  }
  return false;
}

}  // namespace

struct ScriptedView::Rule {
  // Script line number, used in transcript records and error messages.
  int line = 0;
  std::vector<Match> matches;
  int button = 0;            // 0: the dialog's default button
  std::string button_label;  // set when the answer names a button by its label
  // The first radio answer; radios keeps all of them in order.
  int radio = -1;
  std::vector<int> radios;
  std::vector<int> choices;
  std::vector<std::string> edits;
  std::vector<bool> checks;
  std::vector<int> selection;
  // A value of 0 means the rule is used up.
  int uses_left = 1;  // -1: always
  bool for_window = false;

  // Every match must hold. Rules with a window match answer only windows; all others answer only
  // dialogs.
  bool Matches(const DialogRequest& request, bool window) const {
    if (for_window != window) return false;
    for (const Match& m : matches) {
      switch (m.field) {
        case MatchField::kAny:
          break;
        case MatchField::kDialog:
        case MatchField::kWindow:
          // Both dialog: and window: compare the dialog name case-insensitively, while a caption
          // must match exactly.
          if (!core::EqualNoCase(request.dialog, m.value)) return false;
          break;
        case MatchField::kCaption:
          if (request.caption != m.value) return false;
          break;
        case MatchField::kText:
          // A text match needs the value anywhere in the joined text.
          if (request.JoinedText().find(m.value) == std::string::npos) return false;
          break;
      }
    }
    return true;
  }
};

namespace {

// Example: dialog:Confirm "text:Delete all" => button=&Yes times=2 gives two matches. "&Yes" is
// neither a name nor a number, so it becomes label "yes", and the rule has two uses.
bool ParseRule(std::string_view line, ScriptedView::Rule* rule, std::string* problem) {
  std::vector<Token> tokens;
  if (!SplitTokens(line, &tokens, problem)) return false;
  const auto arrow = std::find_if(tokens.begin(), tokens.end(),
                                  [](const Token& t) { return !t.quoted && t.text == "=>"; });
  if (arrow == tokens.end()) {
    *problem = "\"=>\" between the match and the answer is missing";
    return false;
  }
  if (arrow == tokens.begin()) {
    *problem = "the rule matches nothing (use \"*\" for every dialog)";
    return false;
  }
  for (auto it = tokens.begin(); it != arrow; ++it) {
    const std::string& text = it->text;
    if (text == "*") {
      rule->matches.push_back({MatchField::kAny, {}});
      continue;
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
      *problem = "unknown match \"" + text + "\"";
      return false;
    }
    const std::string field = core::LowerAscii(text.substr(0, colon));
    // The field name is lowercased, but the value keeps its case and everything after the first
    // colon, so caption:a:b matches caption "a:b".
    Match match{MatchField::kAny, text.substr(colon + 1)};
    if (field == "dialog") {
      match.field = MatchField::kDialog;
    } else if (field == "window") {
      match.field = MatchField::kWindow;
      rule->for_window = true;
    } else if (field == "caption") {
      match.field = MatchField::kCaption;
    } else if (field == "text") {
      match.field = MatchField::kText;
    } else {
      *problem = "unknown match field \"" + field + "\"";
      return false;
    }
    rule->matches.push_back(std::move(match));
  }
  int buttons = 0;
  for (auto it = arrow + 1; it != tokens.end(); ++it) {
    const std::string& text = it->text;
    const size_t eq = text.find('=');
    const std::string key = core::LowerAscii(text.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : text.substr(eq + 1);
    int number = 0;
    if (eq == std::string::npos) {
      if (key == "always") {
        rule->uses_left = -1;
      } else if (ButtonFromName(key, &rule->button) || ParseInt(key, &rule->button)) {
        ++buttons;
      } else {
        *problem = "unknown answer \"" + text + "\"";
        return false;
      }
    } else if (key == "button" && !value.empty()) {
      if (!ButtonFromName(value, &rule->button) && !ParseInt(value, &rule->button)) {
        rule->button_label = ButtonKey(value);
      }
      ++buttons;
    } else if (key == "radio" && ParseInt(value, &number) && number >= 0) {
      // Only the first radio answer sets radio, but every one is appended to radios.
      if (rule->radio < 0) rule->radio = number;
      rule->radios.push_back(number);
    } else if (key == "choice" && ParseInt(value, &number) && number >= 0) {
      rule->choices.push_back(number);
    } else if (key == "edit") {
      rule->edits.push_back(value);
    } else if (key == "check" && (value == "0" || value == "1")) {
      rule->checks.push_back(value == "1");
    } else if (key == "select" && ParseInt(value, &number) && number >= 0) {
      rule->selection.push_back(number);
    } else if (key == "times" && ParseInt(value, &number) && number > 0) {
      rule->uses_left = number;
    } else {
      *problem = "unknown answer \"" + text + "\"";
      return false;
    }
  }
  // Bare and keyed button answers both count, so "ok button=2" is refused. "times" and "always"
  // are not counted, and the last one written wins.
  if (buttons > 1) {
    *problem = "the answer names more than one button";
    return false;
  }
  return true;
}

JsonLine Describe(std::string_view event, const DialogRequest& request) {
  JsonLine line;
  line.String("event", event)
      .String("dialog", request.dialog)
      .String("caption", request.caption)
      .String("text", request.JoinedText())
      .Strings("buttons", request.ButtonLabels());
  if (!request.background.empty()) line.String("background", request.background);
  std::vector<std::string> rows;
  // Rows of every list item are merged into one array.
  for (const DialogItem* list : request.ItemsOf(ItemKind::kList)) {
    rows.insert(rows.end(), list->rows.begin(), list->rows.end());
  }
  if (!rows.empty()) line.Strings("rows", rows);
  return line;
}

}  // namespace

ScriptedView::ScriptedView(std::string_view script_text, std::string transcript_path) {
  // Editors on Windows often start a UTF-8 file with a byte-order mark.
  if (script_text.substr(0, 3) == "\xEF\xBB\xBF") script_text.remove_prefix(3);
  int line_number = 0;
  while (!script_text.empty()) {
    const size_t eol = script_text.find('\n');
    std::string_view line = script_text.substr(0, eol);
    script_text.remove_prefix(eol == std::string_view::npos ? script_text.size() : eol + 1);
    ++line_number;
    // Trimming uses isspace, so a trailing '\r' from CRLF files goes too.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) {
      line.remove_prefix(1);
    }
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
      line.remove_suffix(1);
    }
    // Blank and '#' lines still count, so error numbers match the file's lines.
    if (line.empty() || line.front() == '#') continue;
    Rule rule;
    rule.line = line_number;
    std::string problem;
    if (ParseRule(line, &rule, &problem)) {
      rules_.push_back(std::move(rule));
    } else {
      // A bad line is skipped with its error, and parsing continues with the next line.
      errors_.push_back("line " + std::to_string(line_number) + ": " + problem);
    }
  }
  if (!transcript_path.empty()) {
    transcript_file_ = std::fopen(transcript_path.c_str(), "a");
    // A run whose record silently went nowhere would read as a clean run.
    if (!transcript_file_) {
      std::fprintf(stderr, "KESTREL_UI_TRANSCRIPT: cannot append to %s\n", transcript_path.c_str());
    }
    // Unbuffered, each line goes out in one append, so processes sharing the
    // file cannot split each other's lines however long they are.
    if (transcript_file_) std::setvbuf(transcript_file_, nullptr, _IONBF, 0);
  }
}

ScriptedView::~ScriptedView() {
  if (transcript_file_) std::fclose(transcript_file_);
}

std::unique_ptr<ScriptedView> ScriptedView::FromFile(const std::string& script_path,
                                                     std::string transcript_path,
                                                     std::string* error) {
  // Read in binary so the constructor sees the raw bytes, byte-order mark included.
  std::ifstream in(script_path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + script_path;
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto view = std::make_unique<ScriptedView>(text.str(), std::move(transcript_path));
  if (!view->errors().empty()) {
    *error = script_path + ": " + view->errors().front();
    return nullptr;
  }
  return view;
}

std::vector<std::string> ScriptedView::transcript() const {
  std::lock_guard lock(mutex_);
  // Returns a copy. It stays empty while lines go to a transcript file.
  return transcript_;
}

void ScriptedView::RecordLocked(const std::string& line) {
  // With a file the lines live there alone, so a long unattended run does not
  // grow in memory.
  if (!transcript_file_) {
    transcript_.push_back(line);
    return;
  }
  const std::string whole = line + '\n';
  std::fwrite(whole.data(), 1, whole.size(), transcript_file_);
}

// Rules are tried in script order; a rule with uses_left -1 never runs out. A use is consumed even
// if its button then fails to resolve.
const ScriptedView::Rule* ScriptedView::TakeRuleLocked(const DialogRequest& request, bool window) {
  for (Rule& rule : rules_) {
    if (rule.uses_left == 0 || !rule.Matches(request, window)) continue;
    if (rule.uses_left > 0) --rule.uses_left;
    return &rule;
  }
  return nullptr;
}

namespace {

// The button a rule names, resolved against the dialog; 0 when it has none such.
int ResolveButton(const ScriptedView::Rule& rule, const DialogRequest& request) {
  // A label answer picks the first dialog button whose ButtonKey equals it; if none does, the
  // result is 0.
  if (!rule.button_label.empty()) {
    for (const DialogItem* item : request.ItemsOf(ItemKind::kButton)) {
      if (ButtonKey(item->text) == rule.button_label) return item->id;
    }
    return 0;
  }
  // With no button named, the dialog's default button is used.
  const int button = rule.button != 0 ? rule.button : request.default_button;
  const bool has_buttons = !request.ItemsOf(ItemKind::kButton).empty();
  // Dialogs that list no buttons still end with OK or Cancel.
  if (has_buttons ? request.HasButton(button)
                  : (button == IDOK || button == IDCANCEL || button == request.cancel_button)) {
    return button;
  }
  return 0;
}

}  // namespace

DialogResult ScriptedView::ShowDialog(ui::WindowHandle owner, const DialogRequest& request) {
  std::lock_guard lock(mutex_);
  DialogResult result;
  JsonLine line = Describe("dialog", request);
  const Rule* rule = TakeRuleLocked(request, false);
  const int button = rule ? ResolveButton(*rule, request) : 0;
  // An unresolved answer closes the dialog with its cancel button and marks it unanswered. The
  // error names the rule's line only when a rule matched.
  if (button == 0) {
    result.button = request.cancel_button;
    result.unanswered = true;
    line.Number("answer", result.button).Bool("unanswered", true);
    if (rule) {
      line.String("error", "line " + std::to_string(rule->line) +
                               ": the answer names no button of this dialog");
    }
    RecordLocked(line.str());
    return result;
  }
  result.button = button;
  result.radio = rule->radio;
  result.radios = rule->radios;
  result.choices = rule->choices;
  result.edits = rule->edits;
  result.checks = rule->checks;
  result.selection = rule->selection;
  line.Number("answer", result.button).Number("rule", rule->line);
  if (rule->radio >= 0) line.Number("radio", rule->radio);
  // A single radio appears only as "radio"; "radios" is written only when there are more.
  if (rule->radios.size() > 1) {
    line.Numbers("radios", std::vector<int64_t>(rule->radios.begin(), rule->radios.end()));
  }
  if (!rule->choices.empty()) {
    line.Numbers("choices", std::vector<int64_t>(rule->choices.begin(), rule->choices.end()));
  }
  if (!rule->edits.empty()) {
    // Passwords typed by a script stay out of the record.
    std::vector<std::string> shown = rule->edits;
    const auto fields = request.ItemsOf(ItemKind::kEdit);
    // Masks each edit answer whose position matches an item of kind kPassword in the request's
    // edit list. Answers beyond the listed fields are recorded as written.
    for (size_t i = 0; i < shown.size() && i < fields.size(); ++i) {
      if (fields[i]->kind == ItemKind::kPassword) shown[i] = "********";
    }
    line.Strings("edits", shown);
  }
  if (!rule->checks.empty()) {
    std::vector<int64_t> checks(rule->checks.begin(), rule->checks.end());
    line.Numbers("checks", checks);
  }
  if (!rule->selection.empty()) {
    line.Numbers("selection", std::vector<int64_t>(rule->selection.begin(), rule->selection.end()));
  }
  RecordLocked(line.str());
  return result;
}

std::string ScriptedView::WindowNameLocked(ui::WindowHandle window) const {
  const auto it = window_names_.find(window);
  return it == window_names_.end() ? std::string() : it->second;
}

void ScriptedView::OpenWindow(ui::WindowHandle window, const DialogRequest& request) {
  int button = 0;
  {
    std::lock_guard lock(mutex_);
    // Remembered so later text, show, hide and close records can name the dialog.
    window_names_[window] = request.dialog;
    JsonLine line = Describe("open", request);
    if (const Rule* rule = TakeRuleLocked(request, true)) {
      button = ResolveButton(*rule, request);
      if (button != 0) line.Number("answer", button).Number("rule", rule->line);
    }
    RecordLocked(line.str());
  }
  // Delivered like a click: the controller sees it when its loop next pumps.
  if (button != 0) ui::CurrentEventLoop().PostMessage(window, ui::kWmCommand, button, 0);
}

void ScriptedView::SetItemText(ui::WindowHandle window, int item_id, std::string_view text) {
  std::lock_guard lock(mutex_);
  RecordLocked(JsonLine()
                   .String("event", "text")
                   .String("dialog", WindowNameLocked(window))
                   .Number("item", item_id)
                   .String("text", text)
                   .str());
}

void ScriptedView::ShowWindow(ui::WindowHandle window, bool visible) {
  std::lock_guard lock(mutex_);
  RecordLocked(JsonLine()
                   .String("event", visible ? "show" : "hide")
                   .String("dialog", WindowNameLocked(window))
                   .str());
}

void ScriptedView::CloseWindow(ui::WindowHandle window) {
  std::lock_guard lock(mutex_);
  RecordLocked(
      JsonLine().String("event", "close").String("dialog", WindowNameLocked(window)).str());
  // The name is forgotten only after the close record has used it.
  window_names_.erase(window);
}

void ScriptedView::TrayChanged(std::string_view change, const TrayIconData& data,
                               const TrayMenu& menu) {
  JsonLine line;
  line.String("event", "tray").String("change", change);
  // A "remove" record carries only the event and the change.
  if (change != "remove") {
    std::vector<std::string> items;
    std::vector<int64_t> commands;
    for (const TrayMenuItem& item : menu.items) {
      items.push_back(item.text);
      commands.push_back(item.command);
    }
    line.Number("icon", data.icon)
        .String("tooltip", data.tooltip)
        .Number("state", static_cast<int>(data.state))
        .String("menu", menu.name)
        .Strings("items", items)
        .Numbers("commands", commands);
    if (data.default_item >= 0) line.Number("default", data.default_item);
  }
  // The line is built before locking, and only the write is done under the mutex.
  std::lock_guard lock(mutex_);
  RecordLocked(line.str());
}

}  // namespace kst::ui
