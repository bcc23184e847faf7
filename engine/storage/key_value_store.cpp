// SQLite back end of the key-value store.
//
// One table, one row per key. The value column has no declared type, so SQLite keeps each
// value's own storage class: typeof() tells a text from an integer without a second column.
#include "engine/storage/key_value_store.h"

#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace engine {

namespace {

// Another process (a second client, a test's child writer) may hold the write lock briefly.
constexpr int kBusyTimeoutMs = 5000;

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Resets a cached statement when the call that used it returns, whatever the path.
class StatementUse {
 public:
  // Borrows the statement: the owning Statement in Db must outlive this object.
  explicit StatementUse(sqlite3_stmt* s) : s_(s) {}
  // Without the reset a SELECT that stopped on a row would keep its read transaction open, and
  // SQLite would refuse new bindings on it. Resetting leaves bindings in place, so they are
  // cleared separately.
  ~StatementUse() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  // A copy would reset the same statement a second time, possibly in the middle of another use.
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

// Parameter 1 is the key in each statement that takes one. The length is passed because a
// string_view need not end in NUL, and SQLITE_TRANSIENT makes SQLite take its own copy of the
// bytes.
void BindKey(sqlite3_stmt* s, std::string_view key) {
  sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

}  // namespace

// One open connection with its prepared statements. They are compiled once by Reopen and reused by
// the calls, which hold the store's mutex while they do so.
struct KeyValueStore::Db {
  sqlite3* handle = nullptr;
  Statement select;
  Statement upsert;
  Statement remove;
  Statement clear;

  // Members are destroyed only after this body has run, so the statements have to be let go by
  // hand ahead of the close.
  ~Db() {
    // Statements first: sqlite3_close refuses a handle with live statements.
    select.reset();
    upsert.reset();
    remove.reset();
    clear.reset();
    if (handle) sqlite3_close(handle);
  }

  std::string Error() const { return handle ? sqlite3_errmsg(handle) : "store not open"; }

  void Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(handle, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      // The message belongs to SQLite, so it is copied before sqlite3_free and the throw; freeing
      // a null message does nothing.
      std::string text = message ? message : Error();
      sqlite3_free(message);
      throw std::runtime_error(std::string("key-value store: ") + text);
    }
  }

  Statement Prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    // -1 reads the SQL up to its NUL; the persistent flag tells SQLite that the statement will be
    // kept and reused many times.
    if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
      throw std::runtime_error("key-value store: " + Error());
    return Statement(s);
  }
};

KeyValueStore::KeyValueStore(const std::filesystem::path& file) { Reopen(file); }

KeyValueStore::~KeyValueStore() = default;

// Builds the new connection in a local Db and installs it only when each step has succeeded. A
// throw on the way closes the half-made one and leaves db_ and path_ untouched. Takes no lock: the
// constructor has no other users yet, and OpenInstance already holds mutex_.
void KeyValueStore::Reopen(const std::filesystem::path& file) {
  std::error_code ec;
  // The error code is not examined: if the folder could not be made, the open below fails and
  // reports it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

  auto db = std::make_unique<Db>();
  int rc = sqlite3_open_v2(file.c_str(), &db->handle,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  // SQLite normally hands back a handle even when opening fails, so Error() can give the reason
  // and ~Db closes it.
  if (rc != SQLITE_OK)
    throw std::runtime_error("key-value store: cannot open " + file.string() + ": " + db->Error());
  // Set ahead of the statements below, since switching to WAL and creating the table can
  // themselves meet another process's lock.
  sqlite3_busy_timeout(db->handle, kBusyTimeoutMs);
  // WAL keeps readers off the writer's back and makes each commit one append; FULL syncs the
  // log on every commit, which is what makes a returned write durable.
  db->Exec("PRAGMA journal_mode=WAL");
  db->Exec("PRAGMA synchronous=FULL");
  db->Exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID");
  // Preparing looks up the table, so this has to follow CREATE TABLE.
  db->select = db->Prepare("SELECT value FROM kv WHERE key = ?1");
  // Replaces the value along with its storage class, so a key can change from integer to text and
  // back.
  db->upsert = db->Prepare(
      "INSERT INTO kv (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  db->remove = db->Prepare("DELETE FROM kv WHERE key = ?1");
  db->clear = db->Prepare("DELETE FROM kv");

  db_ = std::move(db);
  path_ = file;
  lastError_.clear();
}

namespace {

std::mutex& InstanceMutex() {
  static std::mutex m;
  return m;
}

// Reach the slot only with InstanceMutex held; a plain unique_ptr gives no protection of its own.
std::unique_ptr<KeyValueStore>& InstanceSlot() {
  static std::unique_ptr<KeyValueStore> store;
  return store;
}

}  // namespace

KeyValueStore& KeyValueStore::Instance() {
  std::lock_guard lock(InstanceMutex());
  auto& slot = InstanceSlot();
  // If the constructor throws, the slot stays empty and the next call tries again.
  if (!slot) slot = std::make_unique<KeyValueStore>(DataFolder() / kFileName);
  return *slot;
}

// Keeps an existing store object and swaps only its connection, which is what keeps old references
// valid. If Reopen throws, db_ stays empty: reads then answer their defaults and writes return
// false until a later OpenInstance succeeds.
KeyValueStore& KeyValueStore::OpenInstance(const std::filesystem::path& folder) {
  std::lock_guard lock(InstanceMutex());
  auto& slot = InstanceSlot();
  if (!slot) {
    slot = std::make_unique<KeyValueStore>(folder / kFileName);
  } else {
    // Waits for a call in progress on another thread, so its statement is not finalized under it.
    std::lock_guard storeLock(slot->mutex_);
    slot->db_.reset();  // close first: reopening the same file must not meet our own handle
    slot->Reopen(folder / kFileName);
  }
  return *slot;
}

std::filesystem::path KeyValueStore::DataFolder() {
  // A variable set to the empty string counts as unset and falls through to the next choice.
  if (const char* data = std::getenv("LUNAVEO_DATA"); data && *data) return data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "lunaveo";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "lunaveo";
  return "lunaveo-data";
}

// True for a text or an integer alike. A failed read also answers false, and only lastError_ tells
// it from a missing key.
bool KeyValueStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  // Declared after the lock, so it is destroyed first: the statement is reset while the mutex is
  // still held. The other calls rely on the same order.
  StatementUse use(db_->select.get());
  BindKey(use.get(), key);
  int rc = sqlite3_step(use.get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) lastError_ = db_->Error();
  return rc == SQLITE_ROW;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  if (!db_) return std::string(defaultValue);
  StatementUse use(db_->select.get());
  BindKey(use.get(), key);
  int rc = sqlite3_step(use.get());
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) lastError_ = db_->Error();
    return std::string(defaultValue);
  }
  // Checked before the value is fetched, because sqlite3_column_text would turn an integer into
  // text instead of refusing it.
  if (sqlite3_column_type(use.get(), 0) != SQLITE_TEXT) return std::string(defaultValue);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(use.get(), 0));
  // Asked for after sqlite3_column_text, so it counts the bytes of that text. Building the string
  // from the count keeps embedded NULs, and the copy is made before the reset invalidates the
  // pointer.
  int bytes = sqlite3_column_bytes(use.get(), 0);
  return std::string(text ? text : "", static_cast<std::size_t>(bytes));
}

std::int64_t KeyValueStore::GetInt(std::string_view key, std::int64_t defaultValue) const {
  std::lock_guard lock(mutex_);
  if (!db_) return defaultValue;
  StatementUse use(db_->select.get());
  BindKey(use.get(), key);
  int rc = sqlite3_step(use.get());
  if (rc != SQLITE_ROW) {
    if (rc != SQLITE_DONE) lastError_ = db_->Error();
    return defaultValue;
  }
  // No conversion takes place: after SetString(key, "12"), GetInt(key, 7) answers 7.
  if (sqlite3_column_type(use.get(), 0) != SQLITE_INTEGER) return defaultValue;
  return sqlite3_column_int64(use.get(), 0);
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  StatementUse use(db_->upsert.get());
  BindKey(use.get(), key);
  sqlite3_bind_text(use.get(), 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  // An upsert yields no rows, so success is SQLITE_DONE; a lock still held after the busy timeout
  // ends up here as well.
  if (sqlite3_step(use.get()) != SQLITE_DONE) {
    lastError_ = db_->Error();
    return false;
  }
  return true;
}

bool KeyValueStore::SetInt(std::string_view key, std::int64_t value) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  StatementUse use(db_->upsert.get());
  BindKey(use.get(), key);
  sqlite3_bind_int64(use.get(), 2, value);
  if (sqlite3_step(use.get()) != SQLITE_DONE) {
    lastError_ = db_->Error();
    return false;
  }
  return true;
}

// Deleting a key that is not there also returns true, as the statement completes without touching
// a row.
bool KeyValueStore::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  StatementUse use(db_->remove.get());
  BindKey(use.get(), key);
  if (sqlite3_step(use.get()) != SQLITE_DONE) {
    lastError_ = db_->Error();
    return false;
  }
  return true;
}

// Empties the table but does not drop it, so the prepared statements stay usable.
bool KeyValueStore::DeleteAll() {
  std::lock_guard lock(mutex_);
  if (!db_) return false;
  StatementUse use(db_->clear.get());
  if (sqlite3_step(use.get()) != SQLITE_DONE) {
    lastError_ = db_->Error();
    return false;
  }
  return true;
}

// Returns a copy, since another thread may replace the message once the lock is released.
std::string KeyValueStore::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

}  // namespace engine
