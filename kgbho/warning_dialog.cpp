/*
 * Builds the warning dialog shown before a listed address opens, and reads the user's answer from
 * it. WarningDialogRequest picks one of four warning lines by web type. Each text comes from the
 * current user's translated setting when a language is configured in the machine settings, and
 * from the built-in text otherwise. The address is framed only when the background bitmap loads.
 * ChoseToContinue reads the finished dialog's chosen radio as an index into the request's radio
 * items, so it must be given the same request the dialog was shown from.
 */
#include "kgbho/warning_dialog.h"

#include <cstdlib>
#include <string>

#include "core/setting_names.h"
#include "core/settings_store.h"
#include "platform/bitmap.h"
#include "ui/message_box.h"

namespace kst::kgbho {
namespace {

using platform::RegRoot;
namespace setting = core::setting;

// Pairs a built-in warning line with the setting name of its translation; kWarningLines is indexed
// by web type minus one.
struct WarningLine {
  const char* text;
  const char* value;
};
constexpr WarningLine kWarningLines[] = {
    {"Warning! This is a Fraudulent Website!", setting::kBhoWarning1},
    {"Warning!  This is an Insecure Website!", setting::kBhoWarning2},
    {"Warning! This is a Dangerous Website!", setting::kBhoWarning3},
    {"Warning! This may be an Insecure Website!", setting::kBhoWarning4},
};

bool LanguageLoaded() {
  const std::string langid = core::ReadRegString(RegRoot::kLocalMachine, core::kSettingsKey,
                                                setting::kLangId);
  // strtol gives 0 for an empty or non-numeric value, so a missing "langid" counts as no language
  // loaded.
  return std::strtol(langid.c_str(), nullptr, 10) != 0;
}

// The warning's picture in the installation folder, or "" when it is not a
// bitmap that loads.
std::string BitmapPath() {
  std::string path = core::ReadRegString(RegRoot::kLocalMachine, core::kSettingsKey, setting::kDir);
  // Adds a separator only when one is missing, so "C:\App" and "C:\App\" both give "C:\App\" plus
  // the bitmap name; an empty folder gives a path that starts with "\".
  if (path.empty() || path.back() != '\\') path += '\\';
  path += kWarningBitmapName;
  // The bitmap is loaded only to test that it loads; the request carries just its path.
  return platform::LoadBitmapFile(path).has_value() ? path : "";
}

}  // namespace

ui::DialogRequest WarningDialogRequest(std::string_view address, int32_t type) {
  // Types outside 1 to 4 keep every text built in, because `translated` needs `known`.
  const bool known = type >= 1 && type <= 4;
  const bool translated = known && LanguageLoaded();
  auto text = [translated](const char* built_in, const char* value) {
    if (!translated) return std::string(built_in);
    const std::string local = core::ReadRegString(RegRoot::kCurrentUser, core::kSettingsKey, value);
    // A translation that is absent or empty falls back to the built-in text.
    return local.empty() ? std::string(built_in) : local;
  };

  ui::DialogRequest request;
  request.dialog = kWarningDialog;
  request.caption = text("Kestrel  -  Warning!", setting::kBhoTitle);
  // For example, type 3 picks kWarningLines[2], the "Dangerous Website" line.
  const WarningLine* line = known ? &kWarningLines[type - 1] : nullptr;
  request.Text(line ? text(line->text, line->value) : std::string(), kWarningLineId);
  request.background = BitmapPath();
  if (!request.background.empty()) request.Text(std::string(address), kAddressFrameId);
  request.Text(text("Visiting this Website may cause security problems.", setting::kBhoStaticP3),
               kProblemsTextId);
  request.Text(text("You want to:", setting::kBhoStatic1), kYouWantToId);
  // The final true preselects protecting, so pressing OK without touching the radios does not
  // continue.
  request.Radio(kProtectRadioId,
                text("Protect computer by canceling the visit.", setting::kBhoRadio1), true);
  request.Radio(kContinueRadioId, text("Take the risk to continue the visit.", setting::kBhoRadio2));
  request.Button(ui::IDOK, text("OK", setting::kBhoOk));
  request.Button(ui::IDCANCEL, text("Cancel", setting::kBhoCancel));
  if (known) request.flags = ui::MB_TOPMOST;
  return request;
}

bool ChoseToContinue(const ui::DialogRequest& request, const ui::DialogResult& result) {
  // Cancel, closing the dialog or any other button counts as not continuing.
  if (result.button != ui::IDOK) return false;
  const auto radios = request.ItemsOf(ui::ItemKind::kRadio);
  const int chosen = result.ChosenRadio(request);
  // A negative or out-of-range index counts as not continuing; only the continue radio's id
  // returns true.
  return chosen >= 0 && static_cast<size_t>(chosen) < radios.size() &&
         radios[static_cast<size_t>(chosen)]->id == kContinueRadioId;
}

}  // namespace kst::kgbho
