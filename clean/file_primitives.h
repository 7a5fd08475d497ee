// The file primitives the whole program uses for deleting, moving and
// copying single paths. They log their failures (core/log.h) and return
// success; callers decide what the user sees.
#pragma once

#include <string_view>

#include "ui/event_loop.h"

namespace kst::clean {

// Removes an empty folder, or shreds and deletes a file. A read-only file is
// not overwritten but is deleted once its read-only bit is cleared. True when
// nothing is left at the path.
bool DeletePath(std::string_view path);

// Moves a file, replacing the target and copying across drives; the target's
// folders are created when missing, and a read-only target is overwritten.
// False for the same path (without case) and on failure.
bool MovePath(std::string_view source, std::string_view target);

// Copies a file without overwriting silently: an existing target is replaced
// only after the user agreed (when `ask`) and is shredded first. True when
// copied or when source and target are the same path. `owner` owns the
// question.
bool CopyPath(std::string_view source, std::string_view target, bool ask,
              ui::WindowHandle owner = 0);

// DeletePath for a file that another one has just replaced: the file first
// leaves its name for a temporary one, so a crash while it is being wiped
// never leaves a half-wiped file under the name it had.
bool DeletePathAside(std::string_view path);

// Wipes and deletes the temporaries that writers which died left in
// `folder`, as they may hold a copy of user data. Returns how many went.
int WipeAbandonedTemporaries(std::string_view folder);

// True when both name the same path, compared without case.
bool SamePath(std::string_view a, std::string_view b);

}  // namespace kst::clean
