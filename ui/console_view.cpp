/*
 * Renders dialogs as terminal text and collects answers one line at a time through ConsoleInput,
 * so the event loop keeps running while a question waits. ShowDialog asks in a fixed order: each
 * radio group, each drop-down, each check box, each edit field, then the buttons. A missing line
 * at any step returns the cancel answer. OpenWindow, SetItemText and CloseWindow share `bars_` and
 * `headers_` under `mutex_`: opening records which items are progress bars and holds back a blank
 * window's caption until its first line of text.
 */
#include "ui/console_view.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core/no_case.h"

namespace kst::ui {

namespace {

// Drops every '&' from a label, so "&Yes" is printed and matched as "Yes"; a literal "&&" loses
// both characters.
std::string Plain(std::string_view label) {
  std::string out;
  for (const char c : label) {
    if (c != '&') out += c;
  }
  return out;
}

// Every list of the console is numbered 1, 2, 3 in the order shown; 0 when
// `line` is no such number.
size_t ListNumber(const std::string& line, size_t count) {
  size_t number = 0;
  // Parsing into an unsigned type rejects a sign and leading spaces, and the end check rejects
  // trailing text; with count 3, "2" gives 2 while "2x", "4" and "0" all give 0.
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), number);
  if (ec != std::errc() || end != line.data() + line.size() || number > count) return 0;
  return number;
}

}  // namespace

DialogResult ConsoleView::ShowDialog(ui::WindowHandle owner, const DialogRequest& request) {
  DialogResult result;
  std::fprintf(out_, "\n== %s ==\n", request.caption.c_str());
  const std::string text = request.JoinedText();
  if (!text.empty()) std::fprintf(out_, "%s\n", text.c_str());

  const auto radios = request.ItemsOf(ItemKind::kRadio);
  const auto edits = request.ItemsOf(ItemKind::kEdit);
  const auto checks = request.ItemsOf(ItemKind::kCheck);
  const auto buttons = request.ItemsOf(ItemKind::kButton);
  // Lists are only shown; no answer is asked for them and `selection` stays empty.
  for (const DialogItem* list : request.ItemsOf(ItemKind::kList)) {
    for (const std::string& row : list->rows) std::fprintf(out_, "  | %s\n", row.c_str());
  }

  std::string line;
  // Replaces the whole result, so answers given before input ended are dropped; it prints the
  // label of the button whose id is cancel_button, or that number when no button has it.
  auto cancelled = [&] {
    result = DialogResult();
    result.button = request.cancel_button;
    result.unanswered = true;
    std::string answer = std::to_string(result.button);
    for (const DialogItem* button : buttons) {
      if (button->id == result.button) answer = Plain(button->text);
    }
    std::fprintf(out_, "(no answer: %s)\n", answer.c_str());
    return result;
  };

  // Each group of radios is one question.
  std::vector<int> groups;
  // Groups are kept in the order their first radio appears, so the questions follow dialog order.
  for (const DialogItem* radio : radios) {
    if (std::find(groups.begin(), groups.end(), radio->group) == groups.end()) {
      groups.push_back(radio->group);
    }
  }
  for (const int group : groups) {
    std::vector<size_t> members;  // indexes among all radios
    for (size_t i = 0; i < radios.size(); ++i) {
      if (radios[i]->group == group) members.push_back(i);
    }
    // Picks recorded for earlier groups belong to other groups and are ignored here, so this is
    // the initially checked member, or -1 when none is checked, which makes the prompt show "Enter
    // keeps 0".
    const int initial = result.ChosenRadio(request, group);
    for (size_t i = 0; i < members.size(); ++i) {
      std::fprintf(out_, "  (%c) %zu: %s\n", static_cast<int>(i) == initial ? '*' : ' ', i + 1,
                   Plain(radios[members[i]]->text).c_str());
    }
    // A typo must not pick a choice: "yes" is no radio number.
    while (true) {
      std::fprintf(out_, "choice [Enter keeps %d]: ", initial + 1);
      std::fflush(out_);
      if (!ReadLine(&line)) return cancelled();
      // Enter records nothing; ChosenRadio later falls back to the initial state.
      if (line.empty()) break;
      if (const size_t chosen = ListNumber(line, members.size()); chosen > 0) {
        const int pick = static_cast<int>(members[chosen - 1]);
        // `radio` keeps only the first pick over all groups while `radios` gets every pick, both
        // as indexes among all radios; with groups {r0,r1} and {r2,r3}, typing 2 and then 1 gives
        // radio 1 and radios {1, 2}.
        if (result.radio < 0) result.radio = pick;
        result.radios.push_back(pick);
        break;
      }
      std::fprintf(out_, "Type a number from the list.\n");
    }
  }
  for (const DialogItem* choice : request.ItemsOf(ItemKind::kChoice)) {
    for (size_t i = 0; i < choice->rows.size(); ++i) {
      std::fprintf(out_, "  <%c> %zu: %s\n", static_cast<int>(i) == choice->selected ? '*' : ' ',
                   i + 1, choice->rows[i].c_str());
    }
    // Enter pushes -1, so `choices` keeps one entry per drop-down in order and ChosenItem maps -1
    // to the initial item.
    int chosen = -1;
    while (true) {
      std::fprintf(out_, "item [Enter keeps %d]: ", choice->selected + 1);
      std::fflush(out_);
      if (!ReadLine(&line)) return cancelled();
      if (line.empty()) break;
      if (const size_t number = ListNumber(line, choice->rows.size()); number > 0) {
        chosen = static_cast<int>(number) - 1;
        break;
      }
      std::fprintf(out_, "Type a number from the list.\n");
    }
    result.choices.push_back(chosen);
  }
  for (size_t i = 0; i < checks.size(); ++i) {
    while (true) {
      std::fprintf(out_, "[%c] %s (y/n, Enter keeps): ", checks[i]->checked ? 'x' : ' ',
                   Plain(checks[i]->text).c_str());
      std::fflush(out_);
      if (!ReadLine(&line)) return cancelled();
      // Lower-casing lets "Y" and "YES" count; an empty line keeps the box as it was.
      const std::string answer = core::LowerAscii(line);
      if (answer.empty()) {
        result.checks.push_back(checks[i]->checked);
      } else if (answer == "y" || answer == "yes" || answer == "1") {
        result.checks.push_back(true);
      } else if (answer == "n" || answer == "no" || answer == "0") {
        result.checks.push_back(false);
      } else {
        std::fprintf(out_, "Type y or n.\n");
        continue;
      }
      break;
    }
  }
  for (size_t i = 0; i < edits.size(); ++i) {
    // The terminal echoes what is typed, passwords too.
    std::fprintf(out_, "%s %zu [%s]: ", edits[i]->kind == ItemKind::kPassword ? "password" : "text",
                 i + 1, edits[i]->kind == ItemKind::kPassword ? "" : edits[i]->text.c_str());
    std::fflush(out_);
    // Any line is accepted. An empty one keeps a plain field's initial text, but for a password
    // field it is stored as an empty password, and the initial text is never printed.
    if (!ReadLine(&line)) return cancelled();
    result.edits.push_back(line.empty() && edits[i]->kind != ItemKind::kPassword ? edits[i]->text
                                                                                 : line);
  }

  // With no buttons, any line, even a non-empty one, acknowledges as IDOK.
  if (buttons.empty()) {
    std::fprintf(out_, "Enter for OK: ");
    std::fflush(out_);
    if (!ReadLine(&line)) return cancelled();
    result.button = IDOK;
    return result;
  }
  // After a bad answer the list is printed again. Numbers are tried before names, so with "&Yes"
  // and "&No", "2" picks No and "yes" picks Yes; Enter returns default_button as it is.
  while (true) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      std::fprintf(out_, "  %zu: %s%s\n", i + 1, Plain(buttons[i]->text).c_str(),
                   buttons[i]->id == request.default_button ? " (Enter)" : "");
    }
    std::fprintf(out_, "> ");
    std::fflush(out_);
    if (!ReadLine(&line)) return cancelled();
    if (line.empty()) {
      result.button = request.default_button;
      return result;
    }
    if (const size_t number = ListNumber(line, buttons.size()); number > 0) {
      result.button = buttons[number - 1]->id;
      return result;
    }
    const std::string wanted = core::LowerAscii(line);
    for (const DialogItem* button : buttons) {
      if (wanted == core::LowerAscii(Plain(button->text))) {
        result.button = button->id;
        return result;
      }
    }
    std::fprintf(out_, "Type a number or a name from the list.\n");
  }
}

// False at the end of input or when the loop is told to quit while waiting.
bool ConsoleView::ReadLine(std::string* line) {
  std::optional<std::string> next = input_.NextLine();
  if (!next) return false;
  *line = std::move(*next);
  return true;
}

void ConsoleView::OpenWindow(ui::WindowHandle window, const DialogRequest& request) {
  const std::string text = request.JoinedText();
  const std::string header = "\n[" + request.caption + "]";
  std::lock_guard lock(mutex_);
  // The set is cleared first because a window handle may already have an entry.
  std::set<int>& bars = bars_[window];
  bars.clear();
  for (const DialogItem* bar : request.ItemsOf(ItemKind::kProgress)) bars.insert(bar->id);
  // A window that opens blank (its texts come later, or never) gets its
  // caption with its first line, so an empty one leaves no trace.
  if (text.empty()) {
    headers_[window] = header + "\n";
  } else {
    headers_.erase(window);
    std::fprintf(out_, "%s %s\n", header.c_str(), text.c_str());
  }
}

// Decides under the lock whether the item is a bar, formats outside it, then locks again so a held
// caption and its first line are printed together.
void ConsoleView::SetItemText(ui::WindowHandle window, int item_id, std::string_view text) {
  std::string line;
  bool bar = false;
  {
    std::lock_guard lock(mutex_);
    const auto it = bars_.find(window);
    bar = it != bars_.end() && it->second.count(item_id) != 0;
  }
  if (!bar) {
    line = "  " + std::string(text) + "\n";
  } else {
    const int position = ProgressPosition(text);
    // Returning here leaves a held caption pending for a later visible line.
    if (position < 0) return;  // hidden
    constexpr int kCells = 20;
    // With 20 cells, position 500 gives 500*20/1000 = 10 filled, printed as ten '#' then ten
    // spaces.
    const int filled = position * kCells / kProgressRange;
    line = "  [" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(kCells - filled), ' ') + "]\n";
  }
  std::lock_guard lock(mutex_);
  if (const auto header = headers_.find(window); header != headers_.end()) {
    line = header->second + line;
    headers_.erase(header);
  }
  std::fputs(line.c_str(), out_);
}

// Does nothing: lines already printed on the terminal stay.
void ConsoleView::ShowWindow(ui::WindowHandle window, bool visible) {}

// A blank window that never got any text is dropped without its caption ever being printed.
void ConsoleView::CloseWindow(ui::WindowHandle window) {
  std::lock_guard lock(mutex_);
  bars_.erase(window);
  headers_.erase(window);
}

}  // namespace kst::ui
