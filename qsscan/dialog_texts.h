// The engine's two dialogs in their three languages, as requests for the UI
// port.
#pragma once

#include <string_view>

#include "ui/dialog.h"

namespace kst::qsscan {

// Values of "Lanuage" in section "KST" of QSScan.ini; any other is English.
inline constexpr int kLanguageSimplifiedChinese = 1;
inline constexpr int kLanguageTraditionalChinese = 2;

// Control ids of the detection dialog.
inline constexpr int kIdAutoTreat = 1100;
inline constexpr int kIdClean = 1101;
inline constexpr int kIdSkip = 1102;
inline constexpr int kIdApplyToAll = 1068;
inline constexpr int kIdVirusName = 1051;
inline constexpr int kIdFilePath = 1050;
// Control id of the path in the treated notice.
inline constexpr int kIdNoticePath = 1052;

// `resource_module` names the module whose resources the dialog comes from
// ("" for the engine's own); the view finds the dialog by it and the number.
ui::DialogRequest DetectionDialog(int language, std::string_view resource_module,
                                  std::string_view virus_name, std::string_view path);
ui::DialogRequest TreatedNotice(int language, std::string_view resource_module,
                                std::string_view virus_name, std::string_view path);

}  // namespace kst::qsscan
