// Moving the contents of one folder into another, replacing what is there,
// without logging anything: the upgrade helper runs with no window and no log.
#pragma once

#include <string_view>

namespace kst::kgupgd {

// Moves every file of `source` into `target` (folders made as needed),
// subfolders after the files and recursively, then removes `source`. A file
// whose target is in use is put in place at the next restart where the
// system allows it, and stays in `source` until then. False when refused: a
// source shorter than four characters, or a target inside the source.
bool MoveTree(std::string_view source, std::string_view target);

// Moves one file over another: replacing, copying across drives, making the
// target's folders; a target that must go first is deleted plainly (its
// read-only bit cleared after a first failed attempt). True when moved now.
bool MoveOneFile(std::string_view source, std::string_view target);

}  // namespace kst::kgupgd
