/*
 * Works out where the built manual pages are and which per-user manual folder and ~/.manpath they
 * go to. It checks that both can be written, then copies the pages. It then appends a
 * MANDATORY_MANPATH line naming that folder, unless the file already names it. UserManualPlaces
 * fills the ManualPlaces that the other two functions take. ManualPagesProblem reports the first
 * obstacle as text before anything is copied, while InstallManualPages reports failure through -1
 * and `error`.
 */
#include "tools/kst-setup/manual_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kst::setup {
namespace {

namespace fs = std::filesystem;

// man only searches ~/.local/share/man when ~/.local/bin is on PATH, which a
// root shell on Debian does not have; a line of its own configuration always
// counts (unless MANPATH overrides everything).
constexpr char kManpathDirective[] = "MANDATORY_MANPATH";

// An unset variable reads as an empty string, so callers cannot tell it apart from one set to "".
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The nearest folder that exists at or above `path` is writable.
bool CanCreate(fs::path path) {
  // The error_code overload keeps exists from throwing; an error counts as not existing, and the
  // walk goes on upward.
  std::error_code ec;
  // Climbs from the target towards the root until something exists; the root is its own parent and
  // ends the loop. For /home/u/.local/share/man/man1 with only /home/u present, access is asked of
  // /home/u.
  while (!fs::exists(path, ec) && path.has_parent_path() && path != path.parent_path())
    path = path.parent_path();
  return access(path.c_str(), W_OK) == 0;
}

bool NamesFolder(const std::string& config, const std::string& folder) {
  std::istringstream lines(config);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string directive, value;
    // Only the first two whitespace-separated words of each line count, so comment or blank lines
    // never match, and "/x/man/" differs from "/x/man".
    words >> directive >> value;
    if (directive == kManpathDirective && value == folder) return true;
  }
  return false;
}

}  // namespace

ManualPlaces UserManualPlaces(const std::string& bin_dir) {
  ManualPlaces places;
  // Found relative to the binaries: bin_dir /opt/k/bin gives /opt/k/share/man/man1 once
  // lexically_normal folds away "bin/..".
  places.pages = (fs::path(bin_dir) / ".." / "share" / "man" / "man1").lexically_normal().string();
  const std::string home = Env("HOME");
  // Without HOME, man_dir and manpath stay empty, which ManualPagesProblem reports.
  if (home.empty()) return places;
  const std::string data = Env("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid and to be ignored.
  const fs::path data_home =
      !data.empty() && data.front() == '/' ? fs::path(data) : fs::path(home) / ".local/share";
  // Normalised so the string written into .manpath is the same one NamesFolder compares against on
  // later runs.
  places.man_dir = (data_home / "man").lexically_normal().string();
  places.manpath = (fs::path(home) / ".manpath").string();
  return places;
}

std::string ManualPagesProblem(const ManualPlaces& places) {
  std::error_code ec;
  if (!fs::is_directory(places.pages, ec))
    return "no manual pages were built in " + places.pages + " (help2man is missing?)";
  if (places.man_dir.empty()) return "HOME is not set, so there is no user manual folder";
  // Checks man1 under man_dir because that is the folder InstallManualPages creates.
  if (!CanCreate(fs::path(places.man_dir) / "man1")) return "cannot write " + places.man_dir;
  if (!CanCreate(places.manpath)) return "cannot write " + places.manpath;
  return "";
}

int InstallManualPages(const ManualPlaces& places, std::string* error) {
  const fs::path target = fs::path(places.man_dir) / "man1";
  std::error_code ec;
  // A failure here is not reported directly; the copy below then fails and supplies the message.
  fs::create_directories(target, ec);
  int copied = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(places.pages, ec)) {
    // Only regular files ending in .1 are copied; folders and pages of other sections are skipped.
    if (entry.path().extension() != ".1" || !entry.is_regular_file(ec)) continue;
    fs::copy_file(entry.path(), target / entry.path().filename(),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) {
      *error =
          "cannot install " + (target / entry.path().filename()).string() + ": " + ec.message();
      // Stops at the first failed copy; pages already copied stay, and .manpath is left untouched.
      return -1;
    }
    ++copied;
  }
  std::string config;
  // A missing or unreadable .manpath leaves config empty, handled like an empty file.
  if (std::ifstream in(places.manpath); in) {
    std::ostringstream text;
    text << in.rdbuf();
    config = text.str();
  }
  // The directive is appended only once, however often this runs.
  if (NamesFolder(config, places.man_dir)) return copied;
  std::ofstream out(places.manpath, std::ios::app);
  // Without this newline, the directive would be joined onto a last line that has no line end.
  if (!config.empty() && config.back() != '\n') out << '\n';
  out << "# The Kestrel tools' manual pages (kst-setup --man-pages)\n"
      << kManpathDirective << '\t' << places.man_dir << '\n';
  // A failed open also leaves the stream failed, so this catches both opening and writing errors.
  if (!out.flush()) {
    *error = "cannot write " + places.manpath;
    return -1;
  }
  return copied;
}

}  // namespace kst::setup
