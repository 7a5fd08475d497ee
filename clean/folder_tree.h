// Whole-folder moves and copies, and the search for system files.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "ui/event_loop.h"

namespace kst::clean {

// Receives each file's name just before it is copied (a progress window
// shows it). The view is of a zero-terminated string.
using CopyProgress = std::function<void(std::string_view file_name)>;

// Progress that a window receives as the file-progress message (0x467),
// sent with lParam pointing to the zero-terminated file name.
CopyProgress ProgressToWindow(ui::EventLoop& loop, ui::WindowHandle window);

// Moves every file and subfolder of `source` into `target` (created when
// missing), then removes `source`. Refused, and logged, for a source shorter
// than four characters (a drive root) and for a target inside the source.
// Files that cannot be moved are logged and skipped. True when the walk ran.
bool MoveFolderTree(std::string_view source, std::string_view target);

// The same walk copying instead of moving; an existing target file is only
// replaced after the user agreed. `source` stays. Files that could not be
// copied (not those the user chose to keep) are counted in *failures.
bool CopyFolderTree(std::string_view source, std::string_view target,
                    const CopyProgress& progress = {}, ui::WindowHandle owner = 0,
                    int* failures = nullptr);

// The bytes of a file, or of every file below a folder (links not followed);
// 0 for what does not exist.
uint64_t BytesUnder(std::string_view path);

// True when `path` is a file with the system attribute, or a folder holding
// one at any depth (the attributes of folders themselves do not count).
bool ContainsSystemFile(std::string_view path);

}  // namespace kst::clean
