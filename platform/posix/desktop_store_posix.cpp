// One text line per record; texts as hex so any byte survives:
//   next <n> | focus <hwnd> | cursor <x> <y>
//   window <hwnd> <style> <class> <title> <text>
//   hook <handle> <id> <pid> <start time> <endpoint device>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/machine.h"
#include "platform/posix/desktop_store.h"
#include "platform/posix/run_files.h"
#include "platform/win_error.h"
#include "platform/posix/files_host.h"

namespace kst::platform::desktop {
namespace {

std::string Hex(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  // Each byte becomes two lowercase hex digits after the leading "x": "ab" gives "x6162", and an
  // empty text gives "x".
  std::string out = "x";  // never empty, so fields stay apart
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& field) {
  std::string out;
  // Skips the leading "x" and decodes digit pairs, ignoring an odd last digit; a pair that is not
  // hex makes stoi throw, and Parse catches that.
  for (size_t i = 1; i + 1 < field.size(); i += 2)
    out += static_cast<char>(std::stoi(field.substr(i, 2), nullptr, 16));
  return out;
}

std::string StatePath() { return PrefixDir() + "/run/desktop"; }

State Parse(std::istream& in) {
  State state;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    // A line of an unknown kind reads nothing and is ignored.
    fields >> kind;
    try {
      if (kind == "next") {
        fields >> state.next_handle;
      } else if (kind == "focus") {
        fields >> state.focus;
      } else if (kind == "cursor") {
        fields >> state.cursor.x >> state.cursor.y;
      } else if (kind == "window") {
        WindowInfo w;
        std::string cls, title, text;
        // A window or hook line with a missing or unreadable field is dropped, not stored
        // half-filled.
        if (fields >> w.hwnd >> w.style >> cls >> title >> text) {
          w.class_name = Unhex(cls);
          w.title = Unhex(title);
          w.text = Unhex(text);
          state.windows.push_back(std::move(w));
        }
      } else if (kind == "hook") {
        HookRecord h;
        std::string start;
        if (fields >> h.handle >> h.id >> h.pid >> start >> h.endpoint) {
          // The owner keeps the pid and start time joined by a space, exactly as Format writes
          // them back.
          h.owner = std::to_string(h.pid) + " " + start;
          state.hooks.push_back(std::move(h));
        }
      }
    } catch (const std::exception&) {
      // A damaged line is dropped; the rest of the desktop stays.
    }
  }
  return state;
}

std::string Format(const State& state) {
  std::ostringstream out;
  out << "next " << state.next_handle << "\n";
  out << "focus " << state.focus << "\n";
  out << "cursor " << state.cursor.x << " " << state.cursor.y << "\n";
  for (const WindowInfo& w : state.windows) {
    out << "window " << w.hwnd << " " << w.style << " " << Hex(w.class_name) << " "
        << Hex(w.title) << " " << Hex(w.text) << "\n";
  }
  for (const HookRecord& h : state.hooks) {
    // `owner` holds "<pid> <start time>", which fills both of those fields of the line.
    out << "hook " << h.handle << " " << h.id << " " << h.owner << " " << h.endpoint << "\n";
  }
  return out.str();
}

class Lock {
 public:
  Lock() {
    if (!EnsureRunFolder()) return;
    // The exclusive lock is taken on a separate ".lock" file, not on the state file that Update
    // rewrites, and closing the descriptor in the destructor releases it.
    fd_ = open((StatePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      // Waits for other processes of the prefix, retrying when a signal interrupts the wait.
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~Lock() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

State ReadUnlocked() {
  std::ifstream in(StatePath());
  return Parse(in);
}

}  // namespace

bool Update(const std::function<bool(State&)>& change) {
  Lock lock;
  if (!lock.held()) return false;
  State state = ReadUnlocked();
  // When `change` declines, nothing is stored, and the call still counts as a success.
  if (!change(state)) return true;
  // The whole state is reformatted and written back in one piece while the lock is still held.
  if (const uint32_t error =
          files_host::HostReplacement::WriteWhole(StatePath(), Format(state), false)) {
    SetLastError(error);
    return false;
  }
  return true;
}

State Read() {
  Lock lock;
  // Reads the state even when the lock could not be taken.
  return ReadUnlocked();
}

}  // namespace kst::platform::desktop
