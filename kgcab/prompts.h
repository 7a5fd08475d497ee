// How kgcab.exe asks its questions: on the terminal, through the dialogs of
// the UI port, or not at all (a script that gave the password in a file).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kgcab/safe_extraction.h"

namespace kst::kgcab {

class Prompts {
 public:
  virtual ~Prompts() = default;
  // The password; nullopt when the person gives up. `again` after a wrong one.
  virtual std::optional<std::string> Password(const std::string& description, bool again) = 0;
  // The folder to extract into, starting from `proposed`; nullopt: cancelled.
  virtual std::optional<std::string> Folder(const std::string& proposed) = 0;
  virtual Overwrite AskOverwrite(const std::string& path) = 0;
  // The outcome, for a person who does not read the terminal.
  virtual void Report(const std::string& text, bool failed) = 0;
  // How many passwords may be tried.
  virtual int attempts() const = 0;
};

// Asks nothing: one try with `password`, the proposed folder, and existing
// files kept.
std::unique_ptr<Prompts> ScriptPrompts(std::string password);
// Prompts on the terminal; the password is not shown as it is typed.
std::unique_ptr<Prompts> ConsolePrompts();
// Dialogs of the UI port; the password dialog also offers the folder,
// starting from `proposed_folder`.
std::unique_ptr<Prompts> DialogPrompts(std::string proposed_folder);

}  // namespace kst::kgcab
