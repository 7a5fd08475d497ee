// The prefix in force and the loaded machine.ini, cached per process.
#include <pwd.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/registry.h"

namespace kst::platform {
namespace {
namespace fs = std::filesystem;

// Holds the per-process prefix and machine state that every function below shares. Discovery and
// loading run at most once, until UsePrefix resets the cache. `current` points into `handed_out`,
// and a deque keeps existing elements in place when it grows, so references handed out earlier
// stay valid.
struct MachineCache {
  std::mutex mu;  // guards every field below
  std::string override_dir;
  // Filled lazily by discovery and ignored while `override_dir` is non-empty.
  std::optional<std::string> prefix;
  // Set before the load is attempted, so a failed load is not retried; `error` then keeps the
  // reason.
  bool loaded = false;
  std::optional<MachineInfo> info;
  std::string error;
  const MachineInfo* current = nullptr;
  // Machine() hands out references; earlier machines stay alive so that a
  // reference taken before UsePrefix never dangles.
  std::deque<MachineInfo> handed_out;
};

MachineCache& Cache() {
  static MachineCache* cache = new MachineCache;  // never destroyed: used at exit
  return *cache;
}

// Makes the path absolute and lexically normal, then strips trailing slashes but keeps a lone "/".
// With cwd /home/a, "p/../m/" becomes "/home/a/m". If absolute() fails, the raw text is used,
// still with its trailing slashes stripped.
std::string Normalize(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(dir), ec).lexically_normal();
  std::string s = ec ? dir : p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A directory counts as a prefix only if it holds both the machine.ini file and a dosdevices
// folder; a filesystem error counts as a no.
bool LooksLikePrefix(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / machine_internal::kMachineIniName, ec) &&
         fs::is_directory(dir / "dosdevices", ec);
}

// Walks upward from the executable's own folder, root included. For /opt/m/bin/x it checks
// /opt/m/bin, then /opt/m, then /opt, then /.
std::optional<std::string> PrefixAroundExecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (LooksLikePrefix(dir)) return dir.string();
    if (dir == dir.root_path()) break;
  }
  return std::nullopt;
}

// Order of precedence: a non-empty KESTREL_PREFIX, then a prefix enclosing the running executable,
// then the per-user default.
std::string DiscoverPrefix() {
  const char* env = std::getenv("KESTREL_PREFIX");
  if (env && *env) return Normalize(env);
  if (auto around = PrefixAroundExecutable()) return Normalize(*around);
  return DefaultPrefixDir();
}

// Caller holds `mu`. An override wins and is never cached in `prefix`.
std::string PrefixLocked(MachineCache& c) {
  if (!c.override_dir.empty()) return c.override_dir;
  if (!c.prefix) c.prefix = DiscoverPrefix();
  return *c.prefix;
}

// Caller holds `mu`. It ends with either `info` set or `info` empty and `error` given. The parser
// receives `&c.error`, so the parser writes its own failure text.
void LoadLocked(MachineCache& c) {
  if (c.loaded) return;
  c.loaded = true;
  const std::string prefix = PrefixLocked(c);
  const std::string ini_path = prefix + "/" + machine_internal::kMachineIniName;
  std::error_code ec;
  if (!fs::is_directory(prefix, ec)) {
    c.error = prefix + ": no machine prefix here (create one with kst-machine create)";
    return;
  }
  std::ifstream in(ini_path, std::ios::binary);
  if (!in) {
    c.error = ini_path + ": missing or unreadable";
    return;
  }
  std::ostringstream text;
  text << in.rdbuf();
  MachineInfo info;
  info.prefix = prefix;
  if (!machine_internal::ParseMachineIni(text.str(), ini_path, &info, &c.error)) return;
  c.info = std::move(info);
}

}  // namespace

namespace machine_internal {
// Returns only the explicit override, or an empty string when there is none, never the discovered
// prefix.
std::string CurrentPrefixOverride() {
  MachineCache& c = Cache();
  std::lock_guard lock(c.mu);
  return c.override_dir;
}
}  // namespace machine_internal

// Clears everything that depends on the prefix, so the next call rediscovers and reloads.
// `handed_out` is kept, so references from earlier Machine() calls stay valid.
void UsePrefix(const std::string& host_dir) {
  {
    MachineCache& c = Cache();
    std::lock_guard lock(c.mu);
    c.override_dir = host_dir.empty() ? std::string() : Normalize(host_dir);
    c.prefix.reset();
    c.loaded = false;
    c.info.reset();
    c.error.clear();
    c.current = nullptr;
  }
  CloseRegistryHives();
}

std::string PrefixDir() {
  MachineCache& c = Cache();
  std::lock_guard lock(c.mu);
  return PrefixLocked(c);
}

// Fallback chain for the home folder: HOME, then the passwd entry, then /tmp. With HOME=/home/a
// the result is /home/a/.local/share/kestrel.
std::string DefaultPrefixDir() {
  const char* home = std::getenv("HOME");
  std::string dir;
  if (home && *home) {
    dir = home;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    dir = pw->pw_dir;
  } else {
    dir = "/tmp";
  }
  return Normalize(dir + "/.local/share/kestrel");
}

// Returns a copy. `*error` is written only on failure, and only when `error` is non-null.
std::optional<MachineInfo> LoadMachine(std::string* error) {
  MachineCache& c = Cache();
  std::lock_guard lock(c.mu);
  LoadLocked(c);
  if (!c.info && error) *error = c.error;
  return c.info;
}

// Once `current` is set, every call returns the same reference until UsePrefix clears it. A failed
// load still yields a usable default machine, so callers never get nothing.
const MachineInfo& Machine() {
  MachineCache& c = Cache();
  std::lock_guard lock(c.mu);
  if (c.current) return *c.current;
  LoadLocked(c);
  if (c.info) {
    c.handed_out.push_back(*c.info);
  } else {
    MachineInfo fallback;
    OsVersionFromName("xp", &fallback.os);
    fallback.prefix = PrefixLocked(c);
    fallback.user_name = "user";
    // The buffer is zeroed and one byte is held back, so a truncated host name is still
    // terminated.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    fallback.computer_name = machine_internal::NetbiosName(host);
    fallback.drives = {{'C', DriveType::kFixed}, {'Z', DriveType::kRemote}};
    c.handed_out.push_back(std::move(fallback));
  }
  c.current = &c.handed_out.back();
  return *c.current;
}

}  // namespace kst::platform
