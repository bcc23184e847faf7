#pragma once
// The PostgreSQL back end of Store, for several server nodes on one database.
//
// Changes go through a few writer connections, each player always through the same one, so a
// node hands a player's changes to the database in the order it made them. Each writer sends
// what queued meanwhile as one transaction in one round trip (libpq's pipeline mode), and each
// change in it is one call of a stored function that takes the player's row lock, looks for
// the answer memo, and applies the guarded update, all or nothing. The row lock is what
// serialises a player across nodes: a copy of a request arriving on another node waits for the
// first to commit and then finds its answer.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/store.h"

namespace server {

class PostgresStore : public Store {
 public:
  PostgresStore(std::string conninfo, PostgresOptions options);
  ~PostgresStore() override;
  void Close() override;

  int schemaVersion() override;
  bool shared() const override { return true; }
  bool ClaimTurn(const std::string& name, std::int64_t now, std::int64_t every) override;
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

  static int latestSchemaVersion();

  class Connection;

 private:
  struct Job {
    Change change;
    Applied done;
  };
  struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    std::unique_ptr<Connection> connection;  // used by the writer's thread only
    std::thread thread;
  };

  void Migrate();
  // Borrows an idle connection (or opens one) for `f`; a connection the database dropped
  // (a restart) is replaced and `f` tried once more when it may run twice.
  template <class F>
  auto OnConnection(F&& f, bool repeatable = true);
  // Runs one bounded DELETE whose only parameter is the cutoff; answers the rows removed.
  std::int64_t PurgeSlice(const char* sql, std::int64_t cutoff);
  void WriterLoop(Writer& writer);
  void CommitBatch(Writer& writer, std::vector<Job>& batch);

  std::string conninfo_;
  PostgresOptions options_;
  std::mutex idleMutex_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::vector<std::unique_ptr<Writer>> writers_;
};

}  // namespace server
