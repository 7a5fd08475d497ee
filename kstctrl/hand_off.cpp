/*
 * Turns the selection into the text the main program reads and stores it per user. HandOffText
 * rewrites each path and joins the results with "|". WriteHandOff writes that text to the
 * command's value and only then stamps the activity time.
 */
#include "kstctrl/hand_off.h"

#include "core/log.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/win_error.h"
#include "ui/message_box.h"

namespace kst::kstctrl {

std::optional<std::string> HandOffText(const std::vector<std::string>& paths, HandOffForm form) {
  std::string text;
  for (const std::string& path : paths) {
    // The check runs on the path as selected, before any short form or doubling.
    if (path.find('|') != std::string::npos) {
      core::LogLine("Can't hand off[%s] .\n \"|\" separates the paths", path.c_str());
      return std::nullopt;
    }
    std::string item = path;
    std::string short_form;
    // The short form replaces the path only when the lookup succeeds.
    if (form.short_names && platform::GetShortPathName(path, &short_form)) item = short_form;
    // Doubling comes after the short form, so it applies to the short name: "C:\A\b.txt" becomes
    // "C:\\A\\b.txt".
    if (form.doubled_backslashes) {
      std::string doubled;
      for (char c : item) {
        doubled += c;
        if (c == '\\') doubled += '\\';
      }
      item = std::move(doubled);
    }
    // Separators go only between items, so an empty list yields empty text, not nullopt.
    if (!text.empty()) text += '|';
    text += item;
  }
  return text;
}

bool WriteHandOff(const MenuCommand& command, const std::string& text) {
  using namespace platform;
  RegKey key;
  // A return of 0 means success; the value is written only into a key that was opened.
  uint32_t rc = RegCreateKey(RootKey(RegRoot::kCurrentUser), core::kSettingsKey, kKeyAllAccess, &key);
  if (rc == 0) rc = RegSetString(key, command.hand_off_value, text);
  if (rc != 0) {
    ui::MessageBox(0, SystemErrorMessage(rc), "Warning!", ui::MB_ICONWARNING | ui::MB_TOPMOST);
    return false;
  }
  // The time is written only after the hand-off value succeeded, and its own result is not
  // checked.
  RegSetDword(key, core::setting::kActivityTime, static_cast<uint32_t>(CurrentClock().Now()));
  return true;
}

}  // namespace kst::kstctrl
