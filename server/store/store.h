#pragma once
// Storage interface of the game and report servers.
//
// Every change a request makes is one Change, applied atomically: the player's new state, the
// ledger rows that explain its balance change, new login tokens and the memo of the answer.
// A request is acknowledged only after its Change is committed, so a crash loses nothing that
// a client was told about. SQLite is the default back end; the interface is narrow enough for
// a networked database to stand behind it when more than one node serves.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct PlayerRow {
  std::int64_t id = 0;
  std::string udid;        // guest device id; empty for WeChat-only players
  std::string wechatId;    // WeChat open id; empty for guests
  std::int64_t chips = 0;  // balance in 1/10000 yuan; always the sum of the ledger
  std::string state;       // the rules' per-player document (JSON)
  std::int64_t version = 0;  // bumped by every change; guards lost updates
  std::int64_t createdAt = 0;
};

struct LedgerEntry {
  std::int64_t playerId = 0;
  std::int64_t amount = 0;  // signed change of the balance
  std::string reason;       // rule that paid or spent, e.g. "cut_rp_normal"
  std::string requestKey;   // memo key of the request that caused it
  std::int64_t at = 0;
};

struct TokenRow {
  std::string hash;  // SHA-256 of the token, hex; the token itself is never stored
  std::int64_t playerId = 0;
  std::int64_t expiresAt = 0;
};

struct ReplyMemo {
  std::string key;          // identifies the exact request (path, authorization, body)
  std::int64_t playerId = 0;
  std::string body;         // the answer as sent, with any token replaced by a marker
  std::string tokenSeed;    // regenerates that token on a replay; empty when none
  std::int64_t at = 0;
};

struct ReportRow {
  // "device", "login", "ab_test", "ad_worth", "ad_click", "ad_show"; "ad_claim" for the video
  // that paid a game-server reward
  std::string kind;
  std::string userId;
  std::string afId;
  double revenue = 0;
  std::string payload;  // the report's parameters (JSON)
  std::int64_t at = 0;
  // Identifies the report as signed; a second report with the same key is refused. Empty:
  // not checked.
  std::string replayKey;
};

// One withdrawal to WeChat. Its chips leave the balance (a ledger row) in the change that
// records it; the payout provider then pays it, and a failed payout gives the chips back.
inline constexpr std::int32_t kWithdrawalPending = 1;
inline constexpr std::int32_t kWithdrawalPaid = 3;
inline constexpr std::int32_t kWithdrawalFailed = 4;
// The tier id of a withdrawal of the collections' rebate money (which takes no chips).
inline constexpr std::int32_t kRebateCashId = 0;

struct WithdrawalRow {
  std::string tradeNo;  // the provider's key for the transfer: it pays one trade once
  std::int64_t playerId = 0;
  std::int32_t cashId = 0;
  std::int64_t chips = 0;  // taken from the balance
  double money = 0;        // yuan paid out
  std::string payee;       // WeChat open id
  std::int32_t status = kWithdrawalPending;
  std::int64_t createdAt = 0;
  std::int64_t settledAt = 0;
};

// Moves a pending withdrawal to paid or failed; refused (StoreConflict) unless it is pending.
struct WithdrawalSettlement {
  std::string tradeNo;
  std::int32_t status = kWithdrawalPaid;
  std::int64_t at = 0;
};

struct Change {
  std::optional<PlayerRow> player;  // replaces the stored row whose version is player->version - 1
  std::vector<LedgerEntry> ledger;
  std::vector<TokenRow> tokens;
  std::optional<ReplyMemo> reply;
  std::vector<WithdrawalRow> withdrawals;
  std::vector<WithdrawalSettlement> settlements;
  // Rows that stand or fall with the change: the video behind each ad-paid claim.
  std::vector<ReportRow> reports;
  // Non-zero when the change issues a token: every other token of that player then expires
  // no later than this (a newer login replaced them; the grace lets requests in flight end).
  std::int64_t retireOtherTokensAt = 0;
};

// Thrown when a Change does not fit what is stored (stale version, ledger not adding up).
class StoreConflict : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown when the change's answer memo is already stored: the request was applied before.
class DuplicateReply : public StoreConflict {
 public:
  using StoreConflict::StoreConflict;
};

// Thrown when the database cannot be reached, or went away before it confirmed a commit (the
// change may or may not be stored). Handled like a conflict: the caller forgets what it
// remembers and the client is asked to try again, which the answer memo makes safe either way.
class StoreUnavailable : public StoreConflict {
 public:
  using StoreConflict::StoreConflict;
};

class Store {
 public:
  virtual ~Store() = default;

  // Takes no more changes and returns once every change already taken is stored and its
  // listener has heard; reads still work. A server stopping calls it while it can still
  // answer, so nothing is stored whose answer is lost. Closing twice is harmless.
  virtual void Close() {}

  virtual int schemaVersion() = 0;

  // True when other processes write the same data (several nodes on one database): a row this
  // process wrote earlier may have moved on since, so memory of it is only good while this
  // process still has a change of it on the way.
  virtual bool shared() const { return false; }

  // Scheduled work shared by every process on this store: true for exactly one caller per
  // `every` seconds of `now` for each name, so the work runs once, not once per node. A store
  // with one process only needs to decide among its own threads.
  virtual bool ClaimTurn(const std::string& name, std::int64_t now, std::int64_t every);

  // Creates the player unless one with that udid (or WeChat id) exists; answers its id.
  virtual std::int64_t CreatePlayer(const PlayerRow& row) = 0;
  virtual std::optional<PlayerRow> LoadPlayer(std::int64_t id) = 0;
  virtual std::optional<std::int64_t> FindPlayerByDevice(const std::string& udid) = 0;
  virtual std::optional<std::int64_t> FindPlayerByWechat(const std::string& wechatId) = 0;
  virtual std::optional<TokenRow> FindToken(const std::string& hash) = 0;
  virtual std::optional<ReplyMemo> FindReply(const std::string& key) = 0;

  // Atomic; throws StoreConflict (and stores nothing) when the change does not fit.
  virtual void Apply(const Change& change) = 0;

  // Told the outcome of an ApplyAsync: nullptr once the change is stored, else the fault
  // that kept it out (what Apply would have thrown).
  using Applied = std::function<void(std::exception_ptr)>;
  // Apply without waiting: changes are stored in the order they were handed in, and `done`
  // hears of each. `done` may run on a thread of the store's, or before this returns, so it
  // must take no lock its caller holds, and be quick (writes queued behind it may wait).
  virtual void ApplyAsync(Change change, Applied done) {
    std::exception_ptr fault;
    try {
      Apply(change);
    } catch (...) {
      fault = std::current_exception();
    }
    done(fault);
  }

  // The player's newest withdrawals first, at most `limit`.
  virtual std::vector<WithdrawalRow> Withdrawals(std::int64_t playerId, int limit) = 0;
  virtual std::optional<WithdrawalRow> FindWithdrawal(const std::string& tradeNo) = 0;
  // Every withdrawal still waiting for its payout, oldest first.
  virtual std::vector<WithdrawalRow> PendingWithdrawals() = 0;

  virtual std::int64_t LedgerSum(std::int64_t playerId) = 0;
  virtual std::vector<LedgerEntry> Ledger(std::int64_t playerId) = 0;
  // Forgets up to a few thousand answers older than the cutoff; answers how many went, so a
  // caller with a backlog calls again.
  virtual std::int64_t PurgeReplies(std::int64_t olderThan) = 0;

  // Forgets up to a few thousand tokens that expired by `now`; answers how many went.
  virtual std::int64_t PurgeTokens(std::int64_t now) = 0;

  // False (and nothing stored) when a report with the same replayKey is stored already.
  virtual bool AddReport(const ReportRow& row) = 0;
  virtual std::int64_t CountReports(const std::string& kind) = 0;
  // Mean revenue of the device's ad-worth reports since the time given, over at most the
  // newest kRecentWorthRows of them; 0 without any.
  static constexpr int kRecentWorthRows = 200;
  virtual double RecentWorth(const std::string& afId, std::int64_t since) = 0;
  // Forgets up to a few thousand reports older than the cutoff; answers how many went.
  virtual std::int64_t PurgeReports(std::int64_t olderThan) = 0;

  // The back end's own timings in the Prometheus text format, for /metrics; empty when it
  // keeps none.
  virtual std::string MetricsText() { return {}; }

  // Rows held by the tables that grow with traffic (for /metrics and the housekeeping).
  struct TableSizes {
    std::int64_t replies = 0;
    std::int64_t tokens = 0;
    std::int64_t reports = 0;
  };
  virtual TableSizes Sizes() = 0;

 private:
  std::mutex turnsMutex_;
  std::map<std::string, std::int64_t> turns_;  // name -> when its work last ran
};

struct SqliteOptions {
  bool wal = true;
  // synchronous=FULL: an acknowledged change survives a power loss. false: NORMAL, which
  // survives a killed process but a power loss may take the last commits back.
  bool fullSync = true;
  // Once the WAL holds this many pages it starts over (at 2 KiB pages, 256Ki pages is
  // 512 MiB): background passes copy it into the database back to back until at most
  // `restartTailFrames` are left, and the writer copies those between two batches, which is
  // all the time writes wait for it. That wait (three syncs: the WAL, the database, the new
  // WAL header) is some 5 to 20 ms whatever the bound, so the bound sets how often requests
  // meet it: at 3,000 level reports a second (4.4 pages each) once in 20 s, rarely enough to
  // stay out of the slowest hundredth. A larger WAL costs reads nothing (a read looks only at
  // the pages not yet copied); opening one after a crash reads it whole, under a second.
  int walRestartFrames = 262144;
  int restartTailFrames = 256;
  // The database file grows by this many bytes at a time (0: a page at a time).
  int chunkBytes = 4 << 20;
};

// Opens (creating and migrating as needed) the database file.
std::unique_ptr<Store> OpenSqliteStore(const std::string& path, SqliteOptions options = {});

struct PostgresOptions {
  int writers = 4;           // connections applying changes; each player always goes through the same one
  int maxBatch = 128;        // changes committed together by one writer
};

// Connects to a PostgreSQL database (a libpq URI or key=value string), creating and migrating
// its schema as needed. Several processes may open the same database at once.
std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo, PostgresOptions options = {});

// True when `location` names a PostgreSQL database rather than a file.
bool IsPostgresLocation(const std::string& location);

}  // namespace server
