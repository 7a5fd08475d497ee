// Where the Secure Folder lives: "<drive root>Kestrel\Secure Folder", or the
// first free numbered name beside it, and the tests that keep the tree
// operations inside it.
#pragma once

#include <string>
#include <string_view>

namespace kst::securefolder {

// The product folder name every Secure Folder path holds; a path without it
// is never walked, so a damaged setting cannot turn a pass on another folder.
inline constexpr char kProductFolderName[] = "Kestrel";
inline constexpr char kSecureFolderSubpath[] = "Kestrel\\Secure Folder";
// Paths this long or longer are refused by the walks, as Windows refuses them.
inline constexpr size_t kMaxPath = 260;

// `base` when nothing exists there, else the first of base2, base3 ... that
// is free.
std::string FirstFreeName(std::string_view base);

// The Secure Folder proposed for a drive root ("D:\"): "D:\Kestrel\Secure
// Folder", numbered when that exists already.
std::string ProposedFolderPath(std::string_view drive_root);

// The folder that holds `path` (up to its last backslash).
std::string ParentFolder(std::string_view path);

// True when the path holds "Kestrel", without regard to case.
bool NamesProductFolder(std::string_view path);

// True when `path` lies below `folder` (without regard to case).
bool IsInside(std::string_view path, std::string_view folder);

// The drive root of a path ("C:\"), "" for a path without a drive.
std::string DriveRoot(std::string_view path);

}  // namespace kst::securefolder
