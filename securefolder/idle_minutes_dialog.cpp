// The Auto-Logout page: after how many idle minutes a login ends.
#include <algorithm>
#include <charconv>

#include "securefolder/login_check.h"
#include "securefolder/secure_folder_dialogs.h"
#include "ui/view.h"

namespace kst::securefolder {

void RunIdleMinutesDialog(SecureFolder& folder, ui::WindowHandle owner) {
  core::LoginRecord& record = folder.record();
  ui::DialogRequest request;
  request.dialog = kIdleMinutesDialog;
  request.caption = "Kestrel Auto-Logout";
  request.Text("After")
      .Edit(kMinutesEdit, std::to_string(record.idle_minutes))
      .Text("minutes of idle time.")
      .Button(ui::IDOK, "&OK")
      .Button(ui::IDCANCEL, "&Cancel")
      .Button(kSetAsDefaultButton, "&Set As Default");
  const ui::DialogResult answer = ui::ShowDialog(owner, request);
  int32_t minutes = 0;
  if (answer.button == kSetAsDefaultButton) {
    minutes = core::kDefaultIdleMinutes;
  } else if (answer.button == ui::IDOK) {
    const std::string typed = answer.EditText(request, 0);
    std::from_chars(typed.data(), typed.data() + typed.size(), minutes);
  } else {
    return;
  }
  // Stored within what a load keeps, so the choice survives a restart.
  record.idle_minutes = std::clamp(minutes, core::kMinIdleMinutes, core::kMaxIdleMinutes);
  SaveLoginRecord(&record, folder.password());
}

}  // namespace kst::securefolder
