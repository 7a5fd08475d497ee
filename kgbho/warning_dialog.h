// The warning before a listed website opens (dialog 102): what it says, and
// whether the user chooses to go on.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/dialog.h"

namespace kst::kgbho {

inline constexpr char kWarningDialog[] = "102";
inline constexpr int kWarningLineId = 206;
inline constexpr int kAddressFrameId = 207;
inline constexpr int kProblemsTextId = 203;
inline constexpr int kYouWantToId = 201;
inline constexpr int kProtectRadioId = 204;
inline constexpr int kContinueRadioId = 205;
// Drawn behind the dialog, from the installation folder.
inline constexpr char kWarningBitmapName[] = "tlb_23.bmp";

// The dialog for an address of web type `type`: the warning line of the
// type (types 1 to 4; any other shows none, keeps the built-in texts and is
// not placed on top), the address where the bitmap is there to frame it,
// and "Protect computer by canceling the visit." chosen. With a language
// loaded ("langid" not 0) the translated texts of the current user replace
// the built-in ones that they exist for.
ui::DialogRequest WarningDialogRequest(std::string_view address, int32_t type);

// True only when the dialog ends with OK while "Take the risk to continue
// the visit." is chosen.
bool ChoseToContinue(const ui::DialogRequest& request, const ui::DialogResult& result);

}  // namespace kst::kgbho
