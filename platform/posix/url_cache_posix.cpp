// The URL cache index: one SQLite database per prefix user beside the user's
// hive, safe for several processes; the cached copies are plain files in the
// cache folder.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "platform/machine.h"
#include "platform/shell_folders.h"
#include "platform/url_cache.h"
#include "platform/win_error.h"

namespace kst::platform {
namespace {

constexpr int kApplicationId = 0x4B535543;  // "KSUC"
constexpr int kBusyTimeoutMs = 20000;
constexpr char kContentFolder[] = "Content.IE5";
constexpr int kCacheFolders = 4;

constexpr char kSchemaSql[] =
    "CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY, url TEXT NOT NULL UNIQUE,"
    " file TEXT, type INTEGER NOT NULL, size INTEGER NOT NULL, modified INTEGER NOT NULL,"
    " expire INTEGER NOT NULL, access INTEGER NOT NULL, sync INTEGER NOT NULL,"
    " hits INTEGER NOT NULL, header TEXT NOT NULL, ext TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS entries_by_file ON entries(file);"
    "CREATE TABLE IF NOT EXISTS folders(name TEXT PRIMARY KEY);";

constexpr char kEntryColumns[] =
    "id, url, file, type, size, modified, expire, access, sync, hits, header, ext";

// The process's connection to the index of the prefix in force. Guards the
// connection and its prepared use: every call runs under `mutex`.
struct Store {
  std::mutex mutex;
  sqlite3* db = nullptr;
  std::string file;
  pid_t pid = 0;

  void Close() {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
  }
};

Store& TheStore() {
  static Store* store = new Store();  // outlives every thread that may use it
  return *store;
}

uint32_t ErrorOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kErrorSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kErrorBusy;
    case SQLITE_CANTOPEN:
      return kErrorPathNotFound;
    case SQLITE_PERM:
    case SQLITE_READONLY:
      return kErrorAccessDenied;
    case SQLITE_FULL:
      return kErrorDiskFull;
    default:
      return 1009;  // ERROR_BADDB: the index is damaged or not ours
  }
}

// A write transaction: writers of other processes wait for it to end, so a
// sequence of index and copy changes is never interleaved with theirs.
// Rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db) {
    rc_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    open_ = rc_ == SQLITE_OK;
  }
  ~WriteTransaction() {
    if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  bool Commit() {
    rc_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc_ == SQLITE_OK) open_ = false;
    return rc_ == SQLITE_OK;
  }
  uint32_t error() const { return ErrorOf(rc_); }

 private:
  sqlite3* db_;
  int rc_ = SQLITE_OK;
  bool open_ = false;
};

// Whether the index is ours or empty, and if so gives it our tables; under
// one transaction, so a process that creates the index at the same moment
// is never taken for a stranger.
uint32_t CheckAndCreateSchema(sqlite3* db) {
  WriteTransaction txn(db);
  if (txn.error()) return txn.error();
  sqlite3_stmt* stmt = nullptr;
  int app_id = -1;
  int rc = sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &stmt, nullptr);
  if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) app_id = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  bool empty = false;
  if (app_id == 0) {
    rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    empty = rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 0) == 0;
    sqlite3_finalize(stmt);
  }
  if (app_id != kApplicationId && !empty) return 1009;
  std::string schema =
      std::string(kSchemaSql) + "PRAGMA application_id=" + std::to_string(kApplicationId) + ";";
  rc = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return ErrorOf(rc);
  return txn.Commit() ? kErrorSuccess : txn.error();
}

// Opens (and on first use creates) the index; 0 or a Win32 error. Called
// with the store's mutex held.
uint32_t Connect(Store& s) {
  const std::string file = UrlCacheIndexFile();
  if (s.db && s.file == file && s.pid == getpid()) return kErrorSuccess;
  if (s.db && s.pid != getpid()) s.db = nullptr;  // a forked child never closes its parent's
  s.Close();
  int rc =
      sqlite3_open_v2(file.c_str(), &s.db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    s.Close();
    return ErrorOf(rc);
  }
  sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
  // A file that is not our index is reported, never overwritten: the
  // journal mode changes the file, so it follows the check.
  uint32_t error = CheckAndCreateSchema(s.db);
  if (!error) {
    rc = sqlite3_exec(s.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                      nullptr);
    error = ErrorOf(rc);
  }
  if (error) {
    s.Close();
    return error;
  }
  s.file = file;
  s.pid = getpid();
  return kErrorSuccess;
}

// What every change to the index starts with: this process's lock, the
// index open, and a write transaction that keeps other processes out until
// it commits or, on leaving the scope, rolls back.
class WriteSession {
  // Declared first, so the transaction ends before the lock goes.
  std::lock_guard<std::mutex> lock_;
  uint32_t error_ = kErrorSuccess;

 public:
  explicit WriteSession(Store& s) : lock_(s.mutex) {
    error_ = Connect(s);
    if (error_) return;
    txn.emplace(s.db);
    error_ = txn->error();
  }
  uint32_t error() const { return error_; }

  std::optional<WriteTransaction> txn;
};

// One prepared statement, finalized at the end of its scope.
class Stmt {
 public:
  Stmt(sqlite3* db, const std::string& sql) {
    rc_ = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt& Int(int i, int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Stmt& Text(int i, std::string_view v) {
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Null(int i) {
    if (stmt_) sqlite3_bind_null(stmt_, i);
    return *this;
  }
  // True for a row; rc() tells an error from the end.
  bool Step() {
    if (!stmt_) return false;
    rc_ = sqlite3_step(stmt_);
    return rc_ == SQLITE_ROW;
  }
  uint32_t error() const { return ErrorOf(rc_); }
  int64_t ColInt(int c) const { return sqlite3_column_int64(stmt_, c); }
  bool ColNull(int c) const { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  std::string ColText(int c) const {
    const unsigned char* t = sqlite3_column_text(stmt_, c);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, c)) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

struct Entry {
  int64_t id = 0;
  std::string url;
  bool has_file = false;
  std::string file;
  uint32_t type = 0;
  uint64_t size = 0;
  FileTime modified = 0, expire = 0, access = 0, sync = 0;
  uint32_t hits = 0;
  std::string header, ext;
};

Entry ReadEntry(const Stmt& q) {
  Entry e;
  e.id = q.ColInt(0);
  e.url = q.ColText(1);
  e.has_file = !q.ColNull(2);
  e.file = q.ColText(2);
  e.type = static_cast<uint32_t>(q.ColInt(3));
  e.size = static_cast<uint64_t>(q.ColInt(4));
  e.modified = static_cast<FileTime>(q.ColInt(5));
  e.expire = static_cast<FileTime>(q.ColInt(6));
  e.access = static_cast<FileTime>(q.ColInt(7));
  e.sync = static_cast<FileTime>(q.ColInt(8));
  e.hits = static_cast<uint32_t>(q.ColInt(9));
  e.header = q.ColText(10);
  e.ext = q.ColText(11);
  return e;
}

// Copies the entry into the caller's buffer, or reports the size needed.
bool FillBuffer(const Entry& e, UrlCacheEntryInfo* buffer, uint32_t* size) {
  if (!size) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  const size_t needed = sizeof(UrlCacheEntryInfo) + e.url.size() + 1 +
                        (e.has_file ? e.file.size() + 1 : 0) + e.header.size() + 1 + e.ext.size() +
                        1;
  if (!buffer || *size < needed) {
    *size = static_cast<uint32_t>(needed);
    SetLastError(kErrorInsufficientBuffer);
    return false;
  }
  char* text = reinterpret_cast<char*>(buffer) + sizeof(UrlCacheEntryInfo);
  auto put = [&text](const std::string& s) {
    char* at = text;
    std::memcpy(at, s.c_str(), s.size() + 1);
    text += s.size() + 1;
    return at;
  };
  UrlCacheEntryInfo info;
  info.source_url_name = put(e.url);
  info.local_file_name = e.has_file ? put(e.file) : nullptr;
  info.header_info = put(e.header);
  info.header_info_size = static_cast<uint32_t>(e.header.size());
  info.file_extension = put(e.ext);
  info.cache_entry_type = e.type;
  info.use_count = 0;
  info.hit_rate = e.hits;
  info.size_low = static_cast<uint32_t>(e.size);
  info.size_high = static_cast<uint32_t>(e.size >> 32);
  info.last_modified_time = e.modified;
  info.expire_time = e.expire;
  info.last_access_time = e.access;
  info.last_sync_time = e.sync;
  std::memcpy(buffer, &info, sizeof info);
  *size = static_cast<uint32_t>(needed);
  return true;
}

std::string ContentFolder() {
  std::string cache = SpecialFolderPath(kCsidlInternetCache);
  return cache.empty() ? "" : cache + "\\" + kContentFolder;
}

// The local copy's host path when deleting it stays inside the cache
// folder: no link on the way and no ".." out of it.
bool CopyInsideCache(std::string_view local_file, std::string* host) {
  std::optional<std::string> folder_host = ToHostPath(ContentFolder());
  std::optional<std::string> file_host = ToHostPath(local_file);
  if (!folder_host || !file_host) return false;
  char real_folder[PATH_MAX], real_file[PATH_MAX];
  if (!realpath(folder_host->c_str(), real_folder)) return false;
  if (!realpath(file_host->c_str(), real_file)) return false;
  const std::string inside = std::string(real_folder) + "/";
  if (std::strncmp(real_file, inside.c_str(), inside.size()) != 0) return false;
  // A link anywhere below the cache folder makes the real path differ from
  // the one the name gives.
  const std::string by_name = std::string(real_folder) + file_host->substr(folder_host->size());
  if (by_name != real_file) return false;
  struct stat st;
  if (lstat(real_file, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *host = real_file;
  return true;
}

// Deletes a local copy; false with 32 while another process holds it open.
bool DeleteCopy(const std::string& local_file) {
  std::string host;
  if (!CopyInsideCache(local_file, &host)) return true;  // not ours to delete
  if (IsFileInUse(local_file)) {
    SetLastError(kErrorSharingViolation);
    return false;
  }
  if (!DeleteFile(local_file)) {
    uint32_t error = GetLastError();
    if (error == kErrorFileNotFound || error == kErrorPathNotFound) return true;
    return false;
  }
  return true;
}

FileTime Now() {
  using namespace std::chrono;
  return FileTimeFromUnix(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

std::string SafeBaseName(std::string_view url, std::string_view extension, std::string* ext) {
  std::string_view path = url.substr(0, url.find_first_of("?#"));
  size_t scheme = path.find("://");
  if (scheme != std::string_view::npos) {
    path = path.substr(scheme + 3);
    size_t slash = path.find('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  std::string_view last = path.substr(path.find_last_of('/') + 1);
  std::string name;
  for (char c : last) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.';
    name.push_back(plain ? c : '_');
  }
  if (name.size() > 50) name.resize(50);
  size_t dot = name.rfind('.');
  *ext = !extension.empty()                    ? std::string(extension)
         : dot != std::string::npos && dot > 0 ? name.substr(dot + 1)
                                               : "htm";
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty() || name == ".") name = "index";
  return name;
}

std::string RandomFolderName() {
  static thread_local std::mt19937 rng(std::random_device{}());
  constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name;
  for (int i = 0; i < 8; ++i) name.push_back(kChars[rng() % 36]);
  return name;
}

}  // namespace

struct UrlCacheEnum {
  int64_t last_id = 0;
};

std::string UrlCacheIndexFile() { return PrefixDir() + "/user.urlcache.db"; }

namespace {

// The entry after `after` (by id) into the buffer; the handle moves on only
// when the entry fitted.
bool NextEntry(UrlCacheEnum* find, UrlCacheEntryInfo* buffer, uint32_t* size) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (uint32_t error = Connect(s)) {
    SetLastError(error);
    return false;
  }
  Stmt q(s.db,
         std::string("SELECT ") + kEntryColumns + " FROM entries WHERE id>?1 ORDER BY id LIMIT 1");
  if (!q.Int(1, find->last_id).Step()) {
    uint32_t error = q.error();
    SetLastError(error ? error : kErrorNoMoreItems);
    return false;
  }
  Entry e = ReadEntry(q);
  if (!FillBuffer(e, buffer, size)) return false;
  find->last_id = e.id;
  return true;
}

}  // namespace

UrlCacheFindHandle FindFirstUrlCacheEntry(const char* /*search_pattern*/, UrlCacheEntryInfo* buffer,
                                          uint32_t* size) {
  auto* find = new UrlCacheEnum();
  if (!NextEntry(find, buffer, size)) {
    uint32_t error = GetLastError();
    // Too small a buffer keeps the handle: the caller repeats the call with
    // the size reported, and FindFirst must start at the same entry again.
    delete find;
    SetLastError(error);
    return nullptr;
  }
  return find;
}

bool FindNextUrlCacheEntry(UrlCacheFindHandle find, UrlCacheEntryInfo* buffer, uint32_t* size) {
  if (!find) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  return NextEntry(find, buffer, size);
}

bool FindCloseUrlCache(UrlCacheFindHandle find) {
  if (!find) {
    SetLastError(kErrorInvalidHandle);
    return false;
  }
  delete find;
  return true;
}

bool DeleteUrlCacheEntry(std::string_view url) {
  Store& s = TheStore();
  WriteSession session(s);
  if (session.error()) {
    SetLastError(session.error());
    return false;
  }
  WriteTransaction& txn = *session.txn;
  int64_t id = 0;
  std::optional<std::string> copy;
  {
    Stmt q(s.db, "SELECT id, file FROM entries WHERE url=?1");
    if (!q.Text(1, url).Step()) {
      SetLastError(q.error() ? q.error() : kErrorFileNotFound);
      return false;
    }
    id = q.ColInt(0);
    if (!q.ColNull(1)) copy = q.ColText(1);
  }
  {
    Stmt del(s.db, "DELETE FROM entries WHERE id=?1");
    del.Int(1, id).Step();
    if (del.error()) {
      SetLastError(del.error());
      return false;
    }
  }
  // The copy goes last: when it is held open, the rollback keeps the entry.
  if (copy && !DeleteCopy(*copy)) return false;
  if (!txn.Commit()) {
    SetLastError(txn.error());
    return false;
  }
  return true;
}

bool CreateUrlCacheEntry(std::string_view url, std::string_view extension,
                         std::string* local_file) {
  const std::string content = ContentFolder();
  if (content.empty() || url.empty()) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  // Other processes' deletions wait while a name is chosen, and every
  // process picks from the same folders.
  Store& s = TheStore();
  WriteSession session(s);
  if (session.error()) {
    SetLastError(session.error());
    return false;
  }
  WriteTransaction& txn = *session.txn;
  std::vector<std::string> folders;
  {
    Stmt q(s.db, "SELECT name FROM folders ORDER BY name");
    while (q.Step()) folders.push_back(q.ColText(0));
  }
  while (folders.size() < kCacheFolders) {
    std::string name = RandomFolderName();
    Stmt add(s.db, "INSERT OR IGNORE INTO folders(name) VALUES(?1)");
    add.Text(1, name).Step();
    folders.push_back(name);
  }
  std::string ext;
  const std::string base = SafeBaseName(url, extension, &ext);
  const std::string folder =
      content + "\\" + folders[std::hash<std::string_view>()(url) % folders.size()];
  SpecialFolderPath(kCsidlInternetCache, /*create=*/true);
  CreateDirectory(content);
  CreateDirectory(folder);
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = folder + "\\" + base + "[" + std::to_string(n) + "]";
    if (!ext.empty()) candidate += "." + ext;
    // An entry whose copy is gone still owns the name: deleting that entry
    // would take a new copy under it along.
    {
      Stmt taken(s.db, "SELECT 1 FROM entries WHERE file=?1");
      if (taken.Text(1, candidate).Step()) continue;
      if (taken.error()) {
        SetLastError(taken.error());
        return false;
      }
    }
    auto file = File::Open(candidate, kGenericWrite, 0, Disposition::kCreateNew);
    if (file) {
      file.reset();
      if (!txn.Commit()) {
        const uint32_t error = txn.error();
        DeleteFile(candidate);
        SetLastError(error);
        return false;
      }
      *local_file = candidate;
      return true;
    }
    if (GetLastError() != kErrorFileExists) return false;
  }
  SetLastError(kErrorFileExists);
  return false;
}

bool CommitUrlCacheEntry(std::string_view url, std::string_view local_file, FileTime expire_time,
                         FileTime last_modified_time, uint32_t entry_type,
                         std::string_view header_info) {
  if (url.empty()) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  Store& s = TheStore();
  WriteSession session(s);
  if (session.error()) {
    SetLastError(session.error());
    return false;
  }
  WriteTransaction& txn = *session.txn;
  // Looked at under the transaction: a copy that another process's deletion
  // has just removed is never recorded.
  FileInfo info;
  if (!local_file.empty() && !GetFileInfo(local_file, &info)) return false;
  std::optional<std::string> old_copy;
  {
    Stmt old(s.db, "SELECT file FROM entries WHERE url=?1");
    if (old.Text(1, url).Step() && !old.ColNull(0) && old.ColText(0) != local_file)
      old_copy = old.ColText(0);
  }
  std::string ext;
  size_t dot = local_file.rfind('.');
  if (dot != std::string_view::npos && local_file.find('\\', dot) == std::string_view::npos)
    ext = std::string(local_file.substr(dot + 1));
  const FileTime now = Now();
  Stmt put(s.db,
           "INSERT INTO entries(url, file, type, size, modified, expire, access, sync, hits,"
           " header, ext) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, 1, ?8, ?9)"
           " ON CONFLICT(url) DO UPDATE SET file=excluded.file, type=excluded.type,"
           " size=excluded.size, modified=excluded.modified, expire=excluded.expire,"
           " access=excluded.access, sync=excluded.sync, hits=entries.hits + 1,"
           " header=excluded.header, ext=excluded.ext");
  put.Text(1, url);
  if (local_file.empty()) {
    put.Null(2);
  } else {
    put.Text(2, local_file);
  }
  put.Int(3, entry_type ? entry_type : kNormalCacheEntry)
      .Int(4, static_cast<int64_t>(info.size))
      .Int(5, static_cast<int64_t>(last_modified_time))
      .Int(6, static_cast<int64_t>(expire_time))
      .Int(7, static_cast<int64_t>(now))
      .Text(8, header_info)
      .Text(9, ext);
  put.Step();
  if (put.error()) {
    SetLastError(put.error());
    return false;
  }
  if (old_copy) DeleteCopy(*old_copy);
  if (!txn.Commit()) {
    SetLastError(txn.error());
    return false;
  }
  return true;
}

}  // namespace kst::platform
