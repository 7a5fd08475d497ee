// The tools' manual pages, installed for the user who runs the installer, so
// `man kst-vxf` finds them whatever PATH holds.
#pragma once

#include <string>

namespace kst::setup {

struct ManualPlaces {
  std::string pages;    // the built pages (*.1)
  std::string man_dir;  // the user's manual folder; the pages go to its man1/
  std::string manpath;  // the user's man configuration (~/.manpath)
};

// The pages built beside `bin_dir` (../share/man/man1), and the user's own
// manual folder ($XDG_DATA_HOME/man, else ~/.local/share/man) with ~/.manpath.
// Empty man_dir when there is no HOME.
ManualPlaces UserManualPlaces(const std::string& bin_dir);

// "" when the pages can be installed, else what stands in the way; asked
// before anything is copied.
std::string ManualPagesProblem(const ManualPlaces& places);

// Copies every page into man_dir/man1 and adds man_dir to the manpath file
// unless it names it already. Number of pages copied, -1 on failure.
int InstallManualPages(const ManualPlaces& places, std::string* error);

}  // namespace kst::setup
