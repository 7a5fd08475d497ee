// Putting a checked download in place of an installed file.
#pragma once

#include <string_view>

namespace kst::update {

// Renames `source` over `target` in one step, so every reader finds either
// the old file or the new one under the target's name, and the old one stays
// until the new one is there. `source` must be on the target's drive (the
// update keeps its temporaries beside the files they replace). Missing
// folders of the target are made. On a Windows 9x machine, which has no
// replacing rename, the old file is first renamed aside and put back if the
// new one cannot follow. False with the last error set on failure; `source`
// is then left where it was.
bool ReplaceWithFile(std::string_view source, std::string_view target);

}  // namespace kst::update
