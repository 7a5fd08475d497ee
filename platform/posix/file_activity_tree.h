// What the two file-activity backends share: the drives' host folders, the
// walk that puts a watch on every folder of a tree, and the host-to-Windows
// path mapping. Linux backend only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/file_activity.h"

namespace kst::platform::file_activity {

class TreeWatcher : public FileActivityWatcher {
 public:
  uint64_t lost_events() const override { return lost_; }
  uint64_t unwatched_folders() const override { return unwatched_; }

 protected:
  // Resolves the drives' host folders; false when none maps.
  bool SetDrives(const std::vector<char>& drives);
  const std::vector<std::pair<std::string, char>>& roots() const { return roots_; }

  // Puts a watch on `dir` and every folder below it (symbolic links are not
  // followed). With `out`, the files already inside count as written: they
  // appeared before the watch could see them.
  void WatchTree(const std::string& dir, std::vector<FileActivity>* out);
  // One folder's watch; false when it could not be set.
  virtual bool WatchFolder(const std::string& dir) = 0;

  // "C:\dir\name" for a host path under a drive's folder; "" elsewhere.
  std::string WindowsPath(const std::string& host) const;
  void Report(FileActivity::Kind kind, const std::string& host, std::vector<FileActivity>* out);

  uint64_t lost_ = 0;
  uint64_t unwatched_ = 0;

 private:
  std::vector<std::pair<std::string, char>> roots_;  // real host folder, letter
};

std::unique_ptr<FileActivityWatcher> CreateFanotify(const std::vector<char>& drives);
std::unique_ptr<FileActivityWatcher> CreateInotify(const std::vector<char>& drives);

}  // namespace kst::platform::file_activity
