/*
 * Builds the detection dialog and the treated notice as UI dialog requests. Each one picks one of
 * three constant text tables by language, using English for any value other than 1 and 2. It names
 * the dialog resource by module and table number, then fills the controls in a fixed order with
 * labels, the virus name and the path.
 */
#include "qsscan/dialog_texts.h"

#include <string>

namespace kst::qsscan {
namespace {

// Holds one text per control of the detection dialog, plus resource, the dialog's resource number;
// the tables are filled positionally, so their entries must keep this field order.
struct DetectionTexts {
  const char* resource;
  const char* title;
  const char* group;
  const char* hacker;
  const char* file;
  const char* action;
  const char* auto_treat;
  const char* auto_treat_note;
  const char* clean;
  const char* clean_note;
  const char* skip;
  const char* skip_note;
  const char* apply_to_all;
};

constexpr DetectionTexts kDetectionEnglish = {
    "145",
    "Kestrel - Detected Hacker",
    "The following File contains Hacker",
    "Hacker:",
    "File:",
    "Action",
    "&Auto-Treat",
    "Kestrel will auto-treat the Hacker securely.\n( Recommended )",
    "&Clean",
    "The Hacker will be cleared from the File",
    "&Skip",
    "The File will not be changed or deleted.",
    "  Apply to all",
};

constexpr DetectionTexts kDetectionSimplified = {
    "144",
    "Kestrel - 侦测到黑客",
    "以下文件包含黑客程序",
    "黑客:",
    "文件:",
    "处理方式",
    "自动处理",
    "Kestrel 将安全地自动处理该黑客程序。\n( 推荐 )",
    "清除",
    "将从文件中清除该黑客程序",
    "跳过",
    "文件不会被修改或删除。",
    "  应用到所有",
};

constexpr DetectionTexts kDetectionTraditional = {
    "1003",
    "Kestrel - 偵測到黑客",
    "以下檔案包含黑客程式",
    "黑客:",
    "檔案:",
    "處理方式",
    "自動處理",
    "Kestrel 將安全地自動處理該黑客程式。\n( 建議 )",
    "清除",
    "將從檔案中清除該黑客程式",
    "跳過",
    "檔案不會被修改或刪除。",
    " 套用到所有",
};

struct NoticeTexts {
  const char* resource;
  const char* title;
  const char* line;
  const char* hacker;
  const char* file;
  const char* ok;
};

constexpr NoticeTexts kNoticeEnglish = {
    "1001",
    "Kestrel - Cleaned Hacker",
    "The following virus has been successfully cleaned.",
    "Hacker: ",
    "File: ",
    "OK",
};
// The Traditional notice repeats the Simplified title and line; only its file label and OK text
// differ.
constexpr NoticeTexts kNoticeSimplified = {
    "1002", "Kestrel - 清除黑客程序", "以下黑客程序已被成功清除。", "黑客: ", "文件: ", "确定",
};
constexpr NoticeTexts kNoticeTraditional = {
    "1004", "Kestrel - 清除黑客程序", "以下黑客程序已被成功清除。", "黑客: ", "檔案: ", "確定",
};

// An empty module yields the bare number, e.g. "145"; otherwise module and number are joined with
// a colon, e.g. "res:145".
std::string ResourceName(std::string_view module, const char* number) {
  if (module.empty()) return number;
  return std::string(module) + ":" + number;
}

}  // namespace

ui::DialogRequest DetectionDialog(int language, std::string_view resource_module,
                                  std::string_view virus_name, std::string_view path) {
  const DetectionTexts& t = language == kLanguageSimplifiedChinese    ? kDetectionSimplified
                            : language == kLanguageTraditionalChinese ? kDetectionTraditional
                                                                      : kDetectionEnglish;
  ui::DialogRequest request;
  request.dialog = ResourceName(resource_module, t.resource);
  request.caption = t.title;
  // Label texts go to fixed control ids, the virus name and path go to the ids named in the
  // header, and the three choices and the apply-to-all check each come with their note.
  request.Text(t.group, 1014)
      .Text(t.hacker, 1103)
      .Text(std::string(virus_name), kIdVirusName)
      .Text(t.file, 1097)
      .Text(std::string(path), kIdFilePath)
      .Text(t.action, 1116)
      .Button(kIdAutoTreat, t.auto_treat)
      .Text(t.auto_treat_note, 1118)
      .Button(kIdClean, t.clean)
      .Text(t.clean_note, 1098)
      .Button(kIdSkip, t.skip)
      .Text(t.skip_note, 1099)
      .Check(kIdApplyToAll, t.apply_to_all);
  request.default_button = kIdAutoTreat;
  // Closing the dialog without a button counts as a skip.
  request.cancel_button = ui::IDCANCEL;
  return request;
}

ui::DialogRequest TreatedNotice(int language, std::string_view resource_module,
                                std::string_view virus_name, std::string_view path) {
  const NoticeTexts& t = language == kLanguageSimplifiedChinese    ? kNoticeSimplified
                         : language == kLanguageTraditionalChinese ? kNoticeTraditional
                                                                   : kNoticeEnglish;
  ui::DialogRequest request;
  request.dialog = ResourceName(resource_module, t.resource);
  request.caption = t.title;
  // The line, hacker and file labels carry no control id; only the name, the path and the OK
  // button are addressed by id.
  request.Text(t.line)
      .Text(t.hacker)
      .Text(std::string(virus_name), kIdVirusName)
      .Text(t.file)
      .Text(std::string(path), kIdNoticePath)
      .Button(ui::IDOK, t.ok);
  // OK is also the cancel button, so closing the notice reads as OK.
  request.cancel_button = ui::IDOK;
  return request;
}

}  // namespace kst::qsscan
