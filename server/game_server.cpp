// Request pipeline of the game server. Order of the checks: path and method, form and
// parameter set, authorization, signature, timestamp; then, under the player's lock, the
// answer memo, the verification point and the rule itself. Nothing is stored unless the rule
// accepted the call, and the state, ledger rows and answer memo are committed together.
#include "server/game_server.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <chrono>
#include <cmath>
#include <ctime>

#include "client/net/wire/json_interface.h"
#include "client/net/wire/request_signer.h"
#include "server/form_checks.h"
#include "server/game_endpoints.h"
#include "server/side_notes.h"

namespace server {

namespace {

constexpr const char* kTokenMarker = "@@authorization@@";
constexpr std::size_t kMaxParams = 40;
constexpr std::size_t kMaxKey = 64;
constexpr std::size_t kMaxValue = 2048;
constexpr std::size_t kMaxCutText = 16384;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

thread_local std::mt19937_64 tlsRng{std::random_device{}()};

}  // namespace

bool ParseInteger(const std::string& text, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (text.empty() || text.size() > 20) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= max;
}

std::string TimeText(std::int64_t at, std::int32_t offsetHours, const char* format) {
  std::time_t t = static_cast<std::time_t>(at + std::int64_t{offsetHours} * 3600);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, format, &tm);
  return text;
}

bool ParseWorth(const std::string& text, float& out) {
  if (text.empty() || text.size() > 32) return false;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  // A single video is worth far less than this; anything above is a forged revenue.
  if (value < 0 || value > 1000) return false;
  out = static_cast<float>(value);
  return true;
}

GameServer::GameServer(Store& store, std::shared_ptr<const RulesConfig> rules, ServerKeys keys,
                       std::string tokenSecret, std::unique_ptr<WechatAuth> wechat,
                       Metrics& metrics, Clock clock)
    : store_(store),
      rulesConfig_(std::move(rules)),
      rules_(rulesConfig_),
      records_(rules_),
      keys_(std::move(keys)),
      tokens_(std::move(tokenSecret)),
      wechat_(std::move(wechat)),
      metrics_(metrics),
      clock_(std::move(clock)),
      loginsByDevice_(rulesConfig_->loginsPerDevice.burst, rulesConfig_->loginsPerDevice.perHour),
      loginsByAddress_(rulesConfig_->loginsPerAddress.burst, rulesConfig_->loginsPerAddress.perHour),
      newPlayersByAddress_(rulesConfig_->newPlayersPerAddress.burst, rulesConfig_->newPlayersPerAddress.perHour) {}

GameServer::~GameServer() = default;

void GameServer::SeedDraws(std::uint64_t seed) { drawSeed_ = seed; }

std::mt19937_64* GameServer::DrawsFor(Call& call) {
  if (!drawSeed_) return &tlsRng;
  // Seeded from the path and the call's rank among the calls of that path, so one player's
  // run repeats whatever order its concurrent requests happen to arrive in. (The device id
  // stays out: a fresh device draws a new one.)
  const std::string key = call.endpoint->path;
  std::uint64_t rank = 0;
  {
    std::lock_guard lock(drawMutex_);
    rank = drawCounts_[key]++;
  }
  const std::uint64_t h = std::hash<std::string>{}(key);
  std::seed_seq seq{static_cast<std::uint32_t>(*drawSeed_), static_cast<std::uint32_t>(*drawSeed_ >> 32),
                    static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(h >> 32),
                    static_cast<std::uint32_t>(rank), static_cast<std::uint32_t>(rank >> 32)};
  call.seededRng.seed(seq);
  return &call.seededRng;
}

std::mutex& GameServer::PlayerLock(std::int64_t playerId) {
  return playerLocks_[static_cast<std::uint64_t>(playerId) % playerLocks_.size()];
}

std::mutex& GameServer::DeviceLock(const std::string& udid) {
  return deviceLocks_[std::hash<std::string>{}(udid) % deviceLocks_.size()];
}

std::string GameServer::Envelope(int code, const std::string& message, const Call* call) const {
  ServerBean<EmptyBean> bean;
  bean.code = code;
  bean.time = call ? call->now : clock_();
  bean.message = message;
  if (call && !call->events.empty()) bean.events = call->events;
  if (call && !call->notes.empty()) bean.notification = call->notes;
  if (code == codes::kOk && call && call->write) return call->write(bean);
  return JsonInterface::ToString(bean);
}

HttpResponse GameServer::Answer(int httpStatus, const std::string& body, const std::string& path,
                                int code, double started) {
  metrics_.Record(path, code, SteadySeconds() - started);
  HttpResponse response;
  response.status = httpStatus;
  response.body = body;
  return response;
}

int GameServer::CheckParameters(const Endpoint& endpoint, const wire::ParamMap& params,
                                std::string& why) const {
  if (params.size() > kMaxParams) {
    why = "too many parameters";
    return codes::kBadParameter;
  }
  const auto& allowed = endpoint.allowed;
  for (const auto& [key, value] : params) {
    if (key.size() > kMaxKey) {
      why = "parameter name too long";
      return codes::kBadParameter;
    }
    std::size_t limit = (key == "cut" || key == "fixed_cut") ? kMaxCutText : kMaxValue;
    if (value.size() > limit) {
      why = "parameter " + key + " too long";
      return codes::kBadParameter;
    }
    // Endpoints of a later release take their parameters as they come, still signed.
    if (!endpoint.action) continue;
    if (!allowed.count(key)) {
      why = "unexpected parameter " + key;
      return codes::kBadParameter;
    }
  }
  auto require = [&](const char* key) {
    if (params.find(key) == params.end()) {
      why = std::string("missing parameter ") + key;
      return false;
    }
    return true;
  };
  for (const char* key : {"bundle_id", "timestamp", "version", "udid", "signature"}) {
    if (!require(key)) return codes::kBadParameter;
  }
  if (!endpoint.action) return codes::kOk;
  for (const char* key : endpoint.own) {
    if (!require(key)) return codes::kBadParameter;
  }
  if (endpoint.ad) {
    bool none = true;
    for (const char* key : kAdParams) none = none && !params.count(key);
    if (!(endpoint.adOptional && none)) {
      for (const char* key : kAdParams) {
        if (!require(key)) return codes::kBadParameter;
      }
    }
  }
  std::int64_t number = 0;
  if (!ParseInteger(params.at("timestamp"), 0, 1LL << 40, number) ||
      !ParseInteger(params.at("version"), 0, 1LL << 31, number)) {
    why = "timestamp and version must be integers";
    return codes::kBadParameter;
  }
  return codes::kOk;
}

void GameServer::Handle(const HttpRequest& request, const std::string& path, HttpReply reply) {
  const double started = SteadySeconds();
  if (IsLandingPath(path)) {
    HttpResponse page = Landing(request, path);
    metrics_.Record("invite", page.status == 200 ? codes::kOk : codes::kUnknownPath, SteadySeconds() - started);
    return reply(std::move(page));
  }
  if (auto response = HandleNow(request, path, started, reply)) reply(std::move(*response));
}

std::optional<HttpResponse> GameServer::HandleNow(const HttpRequest& request, const std::string& path,
                                                  double started, HttpReply& reply) {
  const Endpoint* endpoint = FindEndpoint(path);
  if (!endpoint) {
    return Answer(404, Envelope(codes::kUnknownPath, "unknown path", nullptr), "other",
                  codes::kUnknownPath, started);
  }
  auto refuse = [&](int code, const std::string& why, Call* call = nullptr) -> std::optional<HttpResponse> {
    return Answer(200, Envelope(code, why, call), endpoint->path, code, started);
  };
  if (request.method != endpoint->method) {
    return Answer(405, Envelope(codes::kBadParameter, "wrong method", nullptr), endpoint->path,
                  codes::kBadParameter, started);
  }
  const std::string& payload = request.method == "GET" ? request.query : request.body;

  Call call;
  call.endpoint = endpoint;
  call.request = &request;
  call.params = wire::UrlCodec::DecodeForm(payload);
  // Before anything reads a name: a refusal may echo it.
  if (const char* fault = FormFault(payload, call.params)) return refuse(codes::kBadParameter, fault);
  call.now = clock_();
  call.rng = DrawsFor(call);
  std::string why;
  if (int code = CheckParameters(*endpoint, call.params, why); code != codes::kOk) {
    return refuse(code, why);
  }

  // Authorization: the token names the player; logins and the upgrade check sign without one.
  // The WeChat login may carry one: it shows the guest it holds, whom WeChat may then join.
  const std::string* header = request.Header("authorization");
  if (endpoint->access == Access::kToken ||
      (endpoint->access == Access::kOptionalToken && header && !header->empty())) {
    call.authorization = header ? *header : std::string();
    if (call.authorization.empty() || call.authorization.size() > 512) {
      return refuse(codes::kUnknownToken, "login required");
    }
    std::optional<TokenRow> token;
    try {
      token = FindToken(TokenIssuer::Hash(call.authorization));
    } catch (const StoreConflict& e) {
      // The database is away (a restart): the client tries again, as after a conflict.
      spdlog::warn("{}: {}", endpoint->path, e.what());
      return refuse(codes::kInternal, "busy, try again");
    }
    if (!token) return refuse(codes::kUnknownToken, "unknown login");
    if (token->expiresAt <= call.now) return refuse(codes::kExpiredToken, "login expired");
    call.playerId = token->playerId;
  }
  if (!wire::RequestSigner::VerifyServerSignature(call.authorization, call.params, keys_.authKey)) {
    return refuse(codes::kBadSignature, "bad signature");
  }
  std::int64_t timestamp = 0;
  ParseInteger(call.params.at("timestamp"), 0, 1LL << 40, timestamp);
  // Dated too far either side of the server clock is refused: such a request could be replayed
  // once its remembered answer was purged.
  if (std::llabs(call.now - timestamp) > rules_.rules().timestampWindowSeconds) {
    return refuse(codes::kStaleRequest, "timestamp outside the accepted window");
  }
  if (!endpoint->action) return refuse(codes::kNotYetAvailable, "not available yet");
  if (endpoint->login && !AdmitLogin(call)) {
    return refuse(codes::kInternal, "too many logins from this device or address, try again later");
  }
  // A request is known by what it means, not by how its body was written: its path, its
  // player and the pairs its signature covers, so another order, escape or stray "&" of one
  // signed request is the same request, and so is one signed with another of the player's
  // tokens. The first logins have no player yet; the device id is among their pairs.
  call.memoKey = Sha256Hex(request.method + " " + path + "\nplayer " + std::to_string(call.playerId) + "\n" +
                           wire::RequestSigner::SignedServerPairs(call.params));

  int code = codes::kOk;
  try {
    if (endpoint->access != Access::kToken) {
      code = (this->*(endpoint->action))(call);
    } else {
      std::lock_guard lock(PlayerLock(call.playerId));
      if (!LoadPlayer(call, call.playerId)) return refuse(codes::kUnknownToken, "unknown player");
      // A retry of such a call never straddles a level change (the level advances only after
      // its answer arrived), whereas the next level's call may repeat it to the byte within
      // the timestamp's second.
      if (endpoint->perLevel) call.memoKey = Sha256Hex(call.memoKey + "\nlevel " + std::to_string(call.state.game.level));
      if (endpoint->mutating) {
        // A copy of a request whose change is being stored gets that change's answer.
        Stripe& stripe = StripeOf(call.playerId);
        std::lock_guard stripeLock(stripe.mutex);
        if (auto it = stripe.storing.find(call.memoKey); it != stripe.storing.end()) {
          it->second.push_back({reply, started});
          return std::nullopt;
        }
      }
      rules_.Touch(call.state, call.now);
      // A login's own record carries the side records: it takes no snapshot of them.
      std::optional<SideRecords> before;
      if (!endpoint->login) before = TakeSideRecords(records_, rules_, call.state);
      if (call.CarriesAd()) code = Verify(call);
      if (code == codes::kOk) code = (this->*(endpoint->action))(call);
      if (code == codes::kOk && call.CarriesAd()) NoteVerified(call);
      if (code == codes::kOk && before) {
        NoteSideChanges(endpoint->path, *before, TakeSideRecords(records_, rules_, call.state), call.notes);
      }
      if (code == codes::kOk && endpoint->mutating) {
        CommitAsync(call, reply, started);
        return std::nullopt;
      } else if (code != codes::kOk && endpoint->mutating) {
        // A retry of an applied request may be refused by the state it left (a reward already
        // claimed): the memo is looked up only then, keeping it off the usual path.
        if (auto memo = store_.FindReply(call.memoKey)) {
          return Answer(200, ReplayBody(*memo), endpoint->path, codes::kOk, started);
        }
      }
    }
  } catch (const DuplicateReply& e) {
    // A copy of this request, handled by another node meanwhile, was stored first.
    if (call.playerId) Forget(call.playerId);
    try {
      if (auto memo = store_.FindReply(call.memoKey)) {
        return Answer(200, ReplayBody(*memo), endpoint->path, codes::kOk, started);
      }
    } catch (const std::exception& again) {
      spdlog::warn("{}: {}", endpoint->path, again.what());
    }
    return refuse(codes::kInternal, "busy, try again");
  } catch (const StoreConflict& e) {
    // What this process remembers of the player may be what failed to fit: read it afresh.
    if (call.playerId) Forget(call.playerId);
    spdlog::warn("{}: {}", endpoint->path, e.what());
    return refuse(codes::kInternal, "busy, try again");
  } catch (const std::exception& e) {
    spdlog::error("{}: {}", endpoint->path, e.what());
    return refuse(codes::kInternal, "internal error");
  }
  if (code != codes::kOk) return refuse(code, call.refusal, &call);
  std::string body = call.answer.empty() ? Envelope(codes::kOk, "", &call) : call.answer;
  if (!call.token.empty()) {
    // The memo holds a marker where the token stands; the caller gets the token itself.
    auto at = body.find(kTokenMarker);
    if (at != std::string::npos) body.replace(at, std::strlen(kTokenMarker), call.token);
  }
  return Answer(200, body, endpoint->path, codes::kOk, started);
}

std::string GameServer::ReplayBody(const ReplyMemo& memo) const {
  std::string body = memo.body;
  if (!memo.tokenSeed.empty()) {
    auto at = body.find(kTokenMarker);
    if (at != std::string::npos)
      body.replace(at, std::strlen(kTokenMarker), tokens_.Derive(memo.tokenSeed, memo.playerId));
  }
  return body;
}

GameServer::Stripe& GameServer::StripeOf(std::int64_t playerId) {
  return stripes_[static_cast<std::uint64_t>(playerId) % stripes_.size()];
}

void GameServer::Forget(std::int64_t playerId) {
  Stripe& stripe = StripeOf(playerId);
  std::lock_guard lock(stripe.mutex);
  stripe.players.erase(playerId);
}

GameServer::PreparedCommit GameServer::PrepareCommit(Call& call) {
  PreparedCommit prepared;
  Change& change = prepared.change;
  PlayerRow row = *call.row;
  row.state = SerializeState(call.state);
  row.version += 1;
  for (const auto& payment : call.outcome.payments) {
    if (payment.amount == 0) continue;
    change.ledger.push_back({row.id, payment.amount, payment.reason, call.memoKey, call.now});
    row.chips += payment.amount;
  }
  change.tokens = call.tokens;
  change.withdrawals = call.withdrawals;
  change.reports = call.reports;
  if (!call.tokens.empty()) change.retireOtherTokensAt = RetireAt(call.now);
  prepared.memoBody = Envelope(codes::kOk, "", &call);
  ReplyMemo memo;
  memo.key = call.memoKey;
  memo.playerId = row.id;
  memo.body = prepared.memoBody;
  memo.tokenSeed = call.tokenSeed;
  memo.at = call.now;
  change.reply = std::move(memo);
  call.row = row;
  change.player = std::move(row);
  return prepared;
}

namespace {

// Keeps a stripe's cache bounded: a cold player is read from the store again. A player whose
// change is still being stored stays, or the next request would read a state already left.
template <class Map>
void TrimCache(Map& players) {
  if (players.size() <= 4096) return;
  for (auto it = players.begin(); it != players.end();) {
    it = it->second.storing > 0 ? std::next(it) : players.erase(it);
  }
}

}  // namespace

void GameServer::RememberTokens(const std::vector<TokenRow>& tokens, std::int64_t now) {
  if (tokens.empty()) return;
  std::lock_guard lock(tokenMutex_);
  TrimTokenCache();
  for (const auto& t : tokens) {
    tokenCache_[t.hash] = t;
    newestToken_[t.playerId] = {t.hash, RetireAt(now)};
  }
}

std::int64_t GameServer::RetireAt(std::int64_t now) const {
  return now + rules_.rules().tokenGraceSeconds;
}

void GameServer::TrimTokenCache() {
  // Both maps go together: a cached older token never outlives what retires it.
  if (tokenCache_.size() > 200000 || newestToken_.size() > 200000) {
    tokenCache_.clear();
    newestToken_.clear();
    tokenReadAt_.clear();
  }
}

void GameServer::Commit(Call& call) {
  PreparedCommit prepared = PrepareCommit(call);
  store_.Apply(prepared.change);
  call.answer = std::move(prepared.memoBody);
  {
    Stripe& stripe = StripeOf(call.row->id);
    std::lock_guard lock(stripe.mutex);
    TrimCache(stripe.players);
    auto& cached = stripe.players[call.row->id];
    cached.row = *call.row;
    cached.state = call.state;
  }
  RememberTokens(call.tokens, call.now);
}

void GameServer::CommitAsync(Call& call, HttpReply reply, double started) {
  PreparedCommit prepared = PrepareCommit(call);
  const std::int64_t playerId = call.row->id;
  {
    Stripe& stripe = StripeOf(playerId);
    std::lock_guard lock(stripe.mutex);
    TrimCache(stripe.players);
    auto& cached = stripe.players[playerId];
    cached.row = *call.row;
    cached.state = call.state;
    cached.storing += 1;
    stripe.storing.try_emplace(call.memoKey);
  }
  std::string answer = std::move(prepared.memoBody);
  if (!call.token.empty()) {
    // The memo holds a marker where the token stands; the caller gets the token itself.
    auto at = answer.find(kTokenMarker);
    if (at != std::string::npos) answer.replace(at, std::strlen(kTokenMarker), call.token);
  }
  store_.ApplyAsync(std::move(prepared.change),
                    [this, playerId, memoKey = call.memoKey, answer = std::move(answer),
                     tokens = call.tokens, now = call.now, path = call.endpoint->path,
                     first = Waiter{std::move(reply), started},
                     withdrawals = call.withdrawals,
                     onStored = std::move(call.onStored)](std::exception_ptr fault) mutable {
                      if (!fault && onStored) onStored();
                      Committed(fault, playerId, memoKey, std::move(answer), tokens, now, path, std::move(first),
                                withdrawals);
                    });
}

void GameServer::Committed(std::exception_ptr fault, std::int64_t playerId, const std::string& memoKey,
                           std::string answer, const std::vector<TokenRow>& tokens, std::int64_t now,
                           const char* path, Waiter first, const std::vector<WithdrawalRow>& withdrawals) {
  std::vector<Waiter> waiters;
  {
    Stripe& stripe = StripeOf(playerId);
    std::lock_guard lock(stripe.mutex);
    if (auto it = stripe.storing.find(memoKey); it != stripe.storing.end()) {
      waiters = std::move(it->second);
      stripe.storing.erase(it);
    }
    auto cached = stripe.players.find(playerId);
    if (cached != stripe.players.end()) {
      // What failed to fit may be what this process remembers: the next request reads the
      // player afresh (and its changes built on this one fail the version check too).
      if (fault) stripe.players.erase(cached);
      else cached->second.storing -= 1;
    }
  }
  int code = codes::kOk;
  if (!fault) {
    RememberTokens(tokens, now);
    // Only once the withdrawal is stored: a payout never runs ahead of its record.
    for (const auto& withdrawal : withdrawals) RequestPayout(withdrawal);
  } else {
    try {
      std::rethrow_exception(fault);
    } catch (const DuplicateReply&) {
      // Applied before: the state already holds its effect; answer as the first time.
      std::optional<ReplyMemo> memo;
      try {
        memo = store_.FindReply(memoKey);
      } catch (const std::exception& e) {
        spdlog::error("{}: {}", path, e.what());
      }
      if (memo) {
        answer = ReplayBody(*memo);
      } else {
        code = codes::kInternal;
        answer = Envelope(code, "busy, try again", nullptr);
      }
    } catch (const StoreConflict& e) {
      spdlog::warn("{}: {}", path, e.what());
      code = codes::kInternal;
      answer = Envelope(code, "busy, try again", nullptr);
    } catch (const std::exception& e) {
      spdlog::error("{}: {}", path, e.what());
      code = codes::kInternal;
      answer = Envelope(code, "internal error", nullptr);
    }
  }
  waiters.insert(waiters.begin(), std::move(first));
  for (auto& waiter : waiters) {
    waiter.reply(Answer(200, answer, path, code, waiter.started));
  }
}

std::optional<TokenRow> GameServer::FindToken(const std::string& hash) {
  std::optional<TokenRow> token;
  {
    std::lock_guard lock(tokenMutex_);
    if (auto it = tokenCache_.find(hash); it != tokenCache_.end()) token = it->second;
    if (token && store_.shared()) {
      auto read = tokenReadAt_.find(hash);
      const std::int64_t heldFor = std::min<std::int64_t>(rules_.rules().tokenGraceSeconds, 30);
      if (read == tokenReadAt_.end() || clock_() - read->second >= heldFor) token.reset();
    }
  }
  if (!token) {
    token = store_.FindToken(hash);
    if (!token) return token;
    std::lock_guard lock(tokenMutex_);
    TrimTokenCache();
    tokenCache_[hash] = *token;
    if (store_.shared()) tokenReadAt_[hash] = clock_();
  }
  // A newer login of the player retires this one, in the store and here alike. Not on a
  // shared store: a login on another node may have issued a newer token than the one this
  // node knows of, and the store's own retirement reaches here by the read again above.
  std::lock_guard lock(tokenMutex_);
  if (auto newest = newestToken_.find(token->playerId);
      !store_.shared() && newest != newestToken_.end() && newest->second.hash != hash) {
    token->expiresAt = std::min(token->expiresAt, newest->second.retireAt);
  }
  return token;
}

bool GameServer::AdmitLogin(const Call& call) {
  // Both buckets are asked, so a device that floods uses up its address's share too.
  const bool device = loginsByDevice_.Take(call.params.at("udid"), call.now);
  const bool address = loginsByAddress_.Take(call.request->remoteAddress, call.now);
  return device && address;
}

bool GameServer::LoadPlayer(Call& call, std::int64_t playerId) {
  {
    Stripe& stripe = StripeOf(playerId);
    std::lock_guard lock(stripe.mutex);
    auto it = stripe.players.find(playerId);
    // Another node may have changed the player since this one did. While a change of it from
    // this node is still on the way, though, the stored row is older than what the next change
    // must build on (and a change from elsewhere meanwhile fails the version check anyway).
    if (it != stripe.players.end() && (!store_.shared() || it->second.storing > 0)) {
      call.row = it->second.row;
      call.state = it->second.state;
      return true;
    }
  }
  call.row = store_.LoadPlayer(playerId);
  return call.row && ParseState(call.row->state, call.state);
}

int GameServer::Verify(Call& call) {
  if (call.state.verificationSeed == 0) return codes::kOk;
  wire::VerificationPoint point(keys_.verification, call.state.verificationSeed);
  auto x = call.params.find("verification_x");
  auto y = call.params.find("verification_y");
  std::int64_t vx = 0, vy = 0;
  bool matches = x != call.params.end() && y != call.params.end() &&
                 ParseInteger(x->second, INT64_MIN, INT64_MAX, vx) &&
                 ParseInteger(y->second, INT64_MIN, INT64_MAX, vy) && vx == point.X() &&
                 vy == point.Y();
  if (!matches) {
    // The client keeps asking for the same point until it is solved.
    auto note = std::make_shared<NotificationBean>();
    note->name = "verification_check";
    note->value = std::to_string(call.state.verificationSeed);
    call.notes.push_back(note);
    call.refusal = "verification point missing or wrong";
    return codes::kVideoRefused;
  }
  call.state.verificationSeed = 0;
  call.state.adsSinceCheck = 0;
  auto note = std::make_shared<NotificationBean>();
  note->name = "verification_check";
  note->value = "0";
  call.notes.push_back(note);
  return codes::kOk;
}

void GameServer::NoteVerified(Call& call) {
  const int every = rules_.rules().verificationEveryAds;
  if (every <= 0 || call.state.verificationSeed != 0) return;
  if (++call.state.adsSinceCheck < every) return;
  std::uniform_int_distribution<std::int64_t> seed(1, (1LL << 53) - 1);
  call.state.verificationSeed = seed(*call.rng);
  call.state.adsSinceCheck = 0;
  call.notes.erase(std::remove_if(call.notes.begin(), call.notes.end(),
                                  [](const auto& n) { return n->name == "verification_check"; }),
                   call.notes.end());
  auto note = std::make_shared<NotificationBean>();
  note->name = "verification_check";
  note->value = std::to_string(call.state.verificationSeed);
  call.notes.push_back(note);
}

}  // namespace server
