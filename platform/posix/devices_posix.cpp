// Devices as UNIX stream sockets run/device-<NAME>. A request is three
// little-endian 32-bit words (code, input size, output size) and the input;
// an answer is two words (Win32 error, answer size) and the answer.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "platform/devices.h"
#include "platform/machine.h"
#include "platform/posix/run_files.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

// Device names ignore case: "\\.\kbd" and "\\.\KBD" reach the same socket, run/device-KBD.
std::string SocketPath(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return RunObjectPath("device", upper);
}

// A socket address for a path of any length: one too long for sun_path is
// reached through this process's descriptor of its folder.
class SocketAddress {
 public:
  explicit SocketAddress(const std::string& path) {
    std::string use = path;
    // A path too long for sun_path is reached as /proc/self/fd/<dir fd>/<name>, through a
    // descriptor of its folder that stays open for the object's lifetime.
    if (path.size() >= sizeof addr_.sun_path) {
      size_t slash = path.rfind('/');
      dir_fd_ = open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      use = "/proc/self/fd/" + std::to_string(dir_fd_) + path.substr(slash);
    }
    addr_.sun_family = AF_UNIX;
    // Valid only when the final path fits with its terminating NUL, and when a long path's folder
    // could actually be opened.
    valid_ = use.size() < sizeof addr_.sun_path && (dir_fd_ >= 0 || use == path);
    if (valid_) std::memcpy(addr_.sun_path, use.c_str(), use.size() + 1);
  }
  ~SocketAddress() {
    if (dir_fd_ >= 0) close(dir_fd_);
  }
  bool valid() const { return valid_; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&addr_); }
  socklen_t size() const { return sizeof addr_; }

 private:
  sockaddr_un addr_{};
  int dir_fd_ = -1;
  bool valid_ = false;
};

bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte read means the peer closed, so a partial message counts as failure.
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int Connect(const std::string& path) {
  SocketAddress addr(path);
  if (!addr.valid()) return -1;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, addr.get(), addr.size()) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Copies each byte into one UTF-16 unit, which is right only for ASCII text such as the device
// names built below.
std::u16string Widen(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

// --- Client ---------------------------------------------------------------------

DeviceHandle::~DeviceHandle() {
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<DeviceHandle> OpenDevice(std::string_view path) {
  constexpr std::string_view kDevicePrefix = "\\\\.\\";
  // The part after "\\.\" has to be non-empty and free of slashes; "\\.\Kbd" connects to
  // run/device-KBD.
  std::string_view name = path.substr(std::min(path.size(), kDevicePrefix.size()));
  if (!path.starts_with(kDevicePrefix) || name.empty() ||
      name.find_first_of("\\/") != std::string_view::npos) {
    SetLastError(kErrorInvalidName);
    return nullptr;
  }
  int fd = Connect(SocketPath(name));
  if (fd < 0) {
    SetLastError(kErrorFileNotFound);
    return nullptr;
  }
  std::unique_ptr<DeviceHandle> handle(new DeviceHandle());
  handle->fd_ = fd;
  return handle;
}

void DeviceHandle::Cancel() {
  std::lock_guard lock(mu_);
  cancelled_ = true;
  // shutdown, rather than close, wakes a send or recv blocked in IoControl while keeping the
  // descriptor valid for it; IoControl then reports kErrorOperationAborted.
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

bool DeviceHandle::IoControl(uint32_t code, const void* in, uint32_t in_size, void* out,
                             uint32_t out_size, uint32_t* returned) {
  if (returned) *returned = 0;
  {
    // The lock covers only the state checks, so Cancel can still run during the blocking exchange
    // below.
    std::lock_guard lock(mu_);
    if (fd_ < 0 || cancelled_) {
      SetLastError(cancelled_ ? kErrorOperationAborted : kErrorDeviceNotConnected);
      return false;
    }
  }
  if (in_size > kMaxIoControlBuffer || (in_size && !in) || (out_size && !out)) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // A larger output buffer is announced as kMaxIoControlBuffer, which also caps what the server
  // may send back.
  out_size = std::min(out_size, kMaxIoControlBuffer);
  uint32_t head[3] = {code, in_size, out_size};
  uint32_t answer[2] = {};
  // An answer longer than the announced output size breaks the protocol and is handled like a lost
  // connection.
  bool ok = WriteAll(fd_, head, sizeof head) && (in_size == 0 || WriteAll(fd_, in, in_size)) &&
            ReadAll(fd_, answer, sizeof answer) && answer[1] <= out_size &&
            (answer[1] == 0 || ReadAll(fd_, out, answer[1]));
  // Any transport failure closes the connection for good, and later calls fail with
  // kErrorDeviceNotConnected or, after Cancel, kErrorOperationAborted.
  if (!ok) {
    std::lock_guard lock(mu_);
    close(fd_);
    fd_ = -1;
    SetLastError(cancelled_ ? kErrorOperationAborted : kErrorDeviceNotConnected);
    return false;
  }
  if (returned) *returned = answer[1];
  // A Win32 error from the server fails the call, but `returned` still reports the answer bytes,
  // for example with kErrorMoreData.
  if (answer[0] != 0) {
    SetLastError(answer[0]);
    return false;
  }
  return true;
}

// --- Drive devices ---------------------------------------------------------------

std::string NativeDriveDevice(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  // Each kind is numbered in Machine().drives order, and remote drives are not counted. C fixed, D
  // CD-ROM and E fixed give HarddiskVolume1, CdRom0 and HarddiskVolume2: hard-disk volumes count
  // from 1, CD-ROMs and floppies from 0.
  int fixed = 0, cdrom = 0, removable = 0;
  for (const DriveInfo& drive : Machine().drives) {
    int* counter = drive.type == DriveType::kCdrom       ? &cdrom
                   : drive.type == DriveType::kRemovable ? &removable
                                                         : &fixed;
    if (drive.type != DriveType::kRemote) ++*counter;
    if (drive.letter != letter) continue;
    switch (drive.type) {
      case DriveType::kCdrom:
        return "\\Device\\CdRom" + std::to_string(cdrom - 1);
      case DriveType::kRemovable:
        return "\\Device\\Floppy" + std::to_string(removable - 1);
      case DriveType::kRemote:
        return std::string("\\Device\\LanmanRedirector\\;") + letter +
               ":0000000000000000\\host\\root";
      default:
        return "\\Device\\HarddiskVolume" + std::to_string(fixed);
    }
  }
  // A letter that no drive has yields an empty string, which QueryDosDevice reports as
  // kErrorFileNotFound.
  return "";
}

uint32_t QueryDosDevice(std::u16string_view name, char16_t* buffer, uint32_t max_units) {
  std::string target;
  // Only a drive name such as "C:" with an ASCII letter is answered.
  if (name.size() == 2 && name[1] == u':' && name[0] < 0x80 &&
      std::isalpha(static_cast<unsigned char>(name[0])))
    target = NativeDriveDevice(static_cast<char>(name[0]));
  if (target.empty()) {
    SetLastError(kErrorFileNotFound);
    return 0;
  }
  std::u16string wide = Widen(target);
  // The buffer needs the text plus two terminating NULs, since the answer is a NUL-terminated list
  // of one entry; the count returned includes both.
  if (!buffer || wide.size() + 2 > max_units) {
    SetLastError(kErrorInsufficientBuffer);
    return 0;
  }
  std::copy(wide.begin(), wide.end(), buffer);
  buffer[wide.size()] = 0;
  buffer[wide.size() + 1] = 0;
  return static_cast<uint32_t>(wide.size() + 2);
}

// --- Server ----------------------------------------------------------------------

struct DeviceServer::State {
  std::string path;
  ino_t inode = 0;
  int listen_fd = -1;
  // Called on the client threads, so several requests may reach it at once.
  DeviceRequestHandler handler;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  // Guards clients: the connections being served and their threads.
  std::mutex mu;
  // An entry's descriptor becomes -1 once its thread has closed it; Accept joins such threads and
  // the destructor joins the rest.
  std::list<std::pair<int, std::thread>> clients;

  void Serve(int fd) {
    std::string in;
    std::string out;
    for (;;) {
      uint32_t head[3];
      // A request whose input size exceeds kMaxIoControlBuffer ends the connection without an
      // answer.
      if (!ReadAll(fd, head, sizeof head) || head[1] > kMaxIoControlBuffer) break;
      in.resize(head[1]);
      if (head[1] && !ReadAll(fd, in.data(), in.size())) break;
      out.clear();
      uint32_t error = handler(head[0], in, head[2], &out);
      // An answer longer than the client's buffer is cut to fit, and success turns into
      // kErrorMoreData, the way Windows reports a short buffer.
      if (out.size() > head[2]) {
        out.resize(head[2]);
        if (error == 0) error = kErrorMoreData;
      }
      uint32_t answer[2] = {error, static_cast<uint32_t>(out.size())};
      if (!WriteAll(fd, answer, sizeof answer) || (!out.empty() && !WriteAll(fd, out.data(), out.size())))
        break;
    }
    // Only shuts the socket down; the thread closes it under `mu`, so the destructor never calls
    // shutdown on a descriptor number that was already reused.
    shutdown(fd, SHUT_RDWR);
  }

  void Accept() {
    while (!stopping) {
      pollfd p{listen_fd, POLLIN, 0};
      // The 200 ms poll lets the loop see `stopping` without closing the listening socket under
      // it.
      if (poll(&p, 1, 200) <= 0) continue;
      int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mu);
      // Connections that ended are joined here, so a long run keeps none.
      for (auto it = clients.begin(); it != clients.end();) {
        if (it->first < 0) {
          it->second.join();
          it = clients.erase(it);
        } else {
          ++it;
        }
      }
      clients.emplace_back(fd, std::thread());
      auto entry = std::prev(clients.end());
      // The thread keeps a list iterator, which stays valid until Accept or the destructor erases
      // the entry, and they do that only after joining the thread.
      entry->second = std::thread([this, entry, fd] {
        Serve(fd);
        std::lock_guard inner(mu);
        close(fd);
        entry->first = -1;
      });
    }
  }
};

std::unique_ptr<DeviceServer> DeviceServer::Create(std::string_view name,
                                                   DeviceRequestHandler handler) {
  if (!EnsureRunFolder()) return nullptr;
  auto state = std::make_shared<State>();
  state->path = SocketPath(name);
  state->handler = std::move(handler);
  // A successful connection means a live server already owns the name. Only after that check is a
  // leftover socket file removed below.
  if (int fd = Connect(state->path); fd >= 0) {
    close(fd);
    SetLastError(kErrorAlreadyExists);
    return nullptr;
  }
  unlink(state->path.c_str());  // left by a server that ended without cleaning up
  SocketAddress addr(state->path);
  state->listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct stat st {};
  if (!addr.valid() || state->listen_fd < 0 || bind(state->listen_fd, addr.get(), addr.size()) != 0 ||
      listen(state->listen_fd, 16) != 0 || stat(state->path.c_str(), &st) != 0) {
    SetLastError(addr.valid() ? Win32ErrorFromErrno(errno) : kErrorFilenameExcedRange);
    if (state->listen_fd >= 0) close(state->listen_fd);
    return nullptr;
  }
  state->inode = st.st_ino;
  // The raw pointer stays valid because the destructor joins the acceptor before `state_` is
  // released.
  state->acceptor = std::thread([raw = state.get()] { raw->Accept(); });
  std::unique_ptr<DeviceServer> server(new DeviceServer());
  server->state_ = std::move(state);
  return server;
}

DeviceServer::~DeviceServer() {
  state_->stopping = true;
  state_->acceptor.join();
  // Unlinks the path only while it is still this server's socket, so a server that took the name
  // over keeps it.
  if (Reachable()) unlink(state_->path.c_str());
  close(state_->listen_fd);
  std::list<std::pair<int, std::thread>> clients;
  {
    std::lock_guard lock(state_->mu);
    for (auto& client : state_->clients) {
      if (client.first >= 0) shutdown(client.first, SHUT_RDWR);
    }
    // The threads are joined outside the lock, since each one takes `mu` as it finishes.
    clients.swap(state_->clients);
  }
  for (auto& client : clients) client.second.join();
}

bool DeviceServer::Reachable() const {
  struct stat st {};
  // Matching the inode tells this server's socket apart from a later one bound to the same path.
  return stat(state_->path.c_str(), &st) == 0 && st.st_ino == state_->inode;
}

}  // namespace kst::platform
