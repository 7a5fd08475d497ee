// CKSTctrlMenu: the shell's context-menu handler that adds the "Kestrel"
// submenu and hands the chosen command to the main program.
#pragma once

#include <string>
#include <vector>

#include "platform/shell_ext.h"

namespace kst::kstctrl {

inline constexpr platform::Guid kClsidContextMenu =
    platform::GuidOf("{A8C3260D-CC09-49D3-9CBB-B2041537722A}");
inline constexpr platform::Guid kContextMenuTypeLibrary =
    platform::GuidOf("{A632B607-C9D0-41EB-9F66-AEE184EA5656}");

// The longest path the shell's query gives, in a buffer of 260.
inline constexpr uint32_t kPathBuffer = 260;

class ContextMenu : public platform::ComObject<platform::IShellExtInit, platform::IContextMenu> {
 public:
  platform::HResult Initialize(const void* folder, platform::IDataObject* data,
                               const platform::RegKey* class_key) override;
  platform::HResult QueryContextMenu(platform::MenuHandle menu, uint32_t index, uint32_t first_id,
                                     uint32_t last_id, uint32_t flags) override;
  platform::HResult InvokeCommand(const platform::InvokeCommandInfo* info) override;
  platform::HResult GetCommandString(uintptr_t command, uint32_t type, uint32_t* reserved,
                                     char* name, uint32_t size) override;

  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;  // in selection order; folders end in "\"
  std::vector<std::string> cut_paths_;  // those the shell's buffer cut short
};

}  // namespace kst::kstctrl
