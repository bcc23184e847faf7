#pragma once
// The SQLite back end of Store: one file, WAL journal, schema versions in PRAGMA user_version.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <string>

#include "server/store/sqlite_step_times.h"
#include "server/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStore : public Store {
 public:
  SqliteStore(const std::string& path, SqliteOptions options);
  ~SqliteStore() override;
  void Close() override;

  int schemaVersion() override;
  std::int64_t CreatePlayer(const PlayerRow& row) override;
  std::optional<PlayerRow> LoadPlayer(std::int64_t id) override;
  std::optional<std::int64_t> FindPlayerByDevice(const std::string& udid) override;
  std::optional<std::int64_t> FindPlayerByWechat(const std::string& wechatId) override;
  std::optional<TokenRow> FindToken(const std::string& hash) override;
  std::optional<ReplyMemo> FindReply(const std::string& key) override;
  void Apply(const Change& change) override;
  void ApplyAsync(Change change, Applied done) override;
  std::vector<WithdrawalRow> Withdrawals(std::int64_t playerId, int limit) override;
  std::optional<WithdrawalRow> FindWithdrawal(const std::string& tradeNo) override;
  std::vector<WithdrawalRow> PendingWithdrawals() override;
  std::int64_t LedgerSum(std::int64_t playerId) override;
  std::vector<LedgerEntry> Ledger(std::int64_t playerId) override;
  std::int64_t PurgeReplies(std::int64_t olderThan) override;
  std::int64_t PurgeTokens(std::int64_t now) override;
  bool AddReport(const ReportRow& row) override;
  std::int64_t CountReports(const std::string& kind) override;
  double RecentWorth(const std::string& afId, std::int64_t since) override;
  std::int64_t PurgeReports(std::int64_t olderThan) override;
  TableSizes Sizes() override;
  std::string MetricsText() override;

  // How durable a commit is before it is answered, in SQLite's terms: 2 FULL (synced; with a
  // WAL the store syncs it itself, the writer's own PRAGMA then being NORMAL), 1 NORMAL.
  int synchronousMode();

  // The migrations, in order; index i moves the schema from version i to i + 1.
  static int latestSchemaVersion();

 private:
  void Migrate();

 private:
  class Statement;
  struct Connection;
  struct Job;

  // Runs `work` on the writer thread inside the next group commit: the jobs queued meanwhile
  // share one transaction, each in its own savepoint, so one job's fault undoes only that job.
  // `done` hears, on the writer thread, once the transaction holding the job ended.
  void Enqueue(std::function<void(Connection&)> work, Applied done);
  // Enqueue, then wait: returns once the job is committed; rethrows the job's fault.
  void Write(std::function<void(Connection&)> work);
  // Borrows a reader connection (WAL lets readers run beside the writer).
  template <class F>
  auto Read(F&& f);
  static void StoreChange(Connection& c, const Change& change);
  // Runs one bounded DELETE whose only parameter is the cutoff; answers the rows removed. With
  // `headSql` (the oldest row's time), only once that row is older than the cutoff.
  std::int64_t PurgeSlice(const char* sql, std::int64_t cutoff, const char* headSql = nullptr);
  void WriterLoop();
  void CheckpointLoop();
  // Writes the database's dirty pages back in small pieces (the checkpoint thread's, after a pass).
  void WriteBackDatabase();
  // On the writer, between two batches: copies what the background passes left so that the
  // next batch starts the WAL over.
  void RestartWal();
  // A batch committed and waiting for its sync before its jobs hear of it.
  struct Committed {
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<std::exception_ptr> faults;
  };
  void SyncLoop();
  void Answer(Committed& committed, std::exception_ptr syncFault);

  std::string path_;
  SqliteOptions options_;
  std::unique_ptr<Connection> writer_;
  std::mutex readersMutex_;
  std::vector<std::unique_ptr<Connection>> readers_;  // idle readers
  std::mutex queueMutex_;
  std::condition_variable queueChanged_;
  std::deque<std::unique_ptr<Job>> queue_;
  bool stopping_ = false;
  bool restartDue_ = false;  // guarded by queueMutex_, like the one below
  bool writerDone_ = false;
  std::condition_variable restartFinished_;  // restartDue_ went back to false, or the writer ended
  std::thread writerThread_;
  bool syncsWal_ = false;  // fullSync with a WAL: commits are answered after SyncLoop's sync
  int walFd_ = -1;
  int databaseFd_ = -1;  // the checkpoint thread syncs the database file through it
  std::mutex syncMutex_;
  std::condition_variable syncChanged_;
  std::deque<Committed> unsynced_;
  bool syncStop_ = false;  // guarded by syncMutex_
  std::thread syncThread_;
  std::atomic<int> walFrames_{0};  // frames in the WAL after the last commit
  std::atomic<std::int64_t> walRestarts_{0};
  int lastCommitFrames_ = 0;  // the writer's own
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool checkpointStop_ = false;  // guarded by checkpointMutex_
  std::thread checkpointThread_;
  SqliteStepTimes times_;
};

}  // namespace server
