/*
 * Implements the parts both file-activity backends share, and the choice between them. SetDrives
 * turns drive letters into canonical host roots; WatchTree walks a folder depth-first and asks the
 * backend's WatchFolder to watch each folder, optionally reporting the regular files it finds;
 * Report maps a host path back through WindowsPath and drops anything outside every root. Create
 * tries fanotify unless inotify is asked for, and falls back to inotify only when the caller did
 * not insist on fanotify.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/posix/file_activity_tree.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace file_activity {

bool TreeWatcher::SetDrives(const std::vector<char>& drives) {
  for (char letter : drives) {
    // Unmapped letters and folders that realpath cannot resolve are skipped silently, so one bad
    // drive does not stop the others from being watched.
    std::optional<std::string> host = ToHostPath(std::string(1, letter) + ":\\");
    if (!host) continue;
    char* real = realpath(host->c_str(), nullptr);
    if (!real) continue;
    std::string root = real;
    std::free(real);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // A drive that maps the whole host would watch far beyond the prefix.
    if (root == "/") continue;
    // The letter is stored upper-case, so a drive given as 'c' yields paths like "C:\dir\a.txt".
    roots_.emplace_back(root, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
  }
  // Succeeds when at least one drive maps; the last error is set only when none does.
  if (roots_.empty()) SetLastError(kErrorPathNotFound);
  return !roots_.empty();
}

void TreeWatcher::WatchTree(const std::string& dir, std::vector<FileActivity>* out) {
  // An explicit stack rather than recursion, so deep trees cannot exhaust the call stack; folders
  // come out last-in, first-out.
  std::vector<std::string> pending{dir};
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    // A folder whose watch fails is not listed either, so its whole subtree stays unwatched while
    // only this one folder is counted.
    if (!WatchFolder(folder)) {
      ++unwatched_;
      continue;
    }
    // The watch is set before the listing, so a file created meanwhile is caught by an event, the
    // walk, or both, and may be reported twice.
    DIR* d = opendir(folder.c_str());
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = folder + "/" + name;
      struct stat st {};
      // lstat keeps symbolic links from being followed: a link to a folder is not descended and a
      // link to a file is not reported.
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        pending.push_back(path);
      } else if (out && S_ISREG(st.st_mode)) {
        Report(FileActivity::Kind::kWritten, path, out);
      }
    }
    closedir(d);
  }
}

std::string TreeWatcher::WindowsPath(const std::string& host) const {
  for (const auto& [root, letter] : roots_) {
    // The prefix must end at a separator or at the end of the string: root "/h/c" matches "/h/c"
    // and "/h/c/x" but not "/h/cd".
    if (host.compare(0, root.size(), root) != 0) continue;
    if (host.size() > root.size() && host[root.size()] != '/') continue;
    std::string path = std::string(1, letter) + ":\\";
    // For "/h/c/dir/a.txt" under root "/h/c" with letter C, rest is "dir/a.txt" and the result is
    // "C:\dir\a.txt"; the root itself gives "C:\".
    std::string rest = host.substr(std::min(host.size(), root.size() + 1));
    for (char& c : rest) {
      if (c == '/') c = '\\';
    }
    return path + rest;
  }
  return "";
}

void TreeWatcher::Report(FileActivity::Kind kind, const std::string& host,
                         std::vector<FileActivity>* out) {
  std::string path = WindowsPath(host);
  if (!path.empty()) out->push_back(FileActivity{kind, std::move(path)});
}

}  // namespace file_activity

std::unique_ptr<FileActivityWatcher> FileActivityWatcher::Create(const std::vector<char>& drives,
                                                                 Backend backend) {
  // Any backend other than kInotify tries fanotify first.
  if (backend != Backend::kInotify) {
    if (auto watcher = file_activity::CreateFanotify(drives)) return watcher;
    if (backend == Backend::kFanotify) return nullptr;
  }
  return file_activity::CreateInotify(drives);
}

}  // namespace kst::platform
