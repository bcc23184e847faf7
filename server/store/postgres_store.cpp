// PostgreSQL storage. Every statement binds its values; no SQL text is ever built from input.
#include "server/store/postgres_store.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>
#include <unordered_map>

namespace server {

namespace {

// Schema history. Never edit a released step: add a new one. Steps run in one transaction
// each, under an advisory lock, so nodes starting together migrate once.
const char* const kMigrations[] = {
    // 1: players, their devices and tokens, the ledger and the answer memo.
    R"sql(
    CREATE TABLE players (
      id BIGSERIAL PRIMARY KEY,
      udid TEXT,
      wechat_id TEXT,
      chips BIGINT NOT NULL DEFAULT 0,
      state TEXT NOT NULL,
      version BIGINT NOT NULL DEFAULT 1,
      created_at BIGINT NOT NULL
    );
    CREATE UNIQUE INDEX players_udid ON players(udid) WHERE udid IS NOT NULL AND udid <> '';
    CREATE UNIQUE INDEX players_wechat ON players(wechat_id)
      WHERE wechat_id IS NOT NULL AND wechat_id <> '';
    CREATE TABLE tokens (
      hash TEXT PRIMARY KEY,
      player_id BIGINT NOT NULL REFERENCES players(id),
      expires_at BIGINT NOT NULL
    );
    CREATE TABLE ledger (
      id BIGSERIAL PRIMARY KEY,
      player_id BIGINT NOT NULL REFERENCES players(id),
      amount BIGINT NOT NULL,
      reason TEXT NOT NULL,
      request_key TEXT NOT NULL,
      at BIGINT NOT NULL
    );
    CREATE INDEX ledger_player ON ledger(player_id);
    CREATE INDEX tokens_player ON tokens(player_id);
    CREATE INDEX tokens_expiry ON tokens(expires_at);
    CREATE TABLE replies (
      key TEXT PRIMARY KEY,
      player_id BIGINT NOT NULL,
      body TEXT NOT NULL,
      token_seed TEXT NOT NULL DEFAULT '',
      at BIGINT NOT NULL
    );
    CREATE INDEX replies_at ON replies(at);
    )sql",
    // 2: the report server's rows.
    R"sql(
    CREATE TABLE reports (
      id BIGSERIAL PRIMARY KEY,
      kind TEXT NOT NULL,
      user_id TEXT NOT NULL,
      af_id TEXT NOT NULL,
      revenue DOUBLE PRECISION NOT NULL DEFAULT 0,
      payload TEXT NOT NULL,
      at BIGINT NOT NULL,
      replay_key TEXT NOT NULL DEFAULT ''
    );
    CREATE INDEX reports_kind ON reports(kind);
    CREATE INDEX reports_device ON reports(kind, af_id, at);
    CREATE INDEX reports_at ON reports(at);
    CREATE UNIQUE INDEX reports_replay ON reports(replay_key) WHERE replay_key <> '';
    )sql",
    // 3: scheduled work shared by the nodes, and a change applied in one call. The player's row
    // lock comes first, so a copy of the request on another node waits for the first and then
    // finds its memo; the block makes the call all or nothing, and reports a misfit instead of
    // failing the transaction the other changes of its batch share.
    R"sql(
    CREATE TABLE turns (
      name TEXT PRIMARY KEY,
      last_run BIGINT NOT NULL
    );
    CREATE FUNCTION lunaveo_apply(p_id BIGINT, p_chips BIGINT, p_state TEXT, p_version BIGINT,
        p_udid TEXT, p_wechat TEXT, p_paid BIGINT, p_ledger JSONB, p_tokens JSONB,
        m_key TEXT, m_player BIGINT, m_body TEXT, m_seed TEXT, m_at BIGINT, p_retire_at BIGINT) RETURNS TEXT
    LANGUAGE plpgsql AS $fn$
    DECLARE
      failed_constraint TEXT;
    BEGIN
      IF p_id IS NOT NULL THEN
        PERFORM 1 FROM players WHERE id = p_id FOR UPDATE;
      END IF;
      IF m_key IS NOT NULL AND EXISTS (SELECT 1 FROM replies WHERE key = m_key) THEN
        RETURN 'duplicate';
      END IF;
      IF p_id IS NOT NULL THEN
        UPDATE players SET chips = p_chips, state = p_state, version = p_version,
            udid = NULLIF(p_udid, ''), wechat_id = NULLIF(p_wechat, '')
          WHERE id = p_id AND version = p_version - 1 AND chips = p_chips - p_paid;
        IF NOT FOUND THEN
          RETURN 'conflict: player ' || p_id ||
                 ' is missing, changed meanwhile, or its balance does not match the ledger';
        END IF;
      END IF;
      INSERT INTO ledger(player_id, amount, reason, request_key, at)
        SELECT e.player_id, e.amount, e.reason, e.request_key, e.at
        FROM jsonb_to_recordset(p_ledger)
          AS e(player_id BIGINT, amount BIGINT, reason TEXT, request_key TEXT, at BIGINT);
      IF p_retire_at <> 0 THEN
        -- Before the new ones go in, so they keep their own expiry.
        UPDATE tokens SET expires_at = p_retire_at
          WHERE expires_at > p_retire_at AND player_id IN
            (SELECT t.player_id FROM jsonb_to_recordset(p_tokens) AS t(player_id BIGINT));
      END IF;
      INSERT INTO tokens(hash, player_id, expires_at)
        SELECT t.hash, t.player_id, t.expires_at
        FROM jsonb_to_recordset(p_tokens) AS t(hash TEXT, player_id BIGINT, expires_at BIGINT);
      IF m_key IS NOT NULL THEN
        INSERT INTO replies(key, player_id, body, token_seed, at)
          VALUES (m_key, m_player, m_body, m_seed, m_at);
      END IF;
      RETURN 'ok';
    EXCEPTION WHEN integrity_constraint_violation THEN
      GET STACKED DIAGNOSTICS failed_constraint = CONSTRAINT_NAME;
      IF failed_constraint = 'replies_pkey' THEN
        RETURN 'duplicate';
      END IF;
      RETURN 'conflict: ' || SQLERRM;
    END
    $fn$;
    )sql",
    // 4: a change carries report rows of its own (the video behind each ad-paid claim). The
    // older function stays for nodes that have not been upgraded yet.
    R"sql(
    CREATE FUNCTION lunaveo_apply(p_id BIGINT, p_chips BIGINT, p_state TEXT, p_version BIGINT,
        p_udid TEXT, p_wechat TEXT, p_paid BIGINT, p_ledger JSONB, p_tokens JSONB,
        m_key TEXT, m_player BIGINT, m_body TEXT, m_seed TEXT, m_at BIGINT, p_retire_at BIGINT,
        p_reports JSONB) RETURNS TEXT
    LANGUAGE plpgsql AS $fn$
    DECLARE
      answer TEXT;
    BEGIN
      answer := lunaveo_apply(p_id, p_chips, p_state, p_version, p_udid, p_wechat, p_paid, p_ledger,
                              p_tokens, m_key, m_player, m_body, m_seed, m_at, p_retire_at);
      IF answer = 'ok' THEN
        INSERT INTO reports(kind, user_id, af_id, revenue, payload, at, replay_key)
          SELECT r.kind, r.user_id, r.af_id, r.revenue, r.payload, r.at, r.replay_key
          FROM jsonb_to_recordset(p_reports) AS r(kind TEXT, user_id TEXT, af_id TEXT,
            revenue DOUBLE PRECISION, payload TEXT, at BIGINT, replay_key TEXT);
      END IF;
      RETURN answer;
    END
    $fn$;
    )sql",
    // 5: withdrawals, recorded with the change that takes their chips and settled once. A
    // settlement of a withdrawal that is not pending undoes the whole change.
    R"sql(
    CREATE TABLE withdrawals (
      trade_no TEXT PRIMARY KEY,
      player_id BIGINT NOT NULL,
      cash_id INTEGER NOT NULL,
      chips BIGINT NOT NULL,
      money DOUBLE PRECISION NOT NULL,
      payee TEXT NOT NULL,
      status INTEGER NOT NULL,
      created_at BIGINT NOT NULL,
      settled_at BIGINT NOT NULL DEFAULT 0
    );
    CREATE INDEX withdrawals_player ON withdrawals(player_id, created_at);
    CREATE INDEX withdrawals_pending ON withdrawals(created_at) WHERE status = 1;
    CREATE FUNCTION lunaveo_apply(p_id BIGINT, p_chips BIGINT, p_state TEXT, p_version BIGINT,
        p_udid TEXT, p_wechat TEXT, p_paid BIGINT, p_ledger JSONB, p_tokens JSONB,
        m_key TEXT, m_player BIGINT, m_body TEXT, m_seed TEXT, m_at BIGINT, p_retire_at BIGINT,
        p_reports JSONB, p_withdrawals JSONB, p_settlements JSONB) RETURNS TEXT
    LANGUAGE plpgsql AS $fn$
    DECLARE
      answer TEXT;
      s RECORD;
    BEGIN
      BEGIN
        answer := lunaveo_apply(p_id, p_chips, p_state, p_version, p_udid, p_wechat, p_paid, p_ledger,
                                p_tokens, m_key, m_player, m_body, m_seed, m_at, p_retire_at, p_reports);
        IF answer <> 'ok' THEN
          RETURN answer;
        END IF;
        INSERT INTO withdrawals(trade_no, player_id, cash_id, chips, money, payee, status, created_at, settled_at)
          SELECT w.trade_no, w.player_id, w.cash_id, w.chips, w.money, w.payee, w.status, w.created_at, w.settled_at
          FROM jsonb_to_recordset(p_withdrawals) AS w(trade_no TEXT, player_id BIGINT, cash_id INTEGER,
            chips BIGINT, money DOUBLE PRECISION, payee TEXT, status INTEGER, created_at BIGINT, settled_at BIGINT);
        FOR s IN SELECT * FROM jsonb_to_recordset(p_settlements) AS x(trade_no TEXT, status INTEGER, at BIGINT) LOOP
          UPDATE withdrawals SET status = s.status, settled_at = s.at WHERE trade_no = s.trade_no AND status = 1;
          IF NOT FOUND THEN
            RAISE EXCEPTION 'withdrawal % is not pending', s.trade_no;
          END IF;
        END LOOP;
        RETURN 'ok';
      EXCEPTION WHEN raise_exception OR integrity_constraint_violation THEN
        -- Leaving the block undoes all it did, the wrapped change included.
        RETURN 'conflict: ' || SQLERRM;
      END;
    END
    $fn$;
    )sql",
};

// Taken while the schema is migrated; any fixed number, the same in every node.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7461932211)";

// Eighteen arguments select the overload made by step 5, which wraps the older ones. The casts fix
// each type, since the overloads are told apart by their argument lists and the values arrive as
// text. The order must match what ApplyParams builds.
constexpr const char* kApply =
    "SELECT lunaveo_apply($1::bigint, $2::bigint, $3::text, $4::bigint, $5::text, $6::text, $7::bigint,"
    " $8::jsonb, $9::jsonb, $10::text, $11::bigint, $12::text, $13::text, $14::bigint, $15::bigint,"
    " $16::jsonb, $17::jsonb, $18::jsonb)";

// A parameter as libpq takes it: text, or SQL NULL.
struct Param {
  // Numbers travel as decimal text, and the casts or columns in the SQL turn them back into
  // numbers.
  Param(std::int64_t v) : text(std::to_string(v)) {}  // NOLINT: parameters convert implicitly
  Param(int v) : text(std::to_string(v)) {}           // NOLINT
  // to_chars writes the shortest text that reads back as the same double, whatever the locale.
  // That takes at most 24 characters, so the buffer of 32 is large enough.
  Param(double v) {                                   // NOLINT
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    text.assign(buffer, ec == std::errc() ? end : buffer);
  }
  Param(std::string v) : text(std::move(v)) {}              // NOLINT
  Param(const char* v) : text(v) {}                         // NOLINT
  // Only this constructor gives SQL NULL. An empty string stays an empty text, a different value
  // to the database, which is why some statements wrap it in NULLIF.
  Param(std::nullopt_t) : null(true) {}                     // NOLINT
  std::string text;
  bool null = false;
};

// A null text matches nothing. Searching backwards from position 0 tests the start alone and does
// not scan the rest.
bool Starts(const char* text, const char* prefix) {
  return text && std::string_view(text).rfind(prefix, 0) == 0;
}

}  // namespace

// One libpq connection with its prepared statements (named after the SQL's address, so each
// statement text is prepared once per connection).
class PostgresStore::Connection {
 public:
  using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

  // libpq hands back an object even when connecting failed, and that object must be finished too.
  // The destructor does not run for a constructor that throws, so it happens here, after the
  // message has been copied out of it.
  explicit Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
      if (conn_) PQfinish(conn_);
      conn_ = nullptr;
      throw StoreUnavailable("database unreachable: " + why);
    }
    // Without a processor of its own, libpq prints server notices to stderr.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  ~Connection() {
    if (conn_) PQfinish(conn_);
  }
  // A copy would finish the same PGconn twice.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // True only when the link is up and no transaction is open or failed on it. OnConnection and
  // CommitBatch use this to decide whether the connection may serve further work.
  bool usable() const { return PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_IDLE; }

  // Runs SQL without parameters (schema steps, transaction control).
  void Exec(const char* sql) {
    // PQexec accepts several statements in one string, which the schema steps depend on; a
    // prepared statement holds just one.
    Result r(PQexec(conn_, sql), &PQclear);
    Check(r.get(), sql);
  }

  // Prepares the statement on first use, then executes it with text parameters and text results.
  // The result owns its memory, so its values can be read until it is destroyed, even after the
  // connection has gone back to the pool.
  Result Run(const char* sql, const std::vector<Param>& params) {
    const std::string& name = Prepare(sql, static_cast<int>(params.size()));
    std::vector<const char*> values;
    values.reserve(params.size());
    // These pointers borrow from params, which must stay unchanged until the execution returns. A
    // null pointer is how libpq takes SQL NULL.
    for (const auto& p : params) values.push_back(p.null ? nullptr : p.text.c_str());
    Result r(PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                            nullptr, 0),
             &PQclear);
    Check(r.get(), sql);
    return r;
  }

  // Sends BEGIN, each call and COMMIT in one round trip; answers each call's single text.
  std::vector<std::string> RunBatch(const char* sql, const std::vector<std::vector<Param>>& calls) {
    // Preparation waits for its answer, which is not possible in pipeline mode, so it comes first.
    // The first call's parameter count stands for all, so each call must have the same number.
    const std::string& name = Prepare(sql, calls.empty() ? 0 : static_cast<int>(calls.front().size()));
    if (!PQenterPipelineMode(conn_)) Fail(nullptr, "pipeline");
    struct Leave {
      PGconn* c;
      // Leaves pipeline mode on every way out, exceptions included. Leaving fails while results
      // are still unread, but CommitBatch drops the connection after any exception.
      ~Leave() {
        if (PQpipelineStatus(c) != PQ_PIPELINE_OFF) PQexitPipelineMode(c);
      }
    } leave{conn_};
    auto send = [&](const char* text) {
      // Plain PQexec is not allowed in pipeline mode, so BEGIN and COMMIT go out as queries with
      // zero parameters.
      if (!PQsendQueryParams(conn_, text, 0, nullptr, nullptr, nullptr, nullptr, 0)) Fail(nullptr, text);
    };
    send("BEGIN");
    std::vector<const char*> values;
    for (const auto& params : calls) {
      // The array can be reused for the next call because libpq copies the values into its own
      // buffer when sending.
      values.clear();
      for (const auto& p : params) values.push_back(p.null ? nullptr : p.text.c_str());
      if (!PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                               nullptr, 0)) {
        Fail(nullptr, sql);
      }
    }
    send("COMMIT");
    // The sync flushes what was queued and marks where the server resumes after an error: once a
    // command fails, it skips everything up to this point.
    if (!PQpipelineSync(conn_)) Fail(nullptr, "sync");

    std::vector<std::string> answers;
    answers.reserve(calls.size());
    std::string fault;
    std::string faultState;
    // BEGIN and COMMIT add two results. Three calls give five: index 0 is BEGIN, 1 to 3 are the
    // calls, and 4 is COMMIT.
    const std::size_t expected = calls.size() + 2;
    for (std::size_t i = 0; i < expected; ++i) {
      Result r(PQgetResult(conn_), &PQclear);
      if (!r) Fail(nullptr, "batch");
      auto status = PQresultStatus(r.get());
      if (status == PGRES_TUPLES_OK && i > 0 && i + 1 < expected) {
        // Anything but a single row becomes an empty answer, which Outcome reports as a conflict.
        answers.emplace_back(PQntuples(r.get()) == 1 ? PQgetvalue(r.get(), 0, 0) : "");
      } else if (status == PGRES_COMMAND_OK && (i == 0 || i + 1 == expected)) {
        // A COMMIT of a failed transaction answers ROLLBACK.
        if (i > 0 && std::string_view(PQcmdStatus(r.get())) != "COMMIT" && fault.empty()) fault = "rolled back";
      } else if (fault.empty()) {
        // Only the first fault is kept, since it names the cause. If the second of three calls
        // fails, the third call and COMMIT come back merely as aborted and must not replace its
        // message and state.
        fault = status == PGRES_PIPELINE_ABORTED ? "aborted" : PQresultErrorMessage(r.get());
        if (const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)) faultState = state;
      }
      // Each command's results end with a null.
      while (PGresult* extra = PQgetResult(conn_)) PQclear(extra);
      // On a lost link the remaining results will not come, so the batch ends here as unavailable.
      if (PQstatus(conn_) != CONNECTION_OK) Fail(nullptr, "batch");
    }
    // The sync has a result of its own, without a null after it. It must be read before pipeline
    // mode can be left.
    Result sync(PQgetResult(conn_), &PQclear);
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC) Fail(nullptr, "batch sync");
    // Thrown only now, with every result read, so that Leave can end pipeline mode properly.
    if (!fault.empty()) Throw(faultState, "batch: " + fault);
    // The server answers in the order of sending, so answers[i] belongs to calls[i]; CommitBatch
    // relies on that.
    return answers;
  }

 private:
  // The key is the pointer, not the text, so callers must pass SQL that stays at its address
  // unchanged, as string literals do. A buffer reused for other SQL would run the statement
  // prepared earlier. Names count up from s0, and one is recorded only after the server has
  // accepted the statement.
  const std::string& Prepare(const char* sql, int params) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) return it->second;
    std::string name = "s" + std::to_string(prepared_.size());
    Result r(PQprepare(conn_, name.c_str(), sql, params, nullptr), &PQclear);
    Check(r.get(), sql);
    // References to elements of an unordered_map survive later insertions, so the name can be
    // returned by reference.
    return prepared_.emplace(sql, std::move(name)).first->second;
  }

  // A missing result, as when libpq runs out of memory or cannot send, counts as a fatal error.
  void Check(const PGresult* r, const char* what) {
    auto status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    Fail(r, what);
  }

  // Without a result there is no SQLSTATE. The empty state then makes Throw report the store as
  // unavailable, so a failure on the client's side counts as a passing one.
  [[noreturn]] void Fail(const PGresult* r, const char* what) {
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
    Throw(state ? state : "", std::string(what) + ": " + message);
  }

  // Connection faults, a database shutting down or starting, and lost races are worth a
  // retry; a constraint is a misfit of the change; anything else is a fault of ours.
  [[noreturn]] void Throw(const std::string& state, const std::string& message) {
    // The link is tested first, so a lost connection is retryable whatever state came with it.
    // Class 53 is a lack of resources, such as too many connections; 40001 is a serialization
    // failure and 40P01 a deadlock.
    if (PQstatus(conn_) != CONNECTION_OK || state.empty() || Starts(state.c_str(), "08") ||
        Starts(state.c_str(), "57P") || Starts(state.c_str(), "53") || state == "40001" || state == "40P01") {
      throw StoreUnavailable("database: " + message);
    }
    // Class 23 holds the integrity violations: unique, foreign key, not null and check.
    if (Starts(state.c_str(), "23")) throw StoreConflict("database: " + message);
    throw std::runtime_error("database: " + message);
  }

  PGconn* conn_ = nullptr;
  // Belongs to this connection alone, as prepared statements live in a single database session. A
  // new connection starts empty and prepares again.
  std::unordered_map<const char*, std::string> prepared_;
};

namespace {

using Result = PostgresStore::Connection::Result;

// libpq gives an empty string for SQL NULL, so a NULL reads as 0, as does text that is not a
// number.
std::int64_t Int(const Result& r, int row, int col) {
  const char* v = PQgetvalue(r.get(), row, col);
  std::int64_t out = 0;
  std::from_chars(v, v + std::strlen(v), out);
  return out;
}

// Takes the length from libpq instead of looking for the terminator.
std::string Text(const Result& r, int row, int col) {
  return std::string(PQgetvalue(r.get(), row, col), static_cast<std::size_t>(PQgetlength(r.get(), row, col)));
}

// Parses without regard to the locale, so a decimal point is read correctly even where the process
// uses a comma.
double Real(const Result& r, int row, int col) {
  const char* v = PQgetvalue(r.get(), row, col);
  double out = 0;
  std::from_chars(v, v + std::strlen(v), out);
  return out;
}

int Rows(const Result& r) { return PQntuples(r.get()); }

// Builds the arguments of kApply in their exact order: seven for the player, the ledger and
// tokens, five for the memo, the retirement time, then reports, withdrawals and settlements, 18 in
// all. The JSON keys must equal the column names in the database function's record lists, as a key
// without a match reads as NULL there.
std::vector<Param> ApplyParams(const Change& change) {
  nlohmann::json ledger = nlohmann::json::array();
  std::int64_t paid = 0;
  for (const auto& e : change.ledger) {
    ledger.push_back({{"player_id", e.playerId}, {"amount", e.amount}, {"reason", e.reason},
                      {"request_key", e.requestKey}, {"at", e.at}});
    // Only rows of the changed player count towards paid. The database accepts the update only if
    // the stored balance equals the new chips minus paid: with 500 stored and a ledger row of 300,
    // the new balance must be 800.
    if (change.player && e.playerId == change.player->id) paid += e.amount;
  }
  nlohmann::json tokens = nlohmann::json::array();
  for (const auto& t : change.tokens) {
    tokens.push_back({{"hash", t.hash}, {"player_id", t.playerId}, {"expires_at", t.expiresAt}});
  }
  nlohmann::json reports = nlohmann::json::array();
  for (const auto& r : change.reports) {
    reports.push_back({{"kind", r.kind}, {"user_id", r.userId}, {"af_id", r.afId}, {"revenue", r.revenue},
                       {"payload", r.payload}, {"at", r.at}, {"replay_key", r.replayKey}});
  }
  nlohmann::json withdrawals = nlohmann::json::array();
  for (const auto& w : change.withdrawals) {
    withdrawals.push_back({{"trade_no", w.tradeNo}, {"player_id", w.playerId}, {"cash_id", w.cashId},
                           {"chips", w.chips}, {"money", w.money}, {"payee", w.payee}, {"status", w.status},
                           {"created_at", w.createdAt}, {"settled_at", w.settledAt}});
  }
  nlohmann::json settlements = nlohmann::json::array();
  for (const auto& w : change.settlements) {
    settlements.push_back({{"trade_no", w.tradeNo}, {"status", w.status}, {"at", w.at}});
  }
  std::vector<Param> params;
  params.reserve(18);
  if (const auto& p = change.player) {
    params.insert(params.end(), {p->id, p->chips, p->state, p->version, p->udid, p->wechatId, paid});
  } else {
    // With a NULL id the function skips the row lock and the player update, and still writes the
    // other rows.
    for (int i = 0; i < 7; ++i) params.emplace_back(std::nullopt);
  }
  // An empty list is sent as [], which yields no rows.
  params.emplace_back(ledger.dump());
  params.emplace_back(tokens.dump());
  if (const auto& m = change.reply) {
    params.insert(params.end(), {m->key, m->playerId, m->body, m->tokenSeed, m->at});
  } else {
    // A NULL key switches off both the check for an earlier answer and the storing of a new one.
    for (int i = 0; i < 5; ++i) params.emplace_back(std::nullopt);
  }
  // 0 retires nothing. Any other time shortens the tokens that would outlive it, for the players
  // who get a new token in this change.
  params.emplace_back(change.retireOtherTokensAt);
  params.emplace_back(reports.dump());
  params.emplace_back(withdrawals.dump());
  params.emplace_back(settlements.dump());
  return params;
}

// Turns the function's text answer into what the caller's callback receives: null for success,
// DuplicateReply for a request already applied, StoreConflict for the rest. The exceptions are
// made, not thrown, so one refused change does not disturb the others in its batch.
std::exception_ptr Outcome(const std::string& answer, const Change& change) {
  if (answer == "ok") return nullptr;
  if (answer == "duplicate" && change.reply) {
    return std::make_exception_ptr(DuplicateReply("request " + change.reply->key + " was applied before"));
  }
  return std::make_exception_ptr(StoreConflict(answer.empty() ? "conflict" : answer));
}

// Gives the player id that picks the writer and sorts the batch. A change with neither player nor
// memo goes under 0, so all such changes share one writer.
std::int64_t RouteOf(const Change& change) {
  if (change.player) return change.player->id;
  if (change.reply) return change.reply->playerId;
  return 0;
}

}  // namespace

PostgresStore::PostgresStore(std::string conninfo, PostgresOptions options)
    : conninfo_(std::move(conninfo)), options_(options) {
  // Both need at least 1: ApplyAsync takes a remainder by the number of writers, and a batch limit
  // of 0 would keep WriterLoop turning without ever taking a job.
  options_.writers = std::max(1, options_.writers);
  options_.maxBatch = std::max(1, options_.maxBatch);
  // Runs before any writer starts, so no change meets an older schema, and a failure here leaves
  // no thread to join.
  Migrate();
  for (int i = 0; i < options_.writers; ++i) {
    auto writer = std::make_unique<Writer>();
    // The thread keeps this pointer. It stays valid when the unique_ptr moves into the vector or
    // the vector grows, because the Writer itself does not move.
    Writer* w = writer.get();
    writer->thread = std::thread([this, w] { WriterLoop(*w); });
    writers_.push_back(std::move(writer));
  }
}

PostgresStore::~PostgresStore() { Close(); }

// Tells every writer to stop before joining any, so they empty their queues side by side. Changes
// already queued are still committed and their callbacks run. A second call, as from the
// destructor after an explicit Close, finds nothing left to join.
void PostgresStore::Close() {
  for (auto& w : writers_) {
    {
      std::lock_guard lock(w->mutex);
      // Set under the mutex so that a writer about to wait cannot miss it, and so that ApplyAsync
      // cannot queue a job after its writer has left.
      w->stopping = true;
    }
    w->wake.notify_all();
  }
  for (auto& w : writers_) {
    if (w->thread.joinable()) w->thread.join();
  }
}

// The version is the number of steps, so appending a step raises it with no constant to update.
int PostgresStore::latestSchemaVersion() { return static_cast<int>(std::size(kMigrations)); }

// Brings the schema up to date on a connection of its own. All pending steps and the new version
// number commit together, so a failing step leaves the database at the version it had.
void PostgresStore::Migrate() {
  // A fault leaves the transaction open; closing the connection rolls it back.
  Connection c(conninfo_);
  c.Exec("BEGIN");
  // Taken before the version is read: a second node waits here until the first commits, then reads
  // the new version and has no steps to run. The lock ends with the transaction.
  c.Run(kMigrationLock, {});
  c.Exec("CREATE TABLE IF NOT EXISTS lunaveo_schema (version INTEGER NOT NULL)");
  auto r = c.Run("SELECT version FROM lunaveo_schema", {});
  // A database without a version row counts as 0, and the row is inserted so that the UPDATE below
  // has something to change.
  int version = Rows(r) ? static_cast<int>(Int(r, 0, 0)) : 0;
  if (!Rows(r)) c.Exec("INSERT INTO lunaveo_schema VALUES (0)");
  // A database already migrated by a newer server stops this one from starting.
  if (version > latestSchemaVersion()) {
    throw std::runtime_error("database schema " + std::to_string(version) + " is newer than this server (" +
                             std::to_string(latestSchemaVersion()) + ")");
  }
  // The stored version is also the index of the next step. At version 2 of 5, the loop runs
  // indexes 2, 3 and 4, which are steps 3 to 5.
  for (int v = version; v < latestSchemaVersion(); ++v) c.Exec(kMigrations[v]);
  c.Run("UPDATE lunaveo_schema SET version = $1", {latestSchemaVersion()});
  c.Exec("COMMIT");
}

// Lends f a pooled connection, or a new one when none is idle. The connection is out of the pool
// while f runs, so no two threads share it, and the mutex is not held during database work. With
// repeatable set, f may run twice and must give the same effect when it does.
template <class F>
auto PostgresStore::OnConnection(F&& f, bool repeatable) {
  for (int attempt = 0;; ++attempt) {
    std::unique_ptr<Connection> c;
    {
      std::lock_guard lock(idleMutex_);
      if (!idle_.empty()) {
        c = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    // Noted before a connection is opened, because the handler below must know whether this one
    // came from the pool.
    const bool fresh = !c;
    if (fresh) c = std::make_unique<Connection>(conninfo_);
    try {
      auto out = f(*c);
      // A connection that is broken or still inside a transaction is not returned; it closes when
      // c goes out of scope.
      if (c->usable()) {
        std::lock_guard lock(idleMutex_);
        idle_.push_back(std::move(c));
      }
      return out;
    } catch (const StoreUnavailable&) {
      // One retry, and only after a pooled connection failed. A failure on a new connection means
      // the database itself is unavailable, so it goes straight to the caller.
      if (fresh || attempt > 0 || !repeatable) throw;
      // An idle connection the database closed meanwhile: every idle one is likely gone too.
      std::lock_guard lock(idleMutex_);
      idle_.clear();
    } catch (...) {
      // An ordinary SQL error outside a transaction leaves the connection idle and fit for reuse,
      // so only the exception travels on.
      if (c->usable()) {
        std::lock_guard lock(idleMutex_);
        idle_.push_back(std::move(c));
      }
      throw;
    }
  }
}

int PostgresStore::schemaVersion() {
  return OnConnection([](Connection& c) {
    auto r = c.Run("SELECT version FROM lunaveo_schema", {});
    return Rows(r) ? static_cast<int>(Int(r, 0, 0)) : 0;
  });
}

// Answers true to the one caller that may run the named work now. With last_run 1000 and every
// 600, a call at 1500 tests 1000 <= 900 and gets no row; a call at 1600 tests 1000 <= 1000, stores
// 1600 and wins. A name not seen before is inserted and wins at once.
bool PostgresStore::ClaimTurn(const std::string& name, std::int64_t now, std::int64_t every) {
  return OnConnection([&](Connection& c) {
    // The row lock of the upsert decides between nodes arriving together.
    auto r = c.Run(
        "INSERT INTO turns(name, last_run) VALUES ($1, $2) ON CONFLICT (name) DO UPDATE "
        "SET last_run = EXCLUDED.last_run WHERE turns.last_run <= EXCLUDED.last_run - $3 RETURNING 1",
        {name, now, every});
    return Rows(r) == 1;
  });
}

// Returns the id of the player with this device or WeChat id, creating one only if neither exists.
// An existing player is left untouched and the given state is ignored. A new one starts with 0
// chips and version 1 whatever the row says, so its balance agrees with its empty ledger and its
// first change must carry version 2.
std::int64_t PostgresStore::CreatePlayer(const PlayerRow& row) {
  return OnConnection([&](Connection& c) -> std::int64_t {
    auto lookup = [&]() -> std::int64_t {
      // The device is looked up first, so it decides when the two ids belong to different players.
      if (!row.udid.empty()) {
        // The extra test against the empty string repeats the condition of the partial unique
        // index, which lets the planner use that index for a bound value.
        auto r = c.Run("SELECT id FROM players WHERE udid = $1 AND udid <> ''", {row.udid});
        if (Rows(r)) return Int(r, 0, 0);
      }
      if (!row.wechatId.empty()) {
        auto r = c.Run("SELECT id FROM players WHERE wechat_id = $1 AND wechat_id <> ''", {row.wechatId});
        if (Rows(r)) return Int(r, 0, 0);
      }
      return 0;
    };
    if (auto id = lookup()) return id;
    // DO NOTHING without a named target covers both unique indexes, so a clash on either id gives
    // no row instead of an error. NULLIF keeps players without an id out of those indexes, so any
    // number of them can exist.
    auto r = c.Run(
        "INSERT INTO players(udid, wechat_id, chips, state, version, created_at) "
        "VALUES (NULLIF($1, ''), NULLIF($2, ''), 0, $3, 1, $4) ON CONFLICT DO NOTHING RETURNING id",
        {row.udid, row.wechatId, row.state, row.createdAt});
    if (Rows(r)) return Int(r, 0, 0);
    // Another node created it since the lookup; this statement sees it now.
    if (auto id = lookup()) return id;
    throw StoreConflict("player for device " + row.udid + " could not be created");
  });
}

std::optional<PlayerRow> PostgresStore::LoadPlayer(std::int64_t id) {
  return OnConnection([&](Connection& c) -> std::optional<PlayerRow> {
    // COALESCE undoes the NULLIF used when storing: a missing id comes back as an empty string.
    auto r = c.Run(
        "SELECT id, COALESCE(udid, ''), COALESCE(wechat_id, ''), chips, state, version, created_at "
        "FROM players WHERE id = $1",
        {id});
    if (!Rows(r)) return std::nullopt;
    PlayerRow row;
    row.id = Int(r, 0, 0);
    row.udid = Text(r, 0, 1);
    row.wechatId = Text(r, 0, 2);
    row.chips = Int(r, 0, 3);
    row.state = Text(r, 0, 4);
    row.version = Int(r, 0, 5);
    row.createdAt = Int(r, 0, 6);
    return row;
  });
}

std::optional<std::int64_t> PostgresStore::FindPlayerByDevice(const std::string& udid) {
  // A missing device id is stored as NULL, so an empty one can match no player and needs no query.
  if (udid.empty()) return std::nullopt;
  return OnConnection([&](Connection& c) -> std::optional<std::int64_t> {
    auto r = c.Run("SELECT id FROM players WHERE udid = $1 AND udid <> ''", {udid});
    if (!Rows(r)) return std::nullopt;
    return Int(r, 0, 0);
  });
}

std::optional<std::int64_t> PostgresStore::FindPlayerByWechat(const std::string& wechatId) {
  if (wechatId.empty()) return std::nullopt;
  return OnConnection([&](Connection& c) -> std::optional<std::int64_t> {
    auto r = c.Run("SELECT id FROM players WHERE wechat_id = $1 AND wechat_id <> ''", {wechatId});
    if (!Rows(r)) return std::nullopt;
    return Int(r, 0, 0);
  });
}

// Returns the row whether or not it has expired; expires_at is handed over for the caller to
// compare.
std::optional<TokenRow> PostgresStore::FindToken(const std::string& hash) {
  return OnConnection([&](Connection& c) -> std::optional<TokenRow> {
    auto r = c.Run("SELECT hash, player_id, expires_at FROM tokens WHERE hash = $1", {hash});
    if (!Rows(r)) return std::nullopt;
    return TokenRow{Text(r, 0, 0), Int(r, 0, 1), Int(r, 0, 2)};
  });
}

std::optional<ReplyMemo> PostgresStore::FindReply(const std::string& key) {
  return OnConnection([&](Connection& c) -> std::optional<ReplyMemo> {
    auto r = c.Run("SELECT key, player_id, body, token_seed, at FROM replies WHERE key = $1", {key});
    if (!Rows(r)) return std::nullopt;
    // The values fill the struct by position, so the SELECT list must keep the order of
    // ReplyMemo's fields.
    return ReplyMemo{Text(r, 0, 0), Int(r, 0, 1), Text(r, 0, 2), Text(r, 0, 3), Int(r, 0, 4)};
  });
}

// The blocking form of ApplyAsync: it waits for the commit and rethrows the fault, if any. The
// callback may refer to the local promise because this method does not return before the callback
// has set it. Calling it from a callback that runs on a writer thread can wait forever, as the
// change may be queued to that same writer.
void PostgresStore::Apply(const Change& change) {
  std::promise<void> finished;
  auto future = finished.get_future();
  ApplyAsync(change, [&finished](std::exception_ptr fault) {
    if (fault) finished.set_exception(fault);
    else finished.set_value();
  });
  future.get();
}

// Queues the change for its player's writer and returns without waiting. The callback runs on the
// writer's thread once the batch is decided, or on the caller's own thread when the change is
// refused here.
void PostgresStore::ApplyAsync(Change change, Applied done) {
  // Without the player's row there is no balance to check the ledger against.
  if (!change.player && !change.ledger.empty()) {
    return done(std::make_exception_ptr(StoreConflict("ledger rows without their player")));
  }
  // The same player always maps to the same writer, which keeps that player's changes in order:
  // with 4 writers, player 7 goes to index 3. The unsigned type keeps the remainder from being
  // negative.
  const auto route = static_cast<std::uint64_t>(RouteOf(change));
  Writer& w = *writers_[route % writers_.size()];
  {
    std::lock_guard lock(w.mutex);
    if (!w.stopping) {
      w.queue.push_back({std::move(change), std::move(done)});
      w.wake.notify_one();
      return;
    }
  }
  // Called after the lock is released, so the callback may use the store again without blocking on
  // this mutex.
  done(std::make_exception_ptr(std::runtime_error("store closed")));
}

// One thread per writer, with a connection that only it uses. Changes that arrive during a commit
// collect in the queue and go out together in the next batch, so batches grow with the load, up to
// maxBatch.
void PostgresStore::WriterLoop(Writer& w) {
  std::vector<Job> batch;
  for (;;) {
    batch.clear();
    {
      std::unique_lock lock(w.mutex);
      w.wake.wait(lock, [&] { return w.stopping || !w.queue.empty(); });
      if (w.queue.empty()) return;  // stopping, and every queued change is done
      while (!w.queue.empty() && batch.size() < static_cast<std::size_t>(options_.maxBatch)) {
        batch.push_back(std::move(w.queue.front()));
        w.queue.pop_front();
      }
    }
    // The mutex is free by now, so callers can go on queuing while the database works.
    CommitBatch(w, batch);
  }
}

// Stores a batch in one transaction and tells each change its own result. A misfit comes back as
// text from the database function, so it affects one change; an error raised by a statement rolls
// back the batch, and every change in it gets that error.
void PostgresStore::CommitBatch(Writer& w, std::vector<Job>& batch) {
  // Row locks are taken in player order, so two nodes' batches never wait on each other in a
  // circle; a player's own changes keep the order they came in.
  std::stable_sort(batch.begin(), batch.end(),
                   [](const Job& a, const Job& b) { return RouteOf(a.change) < RouteOf(b.change); });
  std::vector<std::vector<Param>> calls;
  calls.reserve(batch.size());
  // Built once, outside the loop, so a second attempt sends exactly the same values.
  for (const auto& job : batch) calls.push_back(ApplyParams(job.change));
  std::vector<std::exception_ptr> outcomes(batch.size());
  for (int attempt = 0;; ++attempt) {
    // A missing or unusable connection is replaced first, and a failure on the replacement is not
    // tried again.
    const bool fresh = !w.connection || !w.connection->usable();
    try {
      if (fresh) {
        w.connection.reset();
        w.connection = std::make_unique<Connection>(conninfo_);
      }
      auto answers = w.connection->RunBatch(kApply, calls);
      // RunBatch returns only after a successful COMMIT, so an ok here means the change is stored.
      for (std::size_t i = 0; i < batch.size(); ++i) outcomes[i] = Outcome(answers[i], batch[i].change);
      break;
    } catch (const StoreUnavailable&) {
      w.connection.reset();
      // A connection the database dropped while idle (a restart) fails its first batch. Sending
      // the batch again is safe even if it was stored: each change then finds its memo.
      if (!fresh && attempt == 0) continue;
      std::fill(outcomes.begin(), outcomes.end(), std::current_exception());
      break;
    } catch (...) {
      // After an unexpected error the state of the connection is unknown, so the next batch opens
      // another.
      w.connection.reset();
      std::fill(outcomes.begin(), outcomes.end(), std::current_exception());
      break;
    }
  }
  for (std::size_t i = 0; i < batch.size(); ++i) {
    try {
      // Callbacks run here, after the outcome is settled, one after another. A slow one delays
      // this writer's next batch.
      batch[i].done(outcomes[i]);
    } catch (...) {
      // A listener's own fault must not stop the writer (or the listeners after it).
    }
  }
}

namespace {

// A macro, so that the compiler joins it with each WHERE clause into one literal, giving Prepare a
// fixed address per query. WithdrawalRows reads these columns by position, so both must change
// together.
#define PG_WITHDRAWAL_COLUMNS \
  "SELECT trade_no, player_id, cash_id, chips, money, payee, status, created_at, settled_at FROM withdrawals "

std::vector<WithdrawalRow> WithdrawalRows(const Result& r) {
  std::vector<WithdrawalRow> out;
  for (int i = 0; i < Rows(r); ++i) {
    out.push_back({Text(r, i, 0), Int(r, i, 1), static_cast<std::int32_t>(Int(r, i, 2)), Int(r, i, 3), Real(r, i, 4),
                   Text(r, i, 5), static_cast<std::int32_t>(Int(r, i, 6)), Int(r, i, 7), Int(r, i, 8)});
  }
  return out;
}

}  // namespace

std::vector<WithdrawalRow> PostgresStore::Withdrawals(std::int64_t playerId, int limit) {
  return OnConnection([&](Connection& c) {
    // The trade number breaks ties between withdrawals made at the same time, so the order, and
    // what the limit cuts off, stays the same from call to call.
    return WithdrawalRows(c.Run(PG_WITHDRAWAL_COLUMNS "WHERE player_id = $1 ORDER BY created_at DESC, trade_no DESC LIMIT $2",
                                {playerId, static_cast<std::int64_t>(limit)}));
  });
}

std::optional<WithdrawalRow> PostgresStore::FindWithdrawal(const std::string& tradeNo) {
  return OnConnection([&](Connection& c) -> std::optional<WithdrawalRow> {
    auto rows = WithdrawalRows(c.Run(PG_WITHDRAWAL_COLUMNS "WHERE trade_no = $1", {tradeNo}));
    if (rows.empty()) return std::nullopt;
    return rows.front();
  });
}

std::vector<WithdrawalRow> PostgresStore::PendingWithdrawals() {
  return OnConnection([&](Connection& c) {
    // The literal status = 1 matches the partial index on pending rows, so settled withdrawals do
    // not slow this down. The oldest come first.
    return WithdrawalRows(c.Run(PG_WITHDRAWAL_COLUMNS "WHERE status = 1 ORDER BY created_at", {}));
  });
}

#undef PG_WITHDRAWAL_COLUMNS

std::int64_t PostgresStore::LedgerSum(std::int64_t playerId) {
  return OnConnection([&](Connection& c) {
    // A player without entries sums to 0 instead of NULL. SUM over bigint gives numeric, so the
    // cast brings it back to a whole 64-bit number for Int.
    auto r = c.Run("SELECT COALESCE(SUM(amount), 0)::bigint FROM ledger WHERE player_id = $1", {playerId});
    return Int(r, 0, 0);
  });
}

std::vector<LedgerEntry> PostgresStore::Ledger(std::int64_t playerId) {
  return OnConnection([&](Connection& c) {
    // Ids come from a sequence, so this order follows the insertion of one player's changes.
    auto r = c.Run("SELECT player_id, amount, reason, request_key, at FROM ledger WHERE player_id = $1 ORDER BY id",
                   {playerId});
    std::vector<LedgerEntry> out;
    for (int i = 0; i < Rows(r); ++i) out.push_back({Int(r, i, 0), Int(r, i, 1), Text(r, i, 2), Text(r, i, 3), Int(r, i, 4)});
    return out;
  });
}

// Returns the number of rows deleted. The statements passed here stop at 5000, so a result of 5000
// means more may be waiting and a smaller one that the slice was not full.
std::int64_t PostgresStore::PurgeSlice(const char* sql, std::int64_t cutoff) {
  // In slices, so one purge holds few rows at a time.
  return OnConnection([&](Connection& c) {
    auto r = c.Run(sql, {cutoff});
    return static_cast<std::int64_t>(std::strtoll(PQcmdTuples(r.get()), nullptr, 10));
  });
}

std::int64_t PostgresStore::PurgeReplies(std::int64_t olderThan) {
  return PurgeSlice("DELETE FROM replies WHERE key IN (SELECT key FROM replies WHERE at < $1 LIMIT 5000)", olderThan);
}

// The cutoff itself is included, unlike in the other two purges: at now = 100 a token expiring at
// 100 goes, while a reply stored at 100 stays when the cutoff is 100.
std::int64_t PostgresStore::PurgeTokens(std::int64_t now) {
  return PurgeSlice("DELETE FROM tokens WHERE hash IN (SELECT hash FROM tokens WHERE expires_at <= $1 LIMIT 5000)",
                    now);
}

std::int64_t PostgresStore::PurgeReports(std::int64_t olderThan) {
  return PurgeSlice("DELETE FROM reports WHERE id IN (SELECT id FROM reports WHERE at < $1 LIMIT 5000)", olderThan);
}

// Returns true when the row was stored and false when its replay key exists already. An empty
// replay key lies outside the unique index, so such reports are stored every time.
bool PostgresStore::AddReport(const ReportRow& row) {
  return OnConnection(
      [&](Connection& c) {
        // Ignored only on a clash of the replay key.
        auto r = c.Run(
            "INSERT INTO reports(kind, user_id, af_id, revenue, payload, at, replay_key) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (replay_key) WHERE replay_key <> '' DO NOTHING",
            {row.kind, row.userId, row.afId, row.revenue, row.payload, row.at, row.replayKey});
        // libpq gives the affected row count as text: 1 for an insert, 0 when the clash was
        // ignored.
        return std::string_view(PQcmdTuples(r.get())) == "1";
      },
      // Sent again after a lost answer, a stored report would be refused as its own copy.
      /*repeatable=*/false);
}

std::int64_t PostgresStore::CountReports(const std::string& kind) {
  return OnConnection([&](Connection& c) {
    auto r = c.Run("SELECT COUNT(*) FROM reports WHERE kind = $1", {kind});
    return Int(r, 0, 0);
  });
}

// Averages the newest ad_worth rows of one device since the given time, at most kRecentWorthRows
// of them. Revenues of 0.02 and 0.04 give 0.03, and no rows give 0. An empty id returns 0 at once,
// so that reports without a device are not averaged as if they came from one.
double PostgresStore::RecentWorth(const std::string& afId, std::int64_t since) {
  if (afId.empty()) return 0.0;
  return OnConnection([&](Connection& c) {
    auto r = c.Run(
        "SELECT COALESCE(AVG(revenue), 0) FROM (SELECT revenue FROM reports WHERE kind = 'ad_worth' AND "
        "af_id = $1 AND at >= $2 ORDER BY at DESC LIMIT $3) newest",
        {afId, since, kRecentWorthRows});
    return Real(r, 0, 0);
  });
}

// One statement, so the three counts come from the same moment. They are exact counts, so the cost
// grows with the tables.
Store::TableSizes PostgresStore::Sizes() {
  return OnConnection([&](Connection& c) {
    auto r = c.Run(
        "SELECT (SELECT COUNT(*) FROM replies), (SELECT COUNT(*) FROM tokens), (SELECT COUNT(*) FROM reports)", {});
    TableSizes sizes;
    sizes.replies = Int(r, 0, 0);
    sizes.tokens = Int(r, 0, 1);
    sizes.reports = Int(r, 0, 2);
    return sizes;
  });
}

// Connects and migrates before returning, so an unreachable database or a schema that is too new
// shows up here as an exception. The returned store already has its writers running.
std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo, PostgresOptions options) {
  return std::make_unique<PostgresStore>(conninfo, options);
}

}  // namespace server
