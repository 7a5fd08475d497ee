// The shell's side of context menus: the handlers registered for the
// selected items, loaded through the COM port, asked for their items and,
// when the user picks one, for its command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/com.h"
#include "platform/shell_ext.h"

namespace kst::explorer {

// Handler CLSIDs for the kind of `path` (a drive root, a folder or a file
// and its file type), each once, in the order the shell asks them.
std::vector<platform::Guid> ContextMenuHandlersFor(const std::string& path);

class ShellContextMenu {
 public:
  ShellContextMenu() = default;
  ~ShellContextMenu();
  ShellContextMenu(const ShellContextMenu&) = delete;
  ShellContextMenu& operator=(const ShellContextMenu&) = delete;

  // Initialises every handler of the first item's kind with the selection
  // and lets it add its items. Handlers that fail to load or refuse the
  // selection are left out.
  void Build(const std::vector<std::string>& paths);

  // The menu as text: one line per item, popups indented by four spaces,
  // separators as "----------", captions as shown (without "&" marks).
  std::string Describe() const;

  // Why the menu is empty, one line each: no handler registered for the
  // item, or a handler that could not be loaded. Empty while it has items.
  std::vector<std::string> EmptyMenuReasons() const;

  // Runs the command whose shown caption is `caption` (without case, blanks
  // around it ignored). False with *error when there is no such command or
  // its handler reports a failure.
  bool Invoke(std::string_view caption, std::string* error);

 private:
  struct Handler {
    platform::ComPtr<platform::IContextMenu> menu;
    uint32_t first_id;
    uint32_t id_count;
  };
  std::vector<Handler> handlers_;
  std::vector<std::string> load_failures_;
  bool any_registered_ = false;
  platform::MenuHandle menu_ = nullptr;
};

}  // namespace kst::explorer
