#include "ui/console_view.h"

#include <charconv>
#include <string>

#include "app/no_case.h"

namespace kst::ui {

namespace {

std::string Plain(std::string_view label) {
  std::string out;
  for (const char c : label) {
    if (c != '&') out += c;
  }
  return out;
}

// One line of input without its line end; false at end of input.
bool ReadLine(std::FILE* in, std::string* line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(in)) != EOF) {
    any = true;
    if (c == '\n') return true;
    if (c != '\r') *line += static_cast<char>(c);
  }
  return any;
}

}  // namespace

DialogResult ConsoleView::ShowDialog(app::WindowHandle owner, const DialogRequest& request) {
  DialogResult result;
  std::fprintf(out_, "\n== %s ==\n", request.caption.c_str());
  const std::string text = request.JoinedText();
  if (!text.empty()) std::fprintf(out_, "%s\n", text.c_str());

  const auto radios = request.ItemsOf(ItemKind::kRadio);
  const auto edits = request.ItemsOf(ItemKind::kEdit);
  const auto checks = request.ItemsOf(ItemKind::kCheck);
  const auto buttons = request.ItemsOf(ItemKind::kButton);
  for (const DialogItem* list : request.ItemsOf(ItemKind::kList)) {
    for (const std::string& row : list->rows) std::fprintf(out_, "  | %s\n", row.c_str());
  }

  std::string line;
  auto cancelled = [&] {
    result = DialogResult();
    result.button = request.cancel_button;
    result.unanswered = true;
    std::fprintf(out_, "(no answer: %d)\n", result.button);
    return result;
  };

  if (!radios.empty()) {
    result.radio = result.ChosenRadio(request);
    for (size_t i = 0; i < radios.size(); ++i) {
      std::fprintf(out_, "  (%c) %zu: %s\n", static_cast<int>(i) == result.radio ? '*' : ' ', i,
                   Plain(radios[i]->text).c_str());
    }
    // A typo must not pick a choice: "yes" is no radio number.
    while (true) {
      std::fprintf(out_, "choice [Enter keeps %d]: ", result.radio);
      std::fflush(out_);
      if (!ReadLine(in_, &line)) return cancelled();
      if (line.empty()) break;
      int chosen = -1;
      const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), chosen);
      if (ec == std::errc() && end == line.data() + line.size() && chosen >= 0 &&
          static_cast<size_t>(chosen) < radios.size()) {
        result.radio = chosen;
        break;
      }
      std::fprintf(out_, "Type a number from the list.\n");
    }
  }
  for (size_t i = 0; i < checks.size(); ++i) {
    while (true) {
      std::fprintf(out_, "[%c] %s (y/n, Enter keeps): ", checks[i]->checked ? 'x' : ' ',
                   Plain(checks[i]->text).c_str());
      std::fflush(out_);
      if (!ReadLine(in_, &line)) return cancelled();
      const std::string answer = app::LowerAscii(line);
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
    if (!ReadLine(in_, &line)) return cancelled();
    result.edits.push_back(line.empty() && edits[i]->kind != ItemKind::kPassword ? edits[i]->text
                                                                                 : line);
  }

  if (buttons.empty()) {
    std::fprintf(out_, "Enter for OK: ");
    std::fflush(out_);
    if (!ReadLine(in_, &line)) return cancelled();
    result.button = IDOK;
    return result;
  }
  while (true) {
    for (const DialogItem* button : buttons) {
      std::fprintf(out_, "  [%d] %s%s\n", button->id, Plain(button->text).c_str(),
                   button->id == request.default_button ? " (Enter)" : "");
    }
    std::fprintf(out_, "> ");
    std::fflush(out_);
    if (!ReadLine(in_, &line)) return cancelled();
    if (line.empty()) {
      result.button = request.default_button;
      return result;
    }
    const std::string wanted = app::LowerAscii(line);
    for (const DialogItem* button : buttons) {
      if (wanted == std::to_string(button->id) || wanted == app::LowerAscii(Plain(button->text))) {
        result.button = button->id;
        return result;
      }
    }
    std::fprintf(out_, "Type a number or a name from the list.\n");
  }
}

void ConsoleView::OpenWindow(app::WindowHandle window, const DialogRequest& request) {
  std::fprintf(out_, "\n[%s] %s\n", request.caption.c_str(), request.JoinedText().c_str());
}

void ConsoleView::SetItemText(app::WindowHandle window, int item_id, std::string_view text) {
  std::fprintf(out_, "  %.*s\n", static_cast<int>(text.size()), text.data());
}

void ConsoleView::ShowWindow(app::WindowHandle window, bool visible) {}

void ConsoleView::CloseWindow(app::WindowHandle window) {}

}  // namespace kst::ui
