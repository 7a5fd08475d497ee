// The URL history containers on the host: whole-record appends and in-place
// marks under an exclusive lock of the container file, reads under a shared one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <optional>

#include "platform/shell_folders.h"
#include "platform/url_history.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

constexpr char kMagic[] = "Client UrlCache MMF Ver 5.2";
constexpr uint32_t kUrlSignature = 0x204C5255;   // "URL "
constexpr uint32_t kFreeSignature = 0x45455246;  // "FREE"
constexpr size_t kRecordFixed = 24;              // signature, length, time, visits, reserved

// One parsed record; offset is where its signature starts in the container, so MarkFree can
// overwrite those four bytes in place.
struct Record {
  size_t offset = 0;
  uint32_t signature = 0;
  StatUrl stat;
};

// An open container; the lock ends with the descriptor.
class Container {
 public:
  // Write mode creates the container if it is missing and takes an exclusive flock, read mode a
  // shared one; flock waits until the lock is granted, and ok() reports only whether open
  // succeeded.
  Container(const std::string& host, bool write) {
    fd_ = open(host.c_str(), (write ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0644);
    if (fd_ >= 0) flock(fd_, write ? LOCK_EX : LOCK_SH);
  }
  ~Container() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Reads the file at the size fstat reports, in one pread; a failed stat, an empty file or a
  // failed read gives an empty string, and a short read keeps only the bytes got.
  std::string ReadAll() const {
    std::string data;
    struct stat st;
    if (fstat(fd_, &st) != 0 || st.st_size <= 0) return data;
    data.resize(static_cast<size_t>(st.st_size));
    ssize_t got = pread(fd_, data.data(), data.size(), 0);
    data.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return data;
  }

 private:
  int fd_ = -1;
};

// Copies sizeof(T) bytes from any offset, so unaligned fields need no cast; callers must keep at +
// sizeof(T) within data.
template <typename T>
T Load(const std::string& data, size_t at) {
  T value;
  std::memcpy(&value, data.data() + at, sizeof value);
  return value;
}

// Whole records after the header; anything else is stepped over 8 bytes at
// a time, so zeroed or damaged stretches only hide what they overwrote.
std::vector<Record> ParseRecords(const std::string& data) {
  std::vector<Record> records;
  size_t at = kHistoryHeaderSize;
  while (at + kRecordFixed <= data.size()) {
    const uint32_t signature = Load<uint32_t>(data, at);
    const uint32_t length = Load<uint32_t>(data, at + 4);
    const bool known = signature == kUrlSignature || signature == kFreeSignature;
    // A record is accepted only if it has kUrlSignature or kFreeSignature, a length of at least 26
    // (the fixed part plus two terminators), a length that is a multiple of 8, and a length that
    // fits in the data.
    if (!known || length < kRecordFixed + 2 || length % 8 || at + length > data.size()) {
      at += 8;
      continue;
    }
    const char* text = data.data() + at + kRecordFixed;
    const size_t room = length - kRecordFixed;
    const size_t url_len = strnlen(text, room);
    const size_t title_len = url_len < room ? strnlen(text + url_len + 1, room - url_len - 1) : 0;
    // Both the URL and the title must end in a NUL inside the record: with room 8, URL "a" and
    // title "" use 1 + 1 + 0 = 2 < 8 and the record is kept, while a title that runs to the end of
    // the room is stepped over.
    if (url_len == room || url_len + 1 + title_len == room) {
      at += 8;
      continue;
    }
    Record r;
    r.offset = at;
    r.signature = signature;
    r.stat.url.assign(text, url_len);
    r.stat.title.assign(text + url_len + 1, title_len);
    r.stat.last_visited = Load<uint64_t>(data, at + 8);
    r.stat.visits = Load<uint32_t>(data, at + 16);
    records.push_back(std::move(r));
    at += length;
  }
  return records;
}

std::string HistoryRoot() {
  std::string history = SpecialFolderPath(kCsidlHistory);
  return history.empty() ? "" : history + "\\History.IE5";
}

// Host paths of the day containers, oldest first (their names sort by date).
std::vector<std::string> DayContainers() {
  std::vector<std::string> hosts;
  const std::string root = HistoryRoot();
  if (root.empty()) return hosts;
  FileFinder finder;
  FindData data;
  std::vector<std::string> names;
  // Only real directories count and reparse points are skipped; a name whose host path cannot be
  // formed is left out below.
  for (bool more = finder.First(root + "\\MSHist*", &data); more; more = finder.Next(&data)) {
    if (data.attributes & kAttrDirectory && !(data.attributes & kAttrReparsePoint))
      names.push_back(data.name);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (auto host = ToHostPath(root + "\\" + name + "\\index.dat")) hosts.push_back(*host);
  }
  return hosts;
}

// Names the folder from the day of `when` and the following day, each as a four-digit year,
// two-digit month and two-digit day; the fixed width keeps the names sorting by date.
std::string DayFolderName(std::time_t when) {
  std::tm day{};
  localtime_r(&when, &day);
  day.tm_hour = 12;  // away from daylight-saving edges
  std::tm next = day;
  next.tm_mday += 1;
  // mktime normalizes the overflowing day, so the last day of a month rolls into the first of the
  // next, and December rolls into the next year.
  std::time_t next_time = mktime(&next);
  localtime_r(&next_time, &next);
  char name[64];
  std::snprintf(name, sizeof name, "MSHist01%04d%02d%02d%04d%02d%02d", day.tm_year + 1900,
                day.tm_mon + 1, day.tm_mday, next.tm_year + 1900, next.tm_mon + 1, next.tm_mday);
  return name;
}

// A container shorter than the header gets a fresh zeroed header with the magic and, at offset 28,
// just past the magic's terminator, the header size; a container that is already long enough is
// left as it is.
bool WriteHeaderIfNew(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (static_cast<size_t>(st.st_size) >= kHistoryHeaderSize) return true;
  std::string header(kHistoryHeaderSize, '\0');
  std::memcpy(header.data(), kMagic, sizeof kMagic);
  const uint32_t size = kHistoryHeaderSize;
  std::memcpy(header.data() + 28, &size, sizeof size);
  return pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
}

// Reads errno when called, so it must run right after the call that failed.
HResult LastErrorResult() { return HResultFromWin32(Win32ErrorFromErrno(errno)); }

// Marks every live record that `match` accepts free, in every container.
HResult MarkFree(const std::function<bool(const StatUrl&)>& match, bool* any) {
  *any = false;
  // Containers are visited oldest first; a failure partway returns at once, and the marks already
  // written stay.
  for (const std::string& host : DayContainers()) {
    bool wanted = false;
    {
      // Re-opened for writing only when there is something to mark; the
      // shared lock must go first, or the exclusive one would wait for it.
      Container c(host, /*write=*/false);
      if (!c.ok()) continue;
      for (const Record& r : ParseRecords(c.ReadAll()))
        wanted = wanted || (r.signature == kUrlSignature && match(r.stat));
    }
    if (!wanted) continue;
    Container w(host, /*write=*/true);
    if (!w.ok()) return LastErrorResult();
    // Parsed again under the exclusive lock, because the container may have changed after the
    // shared lock was released.
    for (const Record& r : ParseRecords(w.ReadAll())) {
      if (r.signature != kUrlSignature || !match(r.stat)) continue;
      // Only the signature bytes change and the length stays, so the parser still steps over the
      // freed record whole.
      if (pwrite(w.fd(), &kFreeSignature, sizeof kFreeSignature, static_cast<off_t>(r.offset)) !=
          sizeof kFreeSignature) {
        return LastErrorResult();
      }
      *any = true;
    }
  }
  return kSOk;
}

class UrlHistory : public ComObject<IUrlHistoryStg2> {
 public:
  HResult AddUrl(std::string_view url, std::string_view title, uint32_t) override {
    if (url.empty() || url.find('\0') != std::string_view::npos) return kEInvalidArg;
    const std::string root = HistoryRoot();
    if (root.empty()) return kEFail;
    using namespace std::chrono;
    const int64_t now = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const std::string folder = root + "\\" + DayFolderName(static_cast<std::time_t>(now));
    SpecialFolderPath(kCsidlHistory, /*create=*/true);
    CreateDirectory(root);
    CreateDirectory(folder);
    std::optional<std::string> host = ToHostPath(folder + "\\index.dat");
    if (!host) return HResultFromWin32(GetLastError());
    // The exclusive lock covers the read, the visit count and the append together.
    Container c(*host, /*write=*/true);
    if (!c.ok() || !WriteHeaderIfNew(c.fd())) return LastErrorResult();
    uint32_t visits = 1;
    // Every matching record overwrites visits, so the last one in the file sets the count, and
    // visits are counted only within today's container.
    for (const Record& r : ParseRecords(c.ReadAll())) {
      if (r.signature == kUrlSignature && r.stat.url == url) visits = r.stat.visits + 1;
    }
    std::string record(kRecordFixed, '\0');
    record += url;
    record.push_back('\0');
    record += std::string(title.substr(0, title.find('\0')));
    record.push_back('\0');
    // Padded with zeros to a multiple of 8: URL "ab" and title "t" give 24 + 2 + 1 + 1 + 1 = 29
    // bytes, rounded up to 32.
    record.resize((record.size() + 7) / 8 * 8, '\0');
    const uint32_t length = static_cast<uint32_t>(record.size());
    const uint64_t when = FileTimeFromUnix(now);
    std::memcpy(record.data(), &kUrlSignature, 4);
    std::memcpy(record.data() + 4, &length, 4);
    std::memcpy(record.data() + 8, &when, 8);
    std::memcpy(record.data() + 16, &visits, 4);
    struct stat st;
    if (fstat(c.fd(), &st) != 0) return LastErrorResult();
    // Appending at the size rounded up to 8 keeps each record on the 8-byte steps the parser
    // walks; any gap left before the write reads back as zeros.
    off_t end = (st.st_size + 7) / 8 * 8;
    if (pwrite(c.fd(), record.data(), record.size(), end) != static_cast<ssize_t>(record.size()))
      return LastErrorResult();
    return kSOk;
  }

  HResult DeleteUrl(std::string_view url, uint32_t) override {
    bool any = false;
    HResult hr = MarkFree([&](const StatUrl& s) { return s.url == url; }, &any);
    return Failed(hr) ? hr : any ? kSOk : kSFalse;
  }

  HResult QueryUrl(std::string_view url, uint32_t, StatUrl* out) override {
    if (!out) return kEPointer;
    std::vector<StatUrl> all;
    // Goes through EnumUrls, so the stat returned is the newest one for the URL across all days.
    EnumUrls(&all);
    for (const StatUrl& s : all) {
      if (s.url == url) {
        *out = s;
        return kSOk;
      }
    }
    return HResultFromWin32(kErrorFileNotFound);
  }

  HResult EnumUrls(std::vector<StatUrl>* out) override {
    if (!out) return kEPointer;
    out->clear();
    std::map<std::string, size_t> seen;
    for (const std::string& host : DayContainers()) {
      Container c(host, /*write=*/false);
      if (!c.ok()) continue;  // a container that cannot be read holds nothing for us
      for (Record& r : ParseRecords(c.ReadAll())) {
        if (r.signature != kUrlSignature) continue;
        // The map keeps each URL's first position, while later records from newer containers or
        // further on in the same one replace its stat, so each URL appears once with its newest
        // data.
        auto [it, added] = seen.emplace(r.stat.url, out->size());
        if (added) {
          out->push_back(std::move(r.stat));
        } else {
          (*out)[it->second] = std::move(r.stat);
        }
      }
    }
    return kSOk;
  }

  HResult ClearHistory() override {
    bool any = false;
    return MarkFree([](const StatUrl&) { return true; }, &any);
  }
};

}  // namespace

// Serves the class factory of the history object for the requested interface id.
HResult UrlHistoryClassObject(const Guid& iid, void** out) {
  return ServeClassFactory<UrlHistory>(iid, out);
}

}  // namespace kst::platform
