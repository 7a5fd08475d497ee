/*
 * Implements the three ways kgcab.exe asks its questions, created by the factory functions at the
 * end. Script answers from a fixed password with no interaction. Console writes its prompts to
 * standard error and reads the terminal. Dialogs uses the dialogs and message boxes of the UI
 * port. The main program calls Password up to attempts() times, then Folder, then AskOverwrite for
 * each existing file, then Report. Dialogs depends on that order: its password dialog records the
 * folder that Folder later returns.
 */
#include "kgcab/prompts.h"

#include <cstdio>

#include "platform/console.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/view.h"

namespace kst::kgcab {
namespace {

constexpr int kTries = 3;
constexpr char kCaption[] = "Kestrel Self-Extractor";
constexpr char kIntro[] =
    "This file holds encrypted files and folders. Enter the password it was made with to extract "
    "them.";
constexpr char kWrongPassword[] = "The password is incorrect!";
constexpr char kReplaceQuestion[] = "%s already exists.\n\nDo you want to replace it?";

// Replaces the one "%s" with the path, which is not read as a format, so a path containing "%"
// appears unchanged.
std::string ReplaceQuestion(const std::string& path) {
  std::string text = kReplaceQuestion;
  text.replace(text.find("%s"), 2, path);
  return text;
}

class Script final : public Prompts {
 public:
  explicit Script(std::string password) : password_(std::move(password)) {}
  std::optional<std::string> Password(const std::string&, bool again) override {
    // `again` comes only after a wrong password, so the script gives up after its single try.
    if (again) return std::nullopt;
    return password_;
  }
  std::optional<std::string> Folder(const std::string& proposed) override { return proposed; }
  Overwrite AskOverwrite(const std::string&) override { return Overwrite::kKeep; }
  void Report(const std::string&, bool) override {}
  int attempts() const override { return 1; }

 private:
  std::string password_;
};

class Console final : public Prompts {
 public:
  std::optional<std::string> Password(const std::string& description, bool again) override {
    if (again) {
      // Prompts go to standard error so standard output holds only the summary.
      std::fprintf(stderr, "%s\n", kWrongPassword);
    } else {
      std::fprintf(stderr, "%s\n", kIntro);
      if (!description.empty()) std::fprintf(stderr, "Description: %s\n", description.c_str());
    }
    std::fputs("Password: ", stderr);
    std::fflush(stderr);
    std::string line;
    // True hides the typed characters; failing to read a line, such as at end of input, counts as
    // giving up.
    if (!platform::ReadConsoleLine(&line, true)) return std::nullopt;
    return line;
  }
  std::optional<std::string> Folder(const std::string& proposed) override {
    std::fprintf(stderr, "Extract to [%s]: ", proposed.c_str());
    std::fflush(stderr);
    std::string line;
    if (!platform::ReadConsoleLine(&line, false)) return std::nullopt;
    // An empty line accepts the proposed folder.
    return line.empty() ? proposed : line;
  }
  Overwrite AskOverwrite(const std::string& path) override {
    if (replace_all_) return Overwrite::kReplace;
    for (;;) {
      std::fprintf(stderr, "%s already exists. Replace it? [y]es, [n]o, [a]ll, [s]top: ",
                   path.c_str());
      std::fflush(stderr);
      std::string line;
      // End of input stops the extraction instead of asking forever.
      if (!platform::ReadConsoleLine(&line, false)) return Overwrite::kStop;
      // OR-ing 0x20 lowercases ASCII letters, so "Y" and "yes" both give 'y'; any other answer
      // asks again.
      const char answer = line.empty() ? '\0' : static_cast<char>(line[0] | 0x20);
      if (answer == 'y') return Overwrite::kReplace;
      if (answer == 'n') return Overwrite::kKeep;
      if (answer == 's') return Overwrite::kStop;
      if (answer == 'a') {
        // After "all", later calls return kReplace without asking.
        replace_all_ = true;
        return Overwrite::kReplace;
      }
    }
  }
  // Nothing to add: the main program already printed the summary and named each problem.
  void Report(const std::string&, bool) override {}
  int attempts() const override { return kTries; }

 private:
  bool replace_all_ = false;
};

class Dialogs final : public Prompts {
 public:
  explicit Dialogs(std::string proposed_folder) : folder_(std::move(proposed_folder)) {}
  std::optional<std::string> Password(const std::string& description, bool again) override {
    if (again) {
      ui::MessageBox(0, kWrongPassword, "Warning!", ui::MB_ICONEXCLAMATION | ui::MB_TOPMOST);
    }
    ui::DialogRequest request;
    request.dialog = "kgcab";
    request.caption = kCaption;
    request.Text(kIntro);
    if (!description.empty()) request.Text("Description:").Text(description);
    // Edit 0 is the password (the true flag marks it as a password field); edit 1 is the folder,
    // starting from folder_.
    request.Text("Password:").Edit(1001, "", true).Text("Extract to:").Edit(1002, folder_);
    request.Button(ui::IDOK, "&Extract").Button(ui::IDCANCEL, "Cancel");
    const ui::DialogResult result = ui::ShowDialog(0, request);
    if (result.button != ui::IDOK) return std::nullopt;
    // The folder is kept even when the password is wrong, so a retry's dialog reopens with the
    // edited folder.
    folder_ = result.EditText(request, 1);
    return result.EditText(request, 0);
  }
  std::optional<std::string> Folder(const std::string& proposed) override {
    // Chosen in the password dialog, which opened with the proposal.
    return folder_.empty() ? proposed : folder_;
  }
  Overwrite AskOverwrite(const std::string& path) override {
    switch (ui::MessageBox(0, ReplaceQuestion(path), kCaption,
                           ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION | ui::MB_TOPMOST)) {
      case ui::IDYES:
        return Overwrite::kReplace;
      case ui::IDNO:
        return Overwrite::kKeep;
      // Cancel, closing the box or any other result stops the extraction.
      default:
        return Overwrite::kStop;
    }
  }
  void Report(const std::string& text, bool failed) override {
    ui::MessageBox(0, text, kCaption,
                   (failed ? ui::MB_ICONEXCLAMATION : ui::MB_ICONINFORMATION) | ui::MB_TOPMOST);
  }
  int attempts() const override { return kTries; }

 private:
  std::string folder_;
};

}  // namespace

std::unique_ptr<Prompts> ScriptPrompts(std::string password) {
  return std::make_unique<Script>(std::move(password));
}
std::unique_ptr<Prompts> ConsolePrompts() { return std::make_unique<Console>(); }
std::unique_ptr<Prompts> DialogPrompts(std::string proposed_folder) {
  return std::make_unique<Dialogs>(std::move(proposed_folder));
}

}  // namespace kst::kgcab
