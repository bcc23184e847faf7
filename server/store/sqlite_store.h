#pragma once
// The SQLite back end of Store: one file, WAL journal, schema versions in PRAGMA user_version.

#include <mutex>
#include <string>

#include "server/store/store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStore : public Store {
 public:
  SqliteStore(const std::string& path, SqliteOptions options);
  ~SqliteStore() override;

  int schemaVersion() override;
  std::int64_t CreatePlayer(const PlayerRow& row) override;
  std::optional<PlayerRow> LoadPlayer(std::int64_t id) override;
  std::optional<std::int64_t> FindPlayerByDevice(const std::string& udid) override;
  std::optional<std::int64_t> FindPlayerByWechat(const std::string& wechatId) override;
  std::optional<TokenRow> FindToken(const std::string& hash) override;
  std::optional<ReplyMemo> FindReply(const std::string& key) override;
  void Apply(const Change& change) override;
  std::int64_t LedgerSum(std::int64_t playerId) override;
  std::vector<LedgerEntry> Ledger(std::int64_t playerId) override;
  std::int64_t PurgeReplies(std::int64_t olderThan) override;
  void AddReport(const ReportRow& row) override;
  std::int64_t CountReports(const std::string& kind) override;
  double RecentWorth(const std::string& userId, const std::string& afId,
                     std::int64_t since) override;

  // The migrations, in order; index i moves the schema from version i to i + 1.
  static int latestSchemaVersion();

 private:
  class Statement;
  void Exec(const char* sql);
  void Migrate();
  Statement& Prepared(const char* sql);

  sqlite3* db_ = nullptr;
  std::mutex mutex_;  // one connection, used by one thread at a time
  struct Cache;
  Cache* cache_ = nullptr;
};

}  // namespace server
