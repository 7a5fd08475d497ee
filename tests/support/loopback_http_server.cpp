#include "tests/support/loopback_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kst::testing {
namespace {

// Body bytes go out in blocks of at most this size, and pause_ms_per_block applies after each
// block.
constexpr size_t kBlock = 64 * 1024;
// Checked before each read, so a head that never ends drops the connection once it passes this
// size.
constexpr size_t kMaxRequestHead = 64 * 1024;

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The bytes of a body, whichever form the answer gives it in.
class BodySource {
 public:
  explicit BodySource(const HttpAnswer& a) : answer_(a) {
    // A positive generated_bytes wins over body_file, which wins over body; Read follows the same
    // order.
    if (a.generated_bytes > 0) {
      size_ = a.generated_bytes;
    } else if (!a.body_file.empty()) {
      file_.open(a.body_file, std::ios::binary);
      file_.seekg(0, std::ios::end);
      size_ = file_ ? static_cast<uint64_t>(file_.tellg()) : 0;
      file_.seekg(0);
    } else {
      size_ = a.body.size();
    }
  }
  uint64_t size() const { return size_; }
  // Fills up to `max` bytes from `offset`; returns the count.
  size_t Read(uint64_t offset, char* out, size_t max) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(max, size_ - offset));
    if (answer_.generated_bytes > 0) {
      // The letters A to Z repeat by absolute offset, so byte 27 is 'B' whatever block it lands
      // in.
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>('A' + (offset + i) % 26);
    } else if (!answer_.body_file.empty()) {
      // The file is read sequentially and offset is not used; this matches because Serve reads
      // consecutive ranges starting at 0.
      file_.read(out, static_cast<std::streamsize>(n));
      return static_cast<size_t>(file_.gcount());
    } else {
      std::memcpy(out, answer_.body.data() + offset, n);
    }
    return n;
  }

 private:
  // Held by reference, so the HttpAnswer must outlive the BodySource, as Serve's local answer
  // does.
  const HttpAnswer& answer_;
  std::ifstream file_;
  uint64_t size_ = 0;
};

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
  // Both spellings are set so HTTP clients in this process that honour them reach the loopback
  // server without a proxy.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  int yes = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reads back into port_.
  addr.sin_port = 0;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listen_fd_, 64) != 0) {
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  socklen_t len = sizeof(addr);
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() { Stop(); }

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::Set(const std::string& path, HttpAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

void LoopbackHttpServer::Remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  answers_.erase(path);
}

void LoopbackHttpServer::ServeFolder(const std::string& host_folder) {
  std::lock_guard lock(mutex_);
  folder_ = host_folder;
}

std::vector<HttpRequestSeen> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t LoopbackHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return static_cast<size_t>(
      std::count_if(requests_.begin(), requests_.end(),
                    [&](const HttpRequestSeen& r) { return r.path == path; }));
}

void LoopbackHttpServer::Stop() {
  // exchange makes the body run once, whether Stop is called directly or again by the destructor.
  if (stopping_.exchange(true)) return;
  const char byte = 1;
  // The pipe stays readable from now on, which wakes every waiter.
  (void)!write(stop_pipe_[1], &byte, 1);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    // The workers are swapped out under the lock and joined without it, because a worker takes
    // mutex_ itself. The acceptor is already joined, so no new worker can appear.
    workers.swap(workers_);
  }
  for (std::thread& w : workers) w.join();
  close(listen_fd_);
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
}

// True once Stop has written the pipe, false when ms pass first; Serve uses this as a sleep that
// Stop cuts short.
bool LoopbackHttpServer::WaitForStop(uint32_t ms) const {
  pollfd p{stop_pipe_[0], POLLIN, 0};
  return poll(&p, 1, static_cast<int>(ms)) > 0;
}

void LoopbackHttpServer::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // Stop wins over a pending connection. The pipe is never drained, so every poll after Stop
    // returns at once.
    if (fds[1].revents != 0) return;
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    // Finished workers stay in the list until Stop joins them.
    workers_.emplace_back([this, fd] {
      Serve(fd);
      close(fd);
    });
  }
}

HttpAnswer LoopbackHttpServer::AnswerFor(const std::string& path) const {
  std::lock_guard lock(mutex_);
  if (auto it = answers_.find(path); it != answers_.end()) return it->second;
  HttpAnswer answer;
  // A path containing .. skips the folder and falls to 404. Otherwise the path is appended as is:
  // /a/b.bin with folder /srv maps to /srv/a/b.bin.
  if (!folder_.empty() && path.find("..") == std::string::npos) {
    const std::string file = folder_ + path;
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
      answer.body_file = file;
      return answer;
    }
  }
  answer.status = 404;
  answer.body = "<html><body>404 Not Found</body></html>";
  return answer;
}

void LoopbackHttpServer::Serve(int fd) {
  // Both directions wait on the stop pipe too, so Stop never hangs on a
  // client that neither reads nor writes.
  auto wait_for = [&](short events) {
    pollfd fds[2] = {{fd, events, 0}, {stop_pipe_[0], POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
    }
    // False when stop was signalled, even if the socket is ready as well; poll errors are simply
    // retried.
    return fds[1].revents == 0 && fds[0].revents != 0;
  };
  auto send_all = [&](const char* data, size_t n) {
    while (n > 0) {
      if (!wait_for(POLLOUT)) return false;
      const ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data += sent;
      n -= static_cast<size_t>(sent);
    }
    return true;
  };

  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (head.size() > kMaxRequestHead || !wait_for(POLLIN)) return;
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got <= 0) return;
    head.append(buffer, static_cast<size_t>(got));
    // Not a request line (a TLS hello, say): hang up at once.
    if (!std::isupper(static_cast<unsigned char>(head[0]))) return;
  }
  HttpRequestSeen seen;
  const size_t line_end = head.find("\r\n");
  const std::string line = head.substr(0, line_end);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return;
  seen.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  seen.path = seen.target;
  if (const size_t scheme = seen.path.find("://"); scheme != std::string::npos) {
    const size_t slash = seen.path.find('/', scheme + 3);
    seen.path = slash == std::string::npos ? "/" : seen.path.substr(slash);
  }
  if (const size_t q = seen.path.find('?'); q != std::string::npos) seen.path.resize(q);
  for (size_t pos = line_end + 2; pos < head.size();) {
    const size_t end = head.find("\r\n", pos);
    if (end == std::string::npos || end == pos) break;
    const std::string field = head.substr(pos, end - pos);
    if (const size_t colon = field.find(':'); colon != std::string::npos) {
      size_t v = colon + 1;
      while (v < field.size() && field[v] == ' ') ++v;
      // Header names are lowercased for lookup; a repeated name keeps its last value.
      seen.headers[Lower(field.substr(0, colon))] = field.substr(v);
    }
    pos = end + 2;
  }
  {
    std::lock_guard lock(mutex_);
    // Logged before answering, so a request counts even when its answer stalls or fails.
    requests_.push_back(seen);
  }

  const HttpAnswer answer = AnswerFor(seen.path);
  if (answer.stall_before_headers) {
    // Holds the socket open without sending anything until Stop is called, or for at most a day.
    WaitForStop(24 * 3600 * 1000);
    return;
  }
  BodySource body(answer);
  std::string reply =
      "HTTP/1.1 " + std::to_string(answer.status) + " " + Reason(answer.status) + "\r\n";
  if (answer.announced_length != -1) {
    // -1 leaves out Content-Length, -2 sends the real body size, and any other value is sent as it
    // is, whatever the body holds.
    const uint64_t length = answer.announced_length == -2
                                ? body.size()
                                : static_cast<uint64_t>(answer.announced_length);
    reply += "Content-Length: " + std::to_string(length) + "\r\n";
  }
  if (!answer.location.empty()) reply += "Location: " + answer.location + "\r\n";
  for (const std::string& header : answer.headers) reply += header + "\r\n";
  reply += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
  if (!send_all(reply.data(), reply.size())) return;

  std::vector<char> block(kBlock);
  // Example: a 100 KiB body with close_after at 70 KiB sends 64 KiB, then 6 KiB (limit caps the
  // block), and returns at 70 KiB.
  for (uint64_t sent = 0; sent < body.size();) {
    if (sent >= answer.stall_after) {
      WaitForStop(24 * 3600 * 1000);
      return;
    }
    if (sent >= answer.close_after) return;
    const uint64_t limit = std::min({answer.stall_after, answer.close_after, body.size()});
    const size_t n = body.Read(sent, block.data(),
                               static_cast<size_t>(std::min<uint64_t>(kBlock, limit - sent)));
    // n of 0 means the file ended early, so the connection closes short.
    if (n == 0 || !send_all(block.data(), n)) return;
    sent += n;
    if (answer.pause_ms_per_block > 0 && WaitForStop(answer.pause_ms_per_block)) return;
  }
  // A stall_after other than kAll that lies at or past the body's end holds the connection open
  // after the full body instead of closing it.
  if (answer.stall_after != HttpAnswer::kAll && answer.stall_after >= body.size()) {
    WaitForStop(24 * 3600 * 1000);
    return;
  }
  // Shutting down the write side marks the end of the body; the worker closes fd once Serve
  // returns.
  shutdown(fd, SHUT_WR);
}

}  // namespace kst::testing
