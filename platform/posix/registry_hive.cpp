#include "platform/posix/registry_hive.h"

#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/machine.h"
#include "platform/win_error.h"

namespace kst::platform::reghive {
namespace {

// Marks our databases so that another SQLite file put in a hive's place is
// reported as damaged instead of being written into.
constexpr int kApplicationId = 0x4B535452;  // "KSTR"
constexpr int kSchemaVersion = 1;
// Long enough for a writer in another process to finish even on a busy host.
constexpr int kBusyTimeoutMs = 20000;

constexpr char kSchemaSql[] =
    "PRAGMA application_id=1263752274;"
    "PRAGMA user_version=1;"
    "CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, path TEXT NOT NULL UNIQUE, sddl TEXT);"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent);"
    "CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(key, fold));"
    "CREATE INDEX IF NOT EXISTS vals_by_key ON vals(key);"
    "INSERT OR IGNORE INTO keys(id, parent, name, path) VALUES(1, 0, '', '');";
static_assert(kApplicationId == 1263752274);

enum Stmt {
  kFindKey,
  kAddKey,
  kHasSubkeys,
  kSubkeyAt,
  kSubkeys,
  kDeleteKey,
  kSubtreeValues,
  kSubtreeKeys,
  kGetSddl,
  kSetSddl,
  kDescriptorChain,
  kSubtreeGuarded,
  kSubtreeDescriptors,
  kGetValue,
  kValueAt,
  kValues,
  kPutValue,
  kRemoveValue,
  kRemoveValues,
  kStmtCount
};

// Keys are rows with their folded full path, so a subtree is the range of
// paths between "path\" and "path]" ("]" follows "\").
constexpr const char* kSql[kStmtCount] = {
    "SELECT id FROM keys WHERE path=?1",
    "INSERT INTO keys(parent, name, path) VALUES(?1, ?2, ?3)",
    "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1",
    "SELECT name FROM keys WHERE parent=?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name FROM keys WHERE parent=?1 ORDER BY id",
    "DELETE FROM keys WHERE id=?1",
    "DELETE FROM vals WHERE key IN"
    " (SELECT id FROM keys WHERE path>?1 AND (?2 IS NULL OR path<?2))",
    "DELETE FROM keys WHERE path>?1 AND (?2 IS NULL OR path<?2)",
    "SELECT sddl FROM keys WHERE id=?1",
    "UPDATE keys SET sddl=?2 WHERE id=?1",
    "WITH RECURSIVE up(id, parent, sddl, depth) AS"
    " (SELECT id, parent, sddl, 0 FROM keys WHERE id=?1 UNION ALL"
    " SELECT k.id, k.parent, k.sddl, up.depth + 1 FROM keys k JOIN up ON k.id=up.parent)"
    " SELECT depth, sddl FROM up WHERE sddl IS NOT NULL ORDER BY depth",
    "SELECT 1 FROM keys WHERE path>?1 AND (?2 IS NULL OR path<?2) AND sddl IS NOT NULL LIMIT 1",
    "SELECT path, sddl FROM keys WHERE path>?1 AND (?2 IS NULL OR path<?2) ORDER BY path",
    "SELECT name, type, data FROM vals WHERE key=?1 AND fold=?2",
    "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2",
    "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id",
    "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
    " ON CONFLICT(key, fold) DO UPDATE SET type=excluded.type, data=excluded.data",
    "DELETE FROM vals WHERE key=?1 AND fold=?2",
    "DELETE FROM vals WHERE key=?1",
};

uint32_t ErrorFromSqlite(int rc, int sys_errno) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
      return kErrorSuccess;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return kErrorAccessDenied;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kErrorBusy;
    case SQLITE_NOMEM:
    case SQLITE_TOOBIG:
      return kErrorNotEnoughMemory;
    case SQLITE_FULL:
      return kErrorDiskFull;
    case SQLITE_CANTOPEN:
      // A missing prefix folder: the path to the hive does not exist.
      if (sys_errno == ENOENT || sys_errno == ENOTDIR) return kErrorPathNotFound;
      return sys_errno ? Win32ErrorFromErrno(sys_errno) : kErrorRegistryIoFailed;
    case SQLITE_IOERR:
      return kErrorRegistryIoFailed;
    default:  // corrupt, not a database, a schema that is not ours
      return kErrorBadDb;
  }
}

}  // namespace

struct Connection {
  sqlite3* db = nullptr;
  std::string file;
  pid_t pid = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  bool schema_ok = false;
  std::array<sqlite3_stmt*, kStmtCount> stmts{};

  uint32_t Fail(int rc) const { return ErrorFromSqlite(rc, db ? sqlite3_system_errno(db) : 0); }

  void Close() {
    for (sqlite3_stmt*& s : stmts) {
      sqlite3_finalize(s);
      s = nullptr;
    }
    sqlite3_close_v2(db);
    db = nullptr;
    schema_ok = false;
  }

  uint32_t Open(const std::string& path, bool create) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_extended_result_codes(db, 1);
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
      // WAL lets readers go on while another process writes. NORMAL sync
      // keeps the hive consistent after a crash without a flush per write
      // (Windows also writes hives lazily). secure_delete zeroes the pages of
      // deleted keys and values: a privacy cleaner's deletions must not stay
      // readable in the file.
      rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
      if ((rc & 0xFF) == SQLITE_READONLY) rc = SQLITE_OK;  // read-only file: reads still work
    }
    if (rc == SQLITE_OK) {
      rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON", nullptr, nullptr,
                        nullptr);
    }
    struct stat st;
    if (rc == SQLITE_OK && stat(path.c_str(), &st) != 0) rc = SQLITE_CANTOPEN;
    if (rc != SQLITE_OK) {
      uint32_t error = Fail(rc);
      Close();
      return error;
    }
    file = path;
    pid = getpid();
    dev = st.st_dev;
    ino = st.st_ino;
    schema_ok = false;
    return kErrorSuccess;
  }

  // Inside a transaction: 0 when our tables are there, kEmpty for a database
  // without any table (new or zero-length), else an error.
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  uint32_t CheckSchema() {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(
        db,
        "SELECT (SELECT count(*) FROM sqlite_master),"
        " (SELECT count(*) FROM sqlite_master WHERE type='table' AND name IN ('keys','vals')),"
        " (SELECT application_id FROM pragma_application_id),"
        " (SELECT user_version FROM pragma_user_version)",
        -1, &s, nullptr);
    uint32_t result = kErrorBadDb;
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      if (sqlite3_column_int(s, 0) == 0) {
        result = kEmpty;
      } else if (sqlite3_column_int(s, 1) == 2 && sqlite3_column_int(s, 2) == kApplicationId &&
                 sqlite3_column_int(s, 3) <= kSchemaVersion) {
        result = kErrorSuccess;
      }
    } else {
      result = Fail(rc);
    }
    sqlite3_finalize(s);
    return result;
  }

  uint32_t Transact(bool write, const std::function<uint32_t(Txn&)>& body) {
    int rc = sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail(rc);
    uint32_t result = schema_ok ? kErrorSuccess : CheckSchema();
    bool created = false;
    if (result == kEmpty && write) {
      rc = sqlite3_exec(db, kSchemaSql, nullptr, nullptr, nullptr);
      result = Fail(rc);
      created = result == kErrorSuccess;
    }
    if (result == kEmpty) {
      Txn empty(nullptr);
      result = body(empty);
    } else if (result == kErrorSuccess) {
      schema_ok = !created;
      Txn txn(this);
      result = body(txn);
      if (txn.error()) result = txn.error();
    }
    if (result == kErrorSuccess) {
      rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) result = Fail(rc);
    }
    if (result != kErrorSuccess) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (created) {
      schema_ok = true;
    }
    return result;
  }
};

namespace {

struct Store {
  // Guards both connections and their cached statements: a SQLite
  // connection runs one transaction at a time, so threads take turns.
  std::mutex mu;
  std::array<Connection, 2> hives;

  Store() {
    // A fork while another thread is inside a transaction would leave the
    // child with a locked mutex and a connection caught mid-write.
    pthread_atfork([] { Instance().mu.lock(); }, [] { Instance().mu.unlock(); },
                   [] { Instance().mu.unlock(); });
    // The last process to close a hive folds its write-ahead log back into
    // the .reg.db file, so a finished program leaves one complete file.
    std::atexit(CloseAll);
  }
  static Store& Instance() {
    static Store* store = new Store;  // never destroyed: used from exit handlers
    return *store;
  }
};

}  // namespace

std::string HiveFile(Hive hive) {
  return PrefixDir() + (hive == Hive::kMachine ? "/system.reg.db" : "/user.reg.db");
}

uint32_t Run(Hive hive, bool write, const std::function<uint32_t(Txn&)>& body) {
  const std::string file = HiveFile(hive);
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  Connection& c = store.hives[static_cast<int>(hive)];
  struct stat st;
  bool exists = stat(file.c_str(), &st) == 0;
  if (!exists && errno != ENOENT && errno != ENOTDIR) return Win32ErrorFromErrno(errno);
  // Reopen after a prefix change, in a forked child (a connection must not
  // cross a fork) and when the file was replaced or removed under us.
  if (c.db && (c.file != file || c.pid != getpid() || !exists || st.st_dev != c.dev ||
               st.st_ino != c.ino)) {
    c.Close();
  }
  if (!c.db) {
    if (!exists && !write) {
      Txn empty(nullptr);
      return body(empty);
    }
    if (uint32_t error = c.Open(file, write)) return error;
  }
  uint32_t result = c.Transact(write, body);
  // A damaged or failing file is looked at afresh next time.
  if (result == kErrorBadDb || result == kErrorRegistryIoFailed) c.Close();
  return result;
}

std::string HiveFileProblem(Hive hive) {
  const std::string file = HiveFile(hive);
  struct stat st;
  if (stat(file.c_str(), &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? "registry hive missing"
                                               : "registry hive unreadable";
  }
  // Our hives are never empty once made, so a zero-length one was cut short.
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return "damaged registry hive";
  uint32_t error = Run(hive, false, [](Txn& txn) {
    txn.FindKey("");
    return txn.error();
  });
  if (error == kErrorBadDb) return "damaged registry hive";
  return error ? "registry hive unreadable" : "";
}

void CloseAll() {
  Store& store = Store::Instance();
  std::lock_guard lock(store.mu);
  for (Connection& c : store.hives) {
    if (c.db) c.Close();
  }
}

// One use of a cached statement: binds, steps, and resets it when done.
// Once the transaction has failed it does nothing and yields no rows.
class Query {
 public:
  Query(Txn* txn, Stmt which) : txn_(txn) {
    Connection* c = txn->conn_;
    if (!c || txn->error_) return;
    sqlite3_stmt*& s = c->stmts[which];
    if (!s) {
      int rc = sqlite3_prepare_v3(c->db, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
      if (rc != SQLITE_OK) {
        Fail(rc);
        return;
      }
    }
    stmt_ = cached_ = s;
  }
  ~Query() {
    if (cached_) {
      sqlite3_reset(cached_);
      sqlite3_clear_bindings(cached_);
    }
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Int(int index, int64_t value) {
    if (stmt_) Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  Query& Text(int index, std::string_view text) {
    if (stmt_)
      Check(
          sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
  }
  Query& Blob(int index, const void* data, size_t size) {
    // A null pointer would bind SQL NULL instead of an empty blob.
    if (stmt_) Check(sqlite3_bind_blob64(stmt_, index, size ? data : "", size, SQLITE_STATIC));
    return *this;
  }
  // True with a row.
  bool Step() {
    if (!stmt_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(rc);
    return false;
  }
  // Runs a statement without result rows; the number of rows it changed.
  int Exec() {
    Step();
    return stmt_ && !txn_->error_ ? sqlite3_changes(txn_->conn_->db) : 0;
  }
  int64_t ColumnInt(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool ColumnIsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string ColumnText(int col) const {
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return text ? std::string(text, sqlite3_column_bytes(stmt_, col)) : std::string();
  }
  void ColumnValue(RegValue* out) const {
    out->name = ColumnText(0);
    out->type = static_cast<uint32_t>(ColumnInt(1));
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, 2));
    out->data.assign(data, data + (data ? sqlite3_column_bytes(stmt_, 2) : 0));
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail(rc);
  }
  void Fail(int rc) {
    if (!txn_->error_) txn_->error_ = txn_->conn_->Fail(rc);
    stmt_ = nullptr;
  }

  Txn* txn_;
  sqlite3_stmt* stmt_ = nullptr;    // null once failed: nothing more runs
  sqlite3_stmt* cached_ = nullptr;  // reset when this use ends
};

int64_t Txn::FindKey(std::string_view fold_path) {
  if (!conn_) return fold_path.empty() ? kEmptyRoot : kNoKey;
  Query q(this, kFindKey);
  return q.Text(1, fold_path).Step() ? q.ColumnInt(0) : kNoKey;
}

int64_t Txn::AddKey(int64_t parent, std::string_view name, std::string_view fold_path) {
  Query q(this, kAddKey);
  q.Int(1, parent).Text(2, name).Text(3, fold_path).Exec();
  return error_ ? kNoKey : sqlite3_last_insert_rowid(conn_->db);
}

bool Txn::HasSubkeys(int64_t key) { return Query(this, kHasSubkeys).Int(1, key).Step(); }

bool Txn::SubkeyAt(int64_t key, uint32_t index, std::string* name) {
  Query q(this, kSubkeyAt);
  if (!q.Int(1, key).Int(2, index).Step()) return false;
  *name = q.ColumnText(0);
  return true;
}

std::vector<std::string> Txn::Subkeys(int64_t key) {
  std::vector<std::string> names;
  Query q(this, kSubkeys);
  q.Int(1, key);
  while (q.Step()) names.push_back(q.ColumnText(0));
  return names;
}

void Txn::DeleteKey(int64_t key) {
  RemoveValues(key);
  Query(this, kDeleteKey).Int(1, key).Exec();
}

void Txn::DeleteSubtree(std::string_view fold_path, bool keep_top) {
  // Below the root every path is greater than ""; there is no upper bound.
  std::string low = fold_path.empty() ? std::string() : std::string(fold_path) + "\\";
  std::string high = std::string(fold_path) + "]";
  for (Stmt which : {kSubtreeValues, kSubtreeKeys}) {
    Query q(this, which);
    q.Text(1, low);
    if (!fold_path.empty()) q.Text(2, high);
    q.Exec();
  }
  if (!keep_top) {
    int64_t top = FindKey(fold_path);
    if (top != kNoKey) DeleteKey(top);
  }
}

bool Txn::GetSddl(int64_t key, std::string* sddl) {
  Query q(this, kGetSddl);
  if (!q.Int(1, key).Step() || q.ColumnIsNull(0)) return false;
  *sddl = q.ColumnText(0);
  return true;
}

void Txn::SetSddl(int64_t key, std::string_view sddl) {
  Query(this, kSetSddl).Int(1, key).Text(2, sddl).Exec();
}

std::vector<std::pair<int, std::string>> Txn::DescriptorChain(int64_t key) {
  std::vector<std::pair<int, std::string>> chain;
  if (!conn_ || key <= 0) return chain;
  Query q(this, kDescriptorChain);
  q.Int(1, key);
  while (q.Step()) chain.emplace_back(static_cast<int>(q.ColumnInt(0)), q.ColumnText(1));
  return chain;
}

std::vector<Txn::KeyDescriptor> Txn::SubtreeDescriptors(std::string_view fold_path) {
  std::vector<KeyDescriptor> found;
  if (!conn_) return found;
  std::string low = fold_path.empty() ? std::string() : std::string(fold_path) + "\\";
  std::string high = std::string(fold_path) + "]";
  {
    Query q(this, kSubtreeGuarded);
    q.Text(1, low);
    if (!fold_path.empty()) q.Text(2, high);
    if (!q.Step()) return found;
  }
  Query q(this, kSubtreeDescriptors);
  q.Text(1, low);
  if (!fold_path.empty()) q.Text(2, high);
  while (q.Step()) {
    KeyDescriptor& key = found.emplace_back();
    key.fold_path = q.ColumnText(0);
    key.has_sddl = !q.ColumnIsNull(1);
    if (key.has_sddl) key.sddl = q.ColumnText(1);
  }
  return found;
}

bool Txn::GetValue(int64_t key, std::string_view fold, RegValue* out) {
  Query q(this, kGetValue);
  if (!q.Int(1, key).Text(2, fold).Step()) return false;
  q.ColumnValue(out);
  return true;
}

bool Txn::ValueAt(int64_t key, uint32_t index, RegValue* out) {
  Query q(this, kValueAt);
  if (!q.Int(1, key).Int(2, index).Step()) return false;
  q.ColumnValue(out);
  return true;
}

std::vector<RegValue> Txn::Values(int64_t key) {
  std::vector<RegValue> values;
  Query q(this, kValues);
  q.Int(1, key);
  while (q.Step()) q.ColumnValue(&values.emplace_back());
  return values;
}

void Txn::PutValue(int64_t key, std::string_view name, std::string_view fold, uint32_t type,
                   const void* data, size_t size) {
  Query(this, kPutValue)
      .Int(1, key)
      .Text(2, name)
      .Text(3, fold)
      .Int(4, type)
      .Blob(5, data, size)
      .Exec();
}

bool Txn::RemoveValue(int64_t key, std::string_view fold) {
  return Query(this, kRemoveValue).Int(1, key).Text(2, fold).Exec() > 0;
}

void Txn::RemoveValues(int64_t key) { Query(this, kRemoveValues).Int(1, key).Exec(); }

}  // namespace kst::platform::reghive
