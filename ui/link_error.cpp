/*
 * Turns a ShellExecute result code into the message text for a link that failed to open. The text
 * is a fixed heading, then words looked up by code, or the code itself when the lookup has none.
 */
#include "ui/link_error.h"

namespace kst::ui {
namespace {

// Codes without a case give nullptr, which HyperlinkErrorText takes as unknown.
const char* Reason(uint32_t code) {
  switch (code) {
    case 0:
      return "The operating system is out\nof memory or resources.";
    case 2:
      return "The specified file cannot be found.";
    case 3:
      return "The specified path cannot be found.";
    case 11:
      return "The <*.exe> file is invalid\n(because of non-Win32 <*.exe> file format \nor error in "
             "<*.exe> image).";
    case 5:
      return "The operating system denied\nyour access to the specified file.";
    case 27:
      return "The filename association is\nincomplete or invalid.";
    case 30:
      return "The DDE transaction cannot be \ncompleted because other DDE transactions\nare being "
             "processed.";
    case 29:
      return "The DDE transaction failed.";
    case 28:
      return "The DDE transaction cannot be\ncompleted because the request timed out.";
    case 32:
      return "The specified dynamic-link library cannot be found.";
    case 31:
      return "There is no application associated\nwith the given filename extension.";
    case 8:
      return "The memory is insufficient to complete the here was not enough memory to complete "
             "the operation.";
    case 26:
      return "A sharing violation occurred.";
    default:
      return nullptr;
  }
}

}  // namespace

std::string HyperlinkErrorText(uint32_t shell_result) {
  std::string text = "Unable to open hyperlink:\n\n";
  if (const char* reason = Reason(shell_result)) return text + reason;
  // Example: HyperlinkErrorText(42) gives "Unable to open hyperlink:\n\nUnknown Error (42)
  // occurred.", while HyperlinkErrorText(2) ends in "The specified file cannot be found."
  return text + "Unknown Error (" + std::to_string(shell_result) + ") occurred.";
}

}  // namespace kst::ui
