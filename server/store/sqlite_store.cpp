// SQLite storage. Every statement binds its values; no SQL text is ever built from input.
#include "server/store/sqlite_store.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <chrono>
#include <cstring>
#include <future>
#include <unordered_map>

namespace server {

namespace {

// Schema history. Never edit a released step: add a new one.
const char* const kMigrations[] = {
    // 1: players, their devices and tokens, the ledger and the answer memo.
    R"sql(
    CREATE TABLE players (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      udid TEXT,
      wechat_id TEXT,
      chips INTEGER NOT NULL DEFAULT 0,
      state TEXT NOT NULL,
      version INTEGER NOT NULL DEFAULT 1,
      created_at INTEGER NOT NULL
    );
    CREATE UNIQUE INDEX players_udid ON players(udid) WHERE udid IS NOT NULL AND udid <> '';
    CREATE UNIQUE INDEX players_wechat ON players(wechat_id)
      WHERE wechat_id IS NOT NULL AND wechat_id <> '';
    CREATE TABLE tokens (
      hash TEXT PRIMARY KEY,
      player_id INTEGER NOT NULL REFERENCES players(id),
      expires_at INTEGER NOT NULL
    );
    CREATE TABLE ledger (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      player_id INTEGER NOT NULL REFERENCES players(id),
      amount INTEGER NOT NULL,
      reason TEXT NOT NULL,
      request_key TEXT NOT NULL,
      at INTEGER NOT NULL
    );
    CREATE INDEX ledger_player ON ledger(player_id);
    CREATE TABLE replies (
      key TEXT PRIMARY KEY,
      player_id INTEGER NOT NULL,
      body TEXT NOT NULL,
      token_seed TEXT NOT NULL DEFAULT '',
      at INTEGER NOT NULL
    );
    CREATE INDEX replies_at ON replies(at);
    )sql",
    // 2: the report server's rows.
    R"sql(
    CREATE TABLE reports (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      kind TEXT NOT NULL,
      user_id TEXT NOT NULL,
      af_id TEXT NOT NULL,
      revenue REAL NOT NULL DEFAULT 0,
      payload TEXT NOT NULL,
      at INTEGER NOT NULL
    );
    CREATE INDEX reports_kind ON reports(kind);
    CREATE INDEX reports_worth ON reports(kind, user_id, at);
    )sql",
    // 3: the answer memo is found through a 64-bit digest of its key instead of the key
    // itself (an index a sixth the size, so one page per insert stays in memory) and is purged
    // in the order it was written, which needs no index on its time at all.
    R"sql(
    CREATE TABLE replies_by_digest (
      id INTEGER PRIMARY KEY,
      key_digest INTEGER NOT NULL,
      key TEXT NOT NULL,
      player_id INTEGER NOT NULL,
      body TEXT NOT NULL,
      token_seed TEXT NOT NULL DEFAULT '',
      at INTEGER NOT NULL
    );
    INSERT INTO replies_by_digest(key_digest, key, player_id, body, token_seed, at)
      SELECT lunaveo_key_digest(key), key, player_id, body, token_seed, at FROM replies ORDER BY at;
    DROP TABLE replies;
    ALTER TABLE replies_by_digest RENAME TO replies;
    CREATE INDEX replies_digest ON replies(key_digest);
    )sql",
    // 4: reports carry what identifies them, so a replay is refused; the recent worth reads
    // only the device's rows of its window, from the index alone; tokens are found by player (a newer login retires
    // the older ones) and by expiry (the purge).
    R"sql(
    CREATE TABLE reports_keyed (
      id INTEGER PRIMARY KEY AUTOINCREMENT,
      kind TEXT NOT NULL,
      user_id TEXT NOT NULL,
      af_id TEXT NOT NULL,
      revenue REAL NOT NULL DEFAULT 0,
      payload TEXT NOT NULL,
      at INTEGER NOT NULL,
      replay_key TEXT NOT NULL DEFAULT ''
    );
    INSERT INTO reports_keyed(id, kind, user_id, af_id, revenue, payload, at)
      SELECT id, kind, user_id, af_id, revenue, payload, at FROM reports ORDER BY id;
    DROP TABLE reports;
    ALTER TABLE reports_keyed RENAME TO reports;
    CREATE UNIQUE INDEX reports_replay ON reports(replay_key) WHERE replay_key <> '';
    CREATE INDEX reports_device ON reports(kind, af_id, at, revenue);
    CREATE INDEX IF NOT EXISTS tokens_player ON tokens(player_id);
    CREATE INDEX IF NOT EXISTS tokens_expiry ON tokens(expires_at);
    )sql",
    // 5: withdrawals, found by player (the history) and while pending (the payouts to settle).
    R"sql(
    CREATE TABLE IF NOT EXISTS withdrawals (
      trade_no TEXT PRIMARY KEY,
      player_id INTEGER NOT NULL,
      cash_id INTEGER NOT NULL,
      chips INTEGER NOT NULL,
      money REAL NOT NULL,
      payee TEXT NOT NULL,
      status INTEGER NOT NULL,
      created_at INTEGER NOT NULL,
      settled_at INTEGER NOT NULL DEFAULT 0
    );
    CREATE INDEX IF NOT EXISTS withdrawals_player ON withdrawals(player_id, created_at);
    CREATE INDEX IF NOT EXISTS withdrawals_pending ON withdrawals(created_at) WHERE status = 1;
    )sql",
};

// FNV-1a: stable across builds and machines, unlike std::hash, since it is stored. The keys
// are digests already; this only folds them to 64 bits (a clash costs one more row read).
std::int64_t KeyDigest(std::string_view key) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<std::int64_t>(h);
}

void KeyDigestFunction(sqlite3_context* context, int, sqlite3_value** argv) {
  auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  int size = sqlite3_value_bytes(argv[0]);
  sqlite3_result_int64(context, KeyDigest(std::string_view(text ? text : "", static_cast<std::size_t>(size))));
}

// The device and WeChat indexes are partial (guests have no WeChat id and the reverse), and
// SQLite uses a partial index only when the query repeats the index's condition: without it
// every login would scan the whole players table.
constexpr const char* kPlayerByDevice = "SELECT id FROM players WHERE udid = ? AND udid <> ''";
constexpr const char* kPlayerByWechat = "SELECT id FROM players WHERE wechat_id = ? AND wechat_id <> ''";

}  // namespace

class SqliteStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }

  Statement& Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, double v) {
    sqlite3_bind_double(stmt_, i, v);
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string message = sqlite3_errmsg(db_);
    Reset();
    if (rc == SQLITE_CONSTRAINT) throw StoreConflict("sqlite constraint: " + message);
    throw std::runtime_error("sqlite step: " + message);
  }
  void Run() {
    Step();
    Reset();
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  double Real(int col) const { return sqlite3_column_double(stmt_, col); }
  std::string Text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

namespace {

// Resets the statement when the caller leaves, whatever the path.
template <class S>
struct Resetter {
  explicit Resetter(S& s) : statement(s) {}
  ~Resetter() { statement.Reset(); }
  S& statement;
};

}  // namespace

struct SqliteStore::Connection {
  sqlite3* db = nullptr;
  std::unordered_map<const char*, std::unique_ptr<Statement>> statements;

  Connection(const std::string& path, const SqliteOptions& options, bool reader) {
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string message = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw std::runtime_error("cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_create_function_v2(db, "lunaveo_key_digest", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               KeyDigestFunction, nullptr, nullptr, nullptr);
    if (reader) {
      Exec("PRAGMA query_only=1");
      Exec("PRAGMA cache_size=-16384");  // 16 MiB
    } else {
      // The writer touches a random player and a random memo index page per request, so it
      // keeps a cache of its own; but SQLite walks the whole page cache at the end of every
      // transaction, so a cache far larger than this costs more per commit than it saves in
      // reads (64 MiB made the walk a third of the writer's time).
      Exec("PRAGMA cache_size=-8192");  // 8 MiB
      // Each request rewrites a few random pages, and the WAL takes each dirty page whole:
      // 2 KiB pages halve those bytes and still hold a player or an answer per page. Only a
      // new file takes it; an existing one keeps the size it was made with.
      Exec("PRAGMA page_size=2048");
      Exec(options.wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
      // With a WAL, a commit is made durable by the store's own sync of the WAL file, on a
      // thread of its own (SyncLoop), so the writer goes on with the next batch meanwhile;
      // SQLite itself syncs as NORMAL does (before and after each checkpoint). Without a WAL
      // SQLite syncs every commit itself.
      Exec(options.fullSync && !options.wal ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
      // Checkpoints (and their fsync) run on their own thread, not inside a request's commit.
      if (options.wal) Exec("PRAGMA wal_autocheckpoint=0");
    }
    Exec("PRAGMA foreign_keys=ON");
    // The database grows as answers are stored. A sync of a file whose size changed must also
    // commit the file system's journal, which waits for every other process's pending
    // metadata (on a busy machine, hundreds of milliseconds); grown a chunk at a time, the
    // checkpoints' syncs mostly find the size unchanged. Each connection that checkpoints
    // needs it, and a complete checkpoint then trims the file only to the chunk.
    if (options.chunkBytes > 0) {
      int chunk = options.chunkBytes;
      sqlite3_file_control(db, "main", SQLITE_FCNTL_CHUNK_SIZE, &chunk);
    }
  }
  ~Connection() {
    statements.clear();
    sqlite3_close(db);
  }
  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : "unknown";
      sqlite3_free(error);
      throw std::runtime_error("sqlite: " + message);
    }
  }
  Statement& Prepared(const char* sql) {
    auto& slot = statements[sql];
    if (!slot) slot = std::make_unique<Statement>(db, sql);
    return *slot;
  }
};

struct SqliteStore::Job {
  std::function<void(Connection&)> work;
  Applied done;
  std::chrono::steady_clock::time_point queued;
};

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

SqliteStore::SqliteStore(const std::string& path, SqliteOptions options) : path_(path), options_(options) {
  if (auto dir = std::filesystem::path(path).parent_path(); !dir.empty()) {
    std::filesystem::create_directories(dir);
  }
  writer_ = std::make_unique<Connection>(path, options, false);
  if (options.wal) {
    sqlite3_wal_hook(
        writer_->db,
        [](void* store, sqlite3*, const char*, int frames) {
          auto& self = *static_cast<SqliteStore*>(store);
          // Fewer frames than after the last commit: this commit started the WAL over.
          if (frames < self.lastCommitFrames_) ++self.walRestarts_;
          self.lastCommitFrames_ = frames;
          self.walFrames_ = frames;
          return SQLITE_OK;
        },
        this);
  }
  Migrate();
  syncsWal_ = options.wal && options.fullSync;
  if (syncsWal_) {
    // The WAL exists once the database was read in WAL mode, which Migrate did.
    walFd_ = ::open((path + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
    if (walFd_ < 0) throw std::runtime_error("cannot open " + path + "-wal to sync it");
    syncThread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "store-sync");
      SyncLoop();
    });
  }
  // Named, so a profile or a look at the threads tells the store's apart.
  writerThread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "store-writer");
    WriterLoop();
  });
  if (options.wal) {
    // Read-only is enough for fdatasync, which flushes the pages the checkpoint wrote through
    // SQLite's own descriptor, since the kernel keeps them per file.
    databaseFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    checkpointThread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "store-ckpt");
      CheckpointLoop();
    });
  }
}

void SqliteStore::SyncLoop() {
  for (;;) {
    std::deque<Committed> round;
    {
      std::unique_lock lock(syncMutex_);
      syncChanged_.wait(lock, [&] { return syncStop_ || !unsynced_.empty(); });
      if (unsynced_.empty()) return;  // stopping, and every commit is answered
      round.swap(unsynced_);
    }
    // One sync covers every batch committed before it began (the kernel keeps the file's
    // pages, whichever descriptor wrote them).
    std::exception_ptr fault;
    const auto start = Clock::now();
    if (::fdatasync(walFd_) != 0) {
      fault = std::make_exception_ptr(std::runtime_error("cannot sync the WAL: " + std::string(std::strerror(errno))));
    }
    times_.Add(SqliteStepTimes::kWalSync, Clock::now() - start);
    for (auto& committed : round) Answer(committed, fault);
  }
}

void SqliteStore::Answer(Committed& committed, std::exception_ptr syncFault) {
  const auto now = Clock::now();
  for (std::size_t i = 0; i < committed.jobs.size(); ++i) {
    times_.Add(SqliteStepTimes::kWait, now - committed.jobs[i]->queued);
    try {
      committed.jobs[i]->done(committed.faults[i] ? committed.faults[i] : syncFault);
    } catch (...) {
      // A listener's own fault must not stop the store (or the listeners after it).
    }
  }
}

// Why no change is lost however the process or the machine stops, restarts included:
// - A change is answered only after SyncLoop's fdatasync of the WAL that holds it (or, without
//   the store's own sync, after SQLite's) returned.
// - Every pass, background or the writer's, is one of SQLite's own checkpoints, so SQLite's
//   order holds: the WAL is synced before pages are copied out of it, and the database after
//   the last frame is copied and before the copy counts as complete; only a complete copy lets
//   the next write start the WAL over, and that write syncs the new header before its frames.
// - The background fdatasync of the database only makes pages reach the disk sooner than
//   SQLite's own sync would; it removes no sync and reorders none.
// What it changes is who waits: the copy of nearly the whole WAL and the sync of the pages it
// wrote happen beside the writer, so the writer's own pass (the only step that holds the
// queue) copies and syncs a few hundred pages.
void SqliteStore::WriteBackDatabase() {
  constexpr off_t kPiece = 256 * 1024;
  struct stat st {};
  if (::fstat(databaseFd_, &st) != 0) return;
  for (off_t at = 0; at < st.st_size; at += kPiece) {
    // Clean ranges cost a lookup; a dirty one is written and waited for before the next.
    ::sync_file_range(databaseFd_, at, kPiece,
                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
  }
}

void SqliteStore::CheckpointLoop() {
  // Background work: on a busy machine the writer and the request threads go first.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  // Its own connection syncs fully: the WAL before a copy, the database after a complete one.
  Connection connection(path_, options_, true);
  connection.Exec("PRAGMA synchronous=FULL");
  int lastCopied = -1;
  std::unique_lock lock(checkpointMutex_);
  while (!checkpointStop_) {
    const bool large = walFrames_ >= options_.walRestartFrames;
    // Passes run back to back while the WAL is over its bound: each copies what was written
    // during the one before, so they shrink until the rest is small.
    if (!large) checkpointWake_.wait_for(lock, std::chrono::milliseconds(100));
    if (checkpointStop_) break;
    lock.unlock();
    // Passive: copies what it can without waiting for the writer or readers.
    int logFrames = 0, copied = 0;
    auto start = Clock::now();
    int rc = sqlite3_wal_checkpoint_v2(connection.db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    times_.Add(SqliteStepTimes::kPass, Clock::now() - start);
    // Sends the copied pages to the disk now, a quarter of a megabyte in flight at a time.
    // Left to the kernel they go out in one burst at the next sync, and every WAL sync an
    // answer waits for flushes the disk's cache with whatever writes completed before it: a
    // burst of megabytes makes that sync tens of milliseconds. This only writes earlier;
    // durability still rests on the syncs.
    if (databaseFd_ >= 0 && copied > 0) WriteBackDatabase();
    // A complete pass synced the database itself; a partial one left its pages to the kernel,
    // and the writer's pass would then wait for all of them.
    if (rc == SQLITE_OK && databaseFd_ >= 0 && copied != logFrames && copied != lastCopied) {
      start = Clock::now();
      ::fdatasync(databaseFd_);
      times_.Add(SqliteStepTimes::kDatabaseSync, Clock::now() - start);
    }
    lastCopied = copied;
    // Every frame copied: the next write starts the WAL over, so the passes need not go on
    // back to back meanwhile (unless a commit came in between, which set its own count).
    if (rc == SQLITE_OK && copied == logFrames) {
      int expected = logFrames;
      walFrames_.compare_exchange_strong(expected, 0);
    }
    const int left = logFrames - copied;
    // The rest goes to the writer once it is small, or, should the writes outrun the passes,
    // once the WAL is twice its bound, so the file stays bounded either way.
    if (rc == SQLITE_OK && walFrames_ >= options_.walRestartFrames && left > 0 &&
        (left <= options_.restartTailFrames || walFrames_ >= 2 * options_.walRestartFrames)) {
      std::unique_lock queueLock(queueMutex_);
      if (!writerDone_) {
        restartDue_ = true;
        queueChanged_.notify_all();
        // No pass of this thread meanwhile: the writer's would find the checkpoint lock taken.
        restartFinished_.wait(queueLock, [&] { return !restartDue_ || writerDone_; });
      }
      lastCopied = -1;
    }
    lock.lock();
  }
}

void SqliteStore::RestartWal() {
  const auto start = Clock::now();
  int logFrames = 0, copied = 0;
  const int rc = sqlite3_wal_checkpoint_v2(writer_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
  times_.Add(SqliteStepTimes::kRestart, Clock::now() - start);
  if (rc == SQLITE_OK && copied == logFrames) walFrames_ = 0;  // the next write starts it over
}

void SqliteStore::Close() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queueChanged_.notify_all();
  if (writerThread_.joinable()) writerThread_.join();
  if (syncThread_.joinable()) {
    {
      std::lock_guard lock(syncMutex_);
      syncStop_ = true;
    }
    syncChanged_.notify_all();
    syncThread_.join();
    ::close(walFd_);
    walFd_ = -1;
  }
}

SqliteStore::~SqliteStore() {
  Close();
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointStop_ = true;
  }
  checkpointWake_.notify_all();
  if (checkpointThread_.joinable()) checkpointThread_.join();
  readers_.clear();
  writer_.reset();
  // Only once every connection is closed: closing any descriptor of the file drops all of the
  // process's POSIX locks on it, SQLite's included.
  if (databaseFd_ >= 0) ::close(databaseFd_);
}

void SqliteStore::WriterLoop() {
  for (;;) {
    std::deque<std::unique_ptr<Job>> batch;
    {
      std::unique_lock lock(queueMutex_);
      queueChanged_.wait(lock, [&] { return stopping_ || !queue_.empty() || restartDue_; });
      if (restartDue_) {
        lock.unlock();
        RestartWal();
        lock.lock();
        restartDue_ = false;
        restartFinished_.notify_all();
        continue;
      }
      if (queue_.empty()) {
        // Stopping, and every queued job is done.
        writerDone_ = true;
        restartFinished_.notify_all();
        return;
      }
      batch.swap(queue_);
    }
    const auto batchStart = Clock::now();
    std::vector<std::exception_ptr> faults(batch.size());
    // Prepared once: these run for every job.
    auto& savepoint = writer_->Prepared("SAVEPOINT job");
    auto& release = writer_->Prepared("RELEASE job");
    auto& rollbackTo = writer_->Prepared("ROLLBACK TO job");
    try {
      writer_->Prepared("BEGIN IMMEDIATE").Run();
      for (std::size_t i = 0; i < batch.size(); ++i) {
        savepoint.Run();
        try {
          batch[i]->work(*writer_);
          release.Run();
        } catch (...) {
          faults[i] = std::current_exception();
          rollbackTo.Run();
          release.Run();
        }
      }
      writer_->Prepared("COMMIT").Run();
    } catch (...) {
      // Nothing of this batch is stored: every job learns it.
      sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
      for (auto& f : faults) f = std::current_exception();
    }
    times_.Add(SqliteStepTimes::kBatch, Clock::now() - batchStart);
    // Over the bound: the checkpoint thread starts its passes at once rather than at its next tick.
    if (options_.wal && walFrames_ >= options_.walRestartFrames) checkpointWake_.notify_one();
    Committed committed{std::vector<std::unique_ptr<Job>>(std::make_move_iterator(batch.begin()),
                                                          std::make_move_iterator(batch.end())),
                        std::move(faults)};
    if (!syncsWal_) {
      Answer(committed, nullptr);
      continue;
    }
    // Answered once the sync thread has made it durable; the writer goes on meanwhile.
    {
      std::lock_guard lock(syncMutex_);
      unsynced_.push_back(std::move(committed));
    }
    syncChanged_.notify_one();
  }
}

void SqliteStore::Enqueue(std::function<void(Connection&)> work, Applied done) {
  auto job = std::make_unique<Job>();
  job->work = std::move(work);
  job->done = std::move(done);
  job->queued = Clock::now();
  {
    std::lock_guard lock(queueMutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      job = nullptr;
    }
  }
  if (job) {
    job->done(std::make_exception_ptr(std::runtime_error("store closed")));
    return;
  }
  queueChanged_.notify_one();
}

void SqliteStore::Write(std::function<void(Connection&)> work) {
  std::promise<void> finished;
  auto future = finished.get_future();
  Enqueue(std::move(work), [&finished](std::exception_ptr fault) {
    if (fault) finished.set_exception(fault);
    else finished.set_value();
  });
  future.get();
}

template <class F>
auto SqliteStore::Read(F&& f) {
  std::unique_ptr<Connection> reader;
  {
    std::lock_guard lock(readersMutex_);
    if (!readers_.empty()) {
      reader = std::move(readers_.back());
      readers_.pop_back();
    }
  }
  if (!reader) reader = std::make_unique<Connection>(path_, options_, true);
  struct Return {
    SqliteStore* store;
    std::unique_ptr<Connection>& reader;
    ~Return() {
      std::lock_guard lock(store->readersMutex_);
      store->readers_.push_back(std::move(reader));
    }
  } giveBack{this, reader};
  return f(*reader);
}

int SqliteStore::latestSchemaVersion() { return static_cast<int>(std::size(kMigrations)); }

namespace {

int UserVersion(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
  int version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
  sqlite3_finalize(stmt);
  return version;
}

}  // namespace

void SqliteStore::Migrate() {
  int version = UserVersion(writer_->db);
  if (version > latestSchemaVersion()) {
    throw std::runtime_error("database schema " + std::to_string(version) + " is newer than this server (" +
                             std::to_string(latestSchemaVersion()) + ")");
  }
  for (int v = version; v < latestSchemaVersion(); ++v) {
    writer_->Exec("BEGIN IMMEDIATE");
    try {
      writer_->Exec(kMigrations[v]);
      writer_->Exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
      writer_->Exec("COMMIT");
    } catch (...) {
      sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }
}

int SqliteStore::synchronousMode() {
  if (syncsWal_) return 2;
  int mode = -1;
  Write([&](Connection& c) {
    auto& s = c.Prepared("PRAGMA synchronous");
    Resetter r(s);
    if (s.Step()) mode = static_cast<int>(s.Int(0));
  });
  return mode;
}

int SqliteStore::schemaVersion() {
  return Read([](Connection& c) { return UserVersion(c.db); });
}

std::int64_t SqliteStore::CreatePlayer(const PlayerRow& row) {
  std::int64_t id = 0;
  Write([&](Connection& c) {
    auto find = [&](const char* sql, const std::string& key) {
      auto& s = c.Prepared(sql);
      Resetter r(s);
      s.Bind(1, key);
      if (s.Step()) id = s.Int(0);
      return id != 0;
    };
    if (!row.udid.empty() && find(kPlayerByDevice, row.udid)) return;
    if (!row.wechatId.empty() && find(kPlayerByWechat, row.wechatId)) return;
    auto& insert = c.Prepared(
        "INSERT INTO players(udid, wechat_id, chips, state, version, created_at) "
        "VALUES (NULLIF(?, ''), NULLIF(?, ''), 0, ?, 1, ?)");
    insert.Bind(1, row.udid).Bind(2, row.wechatId).Bind(3, row.state).Bind(4, row.createdAt);
    insert.Run();
    id = sqlite3_last_insert_rowid(c.db);
  });
  return id;
}

std::optional<PlayerRow> SqliteStore::LoadPlayer(std::int64_t id) {
  return Read([&](Connection& c) -> std::optional<PlayerRow> {
    auto& s = c.Prepared(
        "SELECT id, IFNULL(udid, ''), IFNULL(wechat_id, ''), chips, state, version, created_at "
        "FROM players WHERE id = ?");
    Resetter r(s);
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    PlayerRow row;
    row.id = s.Int(0);
    row.udid = s.Text(1);
    row.wechatId = s.Text(2);
    row.chips = s.Int(3);
    row.state = s.Text(4);
    row.version = s.Int(5);
    row.createdAt = s.Int(6);
    return row;
  });
}

std::optional<std::int64_t> SqliteStore::FindPlayerByDevice(const std::string& udid) {
  if (udid.empty()) return std::nullopt;
  return Read([&](Connection& c) -> std::optional<std::int64_t> {
    auto& s = c.Prepared(kPlayerByDevice);
    Resetter r(s);
    s.Bind(1, udid);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
  });
}

std::optional<std::int64_t> SqliteStore::FindPlayerByWechat(const std::string& wechatId) {
  if (wechatId.empty()) return std::nullopt;
  return Read([&](Connection& c) -> std::optional<std::int64_t> {
    auto& s = c.Prepared(kPlayerByWechat);
    Resetter r(s);
    s.Bind(1, wechatId);
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
  });
}

std::optional<TokenRow> SqliteStore::FindToken(const std::string& hash) {
  return Read([&](Connection& c) -> std::optional<TokenRow> {
    auto& s = c.Prepared("SELECT hash, player_id, expires_at FROM tokens WHERE hash = ?");
    Resetter r(s);
    s.Bind(1, hash);
    if (!s.Step()) return std::nullopt;
    return TokenRow{s.Text(0), s.Int(1), s.Int(2)};
  });
}

std::optional<ReplyMemo> SqliteStore::FindReply(const std::string& key) {
  return Read([&](Connection& c) -> std::optional<ReplyMemo> {
    auto& s = c.Prepared(
        "SELECT key, player_id, body, token_seed, at FROM replies WHERE key_digest = ? AND key = ?");
    Resetter r(s);
    s.Bind(1, KeyDigest(key)).Bind(2, key);
    if (!s.Step()) return std::nullopt;
    return ReplyMemo{s.Text(0), s.Int(1), s.Text(2), s.Text(3), s.Int(4)};
  });
}

void SqliteStore::StoreChange(Connection& c, const Change& change) {
  if (change.player) {
    const PlayerRow& p = *change.player;
    std::int64_t paid = 0;
    for (const auto& e : change.ledger) {
      if (e.playerId == p.id) paid += e.amount;
    }
    // Replaces only the version the change was made from, and moves the balance only by what
    // the ledger records.
    auto& update = c.Prepared(
        "UPDATE players SET chips = ?, state = ?, version = ?, udid = NULLIF(?, ''), "
        "wechat_id = NULLIF(?, '') WHERE id = ? AND version = ? AND chips = ?");
    update.Bind(1, p.chips).Bind(2, p.state).Bind(3, p.version).Bind(4, p.udid).Bind(5, p.wechatId).Bind(6, p.id);
    update.Bind(7, p.version - 1).Bind(8, p.chips - paid);
    update.Run();
    if (sqlite3_changes(c.db) != 1) {
      throw StoreConflict("player " + std::to_string(p.id) +
                          " is missing, changed meanwhile, or its balance does not match the ledger");
    }
  } else if (!change.ledger.empty()) {
    throw StoreConflict("ledger rows without their player");
  }
  auto& ledger = c.Prepared("INSERT INTO ledger(player_id, amount, reason, request_key, at) VALUES (?, ?, ?, ?, ?)");
  for (const auto& e : change.ledger) {
    ledger.Bind(1, e.playerId).Bind(2, e.amount).Bind(3, e.reason).Bind(4, e.requestKey).Bind(5, e.at);
    ledger.Run();
  }
  auto& withdrawal = c.Prepared(
      "INSERT INTO withdrawals(trade_no, player_id, cash_id, chips, money, payee, status, created_at, settled_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const auto& w : change.withdrawals) {
    withdrawal.Bind(1, w.tradeNo).Bind(2, w.playerId).Bind(3, static_cast<std::int64_t>(w.cashId)).Bind(4, w.chips);
    withdrawal.Bind(5, w.money).Bind(6, w.payee).Bind(7, static_cast<std::int64_t>(w.status)).Bind(8, w.createdAt);
    withdrawal.Bind(9, w.settledAt);
    withdrawal.Run();
  }
  // Only a pending withdrawal settles, so however often its payout is reported, it settles once.
  auto& settle = c.Prepared("UPDATE withdrawals SET status = ?, settled_at = ? WHERE trade_no = ? AND status = 1");
  for (const auto& w : change.settlements) {
    settle.Bind(1, static_cast<std::int64_t>(w.status)).Bind(2, w.at).Bind(3, w.tradeNo);
    settle.Run();
    if (sqlite3_changes(c.db) != 1) throw StoreConflict("withdrawal " + w.tradeNo + " is not pending");
  }
  if (change.retireOtherTokensAt != 0) {
    // Before the new ones go in, so they keep their own expiry.
    auto& retire = c.Prepared("UPDATE tokens SET expires_at = ?1 WHERE player_id = ?2 AND expires_at > ?1");
    for (const auto& t : change.tokens) {
      retire.Bind(1, change.retireOtherTokensAt).Bind(2, t.playerId);
      retire.Run();
    }
  }
  auto& token = c.Prepared("INSERT INTO tokens(hash, player_id, expires_at) VALUES (?, ?, ?)");
  for (const auto& t : change.tokens) {
    token.Bind(1, t.hash).Bind(2, t.playerId).Bind(3, t.expiresAt);
    token.Run();
  }
  if (!change.reports.empty()) {
    auto& report = c.Prepared(
        "INSERT INTO reports(kind, user_id, af_id, revenue, payload, at, replay_key) VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const auto& r : change.reports) {
      report.Bind(1, r.kind).Bind(2, r.userId).Bind(3, r.afId).Bind(4, r.revenue).Bind(5, r.payload).Bind(6, r.at);
      report.Bind(7, r.replayKey);
      report.Run();
    }
  }
  if (change.reply) {
    const ReplyMemo& m = *change.reply;
    const std::int64_t digest = KeyDigest(m.key);
    auto& seen = c.Prepared("SELECT 1 FROM replies WHERE key_digest = ? AND key = ?");
    {
      Resetter r(seen);
      seen.Bind(1, digest).Bind(2, m.key);
      if (seen.Step()) throw DuplicateReply("request " + m.key + " was applied before");
    }
    auto& reply = c.Prepared(
        "INSERT INTO replies(key_digest, key, player_id, body, token_seed, at) VALUES (?, ?, ?, ?, ?, ?)");
    reply.Bind(1, digest).Bind(2, m.key).Bind(3, m.playerId).Bind(4, m.body).Bind(5, m.tokenSeed).Bind(6, m.at);
    reply.Run();
  }
}

void SqliteStore::Apply(const Change& change) {
  Write([&](Connection& c) { StoreChange(c, change); });
}

void SqliteStore::ApplyAsync(Change change, Applied done) {
  Enqueue([change = std::move(change)](Connection& c) { StoreChange(c, change); }, std::move(done));
}

namespace {

#define WITHDRAWAL_COLUMNS \
  "SELECT trade_no, player_id, cash_id, chips, money, payee, status, created_at, settled_at FROM withdrawals "

template <class S>
WithdrawalRow ReadWithdrawal(S& s) {
  return {s.Text(0), s.Int(1), static_cast<std::int32_t>(s.Int(2)), s.Int(3), s.Real(4), s.Text(5),
          static_cast<std::int32_t>(s.Int(6)), s.Int(7), s.Int(8)};
}

}  // namespace

std::vector<WithdrawalRow> SqliteStore::Withdrawals(std::int64_t playerId, int limit) {
  return Read([&](Connection& c) {
    auto& s = c.Prepared(WITHDRAWAL_COLUMNS
                         "WHERE player_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?");
    Resetter r(s);
    s.Bind(1, playerId).Bind(2, static_cast<std::int64_t>(limit));
    std::vector<WithdrawalRow> out;
    while (s.Step()) out.push_back(ReadWithdrawal(s));
    return out;
  });
}

std::optional<WithdrawalRow> SqliteStore::FindWithdrawal(const std::string& tradeNo) {
  return Read([&](Connection& c) -> std::optional<WithdrawalRow> {
    auto& s = c.Prepared(WITHDRAWAL_COLUMNS "WHERE trade_no = ?");
    Resetter r(s);
    s.Bind(1, tradeNo);
    if (!s.Step()) return std::nullopt;
    return ReadWithdrawal(s);
  });
}

std::vector<WithdrawalRow> SqliteStore::PendingWithdrawals() {
  return Read([&](Connection& c) {
    auto& s = c.Prepared(WITHDRAWAL_COLUMNS "WHERE status = 1 ORDER BY created_at");
    Resetter r(s);
    std::vector<WithdrawalRow> out;
    while (s.Step()) out.push_back(ReadWithdrawal(s));
    return out;
  });
}

#undef WITHDRAWAL_COLUMNS

std::int64_t SqliteStore::LedgerSum(std::int64_t playerId) {
  return Read([&](Connection& c) {
    auto& s = c.Prepared("SELECT IFNULL(SUM(amount), 0) FROM ledger WHERE player_id = ?");
    Resetter r(s);
    s.Bind(1, playerId);
    return s.Step() ? s.Int(0) : std::int64_t{0};
  });
}

std::vector<LedgerEntry> SqliteStore::Ledger(std::int64_t playerId) {
  return Read([&](Connection& c) {
    auto& s = c.Prepared(
        "SELECT player_id, amount, reason, request_key, at FROM ledger WHERE player_id = ? ORDER BY id");
    Resetter r(s);
    s.Bind(1, playerId);
    std::vector<LedgerEntry> out;
    while (s.Step()) out.push_back({s.Int(0), s.Int(1), s.Text(2), s.Text(3), s.Int(4)});
    return out;
  });
}

std::int64_t SqliteStore::PurgeSlice(const char* sql, std::int64_t cutoff, const char* headSql) {
  std::int64_t removed = 0;
  // In slices, so one purge never holds the writer (and every request behind it) for long.
  Write([&](Connection& c) {
    if (headSql) {
      // The housekeeping asks every second; while the oldest row is still young (nearly
      // always) one page answers, where the slice would read its every row, a few thousand
      // pages on the writer that each request then waits behind.
      auto& head = c.Prepared(headSql);
      Resetter r(head);
      if (!head.Step() || head.Int(0) >= cutoff) return;
    }
    auto& s = c.Prepared(sql);
    s.Bind(1, cutoff);
    s.Run();
    removed = sqlite3_changes(c.db);
  });
  return removed;
}

std::int64_t SqliteStore::PurgeReplies(std::int64_t olderThan) {
  // Answers are written in time order, so the old ones lead; one written out of order among
  // them waits for a later purge, never goes early. A slice deletes as many rows from the
  // digest index, each on a page of its own: a few hundred keep one purge step a few ms.
  return PurgeSlice("DELETE FROM replies WHERE id IN (SELECT id FROM replies ORDER BY id LIMIT 500) AND at < ?",
                    olderThan, "SELECT at FROM replies ORDER BY id LIMIT 1");
}

std::int64_t SqliteStore::PurgeTokens(std::int64_t now) {
  return PurgeSlice("DELETE FROM tokens WHERE hash IN (SELECT hash FROM tokens WHERE expires_at <= ? LIMIT 500)",
                    now);
}

std::int64_t SqliteStore::PurgeReports(std::int64_t olderThan) {
  // Stored in time order like the answers.
  return PurgeSlice("DELETE FROM reports WHERE id IN (SELECT id FROM reports ORDER BY id LIMIT 500) AND at < ?",
                    olderThan, "SELECT at FROM reports ORDER BY id LIMIT 1");
}

bool SqliteStore::AddReport(const ReportRow& row) {
  bool added = false;
  Write([&](Connection& c) {
    // Ignored only on a clash of the replay key: every other column is always given.
    auto& s = c.Prepared(
        "INSERT OR IGNORE INTO reports(kind, user_id, af_id, revenue, payload, at, replay_key) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)");
    s.Bind(1, row.kind).Bind(2, row.userId).Bind(3, row.afId).Bind(4, row.revenue).Bind(5, row.payload).Bind(6, row.at);
    s.Bind(7, row.replayKey);
    s.Run();
    added = sqlite3_changes(c.db) == 1;
  });
  return added;
}

std::int64_t SqliteStore::CountReports(const std::string& kind) {
  return Read([&](Connection& c) {
    auto& s = c.Prepared("SELECT COUNT(*) FROM reports WHERE kind = ?");
    Resetter r(s);
    s.Bind(1, kind);
    return s.Step() ? s.Int(0) : std::int64_t{0};
  });
}

double SqliteStore::RecentWorth(const std::string& afId, std::int64_t since) {
  if (afId.empty()) return 0.0;
  return Read([&](Connection& c) {
    // Walks reports_device backwards from the newest row of the device and stops at the
    // window's start or the row limit, whichever comes first; the index holds the revenue
    // too, so no row of the table itself is read.
    auto& s = c.Prepared(
        "SELECT IFNULL(AVG(revenue), 0) FROM (SELECT revenue FROM reports WHERE kind = 'ad_worth' AND "
        "af_id = ? AND at >= ? ORDER BY at DESC LIMIT ?)");
    Resetter r(s);
    s.Bind(1, afId).Bind(2, since).Bind(3, static_cast<std::int64_t>(kRecentWorthRows));
    return s.Step() ? s.Real(0) : 0.0;
  });
}

std::string SqliteStore::MetricsText() {
  return times_.Render() +
         "# HELP lunaveo_store_wal_restarts_total Times the SQLite WAL started over.\n"
         "# TYPE lunaveo_store_wal_restarts_total counter\n"
         "lunaveo_store_wal_restarts_total " + std::to_string(walRestarts_.load()) + "\n";
}

Store::TableSizes SqliteStore::Sizes() {
  return Read([&](Connection& c) {
    auto count = [&](const char* sql) {
      auto& s = c.Prepared(sql);
      Resetter r(s);
      return s.Step() ? s.Int(0) : std::int64_t{0};
    };
    TableSizes sizes;
    sizes.replies = count("SELECT COUNT(*) FROM replies");
    sizes.tokens = count("SELECT COUNT(*) FROM tokens");
    sizes.reports = count("SELECT COUNT(*) FROM reports");
    return sizes;
  });
}

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, SqliteOptions options) {
  return std::make_unique<SqliteStore>(path, options);
}

}  // namespace server
