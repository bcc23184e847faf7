// Invitations: the landing page at each player's invitation address, the binding of a new
// player to the inviter whose page its address visited last, and the "api/custom_invite/*"
// paths. The inviter's record reads its invitees' states as they stand, so their progress and
// the commission they earn need no write to the inviter.
#include <spdlog/spdlog.h>

#include <cmath>
#include <ctime>

#include "server/game_endpoints.h"

namespace server {

namespace {

// The prefix has no leading slash: InviteUrl appends it to a base that already ends in one, and
// IsLandingPath and Landing expect paths in the same form.
constexpr const char* kLandingPrefix = "invite/";
// A withdrawal of commission tier t is kept with the cash id kInviteCashIdBase + t.
constexpr std::int32_t kInviteCashIdBase = 9000;
// Bounds the memory spent on remembered visits. Once it is reached and no entry has expired, a new
// address still gets its page but is not remembered.
constexpr std::size_t kMaxLandings = 100000;

// "yyyy-MM-dd HH:mm:ss" in UTC, as the invitation pages read times.
std::string UtcText(std::int64_t at) { return TimeText(at, 0, "%Y-%m-%d %H:%M:%S"); }

// The UTC start of server day `day` (yyyyMMdd) in a zone `offsetHours` east.
std::int64_t DayStart(std::int32_t day, std::int32_t offsetHours) {
  // Splits the number by digits: 20240305 gives year 124 (counted from 1900), month 2 (counted
  // from 0) and day 5. timegm reads these as UTC, so the zone's offset is taken off afterwards: at
  // offset 8 the day starts at 16:00 UTC on 4 March.
  std::tm tm{};
  tm.tm_year = day / 10000 - 1900;
  tm.tm_mon = day / 100 % 100 - 1;
  tm.tm_mday = day % 100;
  return static_cast<std::int64_t>(timegm(&tm)) - static_cast<std::int64_t>(offsetHours) * 3600;
}

// Needed because a nickname is placed in the page as element text. One pass over the input keeps
// the "&" of an inserted entity from being escaped again: "a<b&c" becomes "a&lt;b&amp;c".
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// Both ends are open, so the ids are 9001 to 9099, matching the tiers 1 to 99 that InviteRedeem
// accepts. SettlePayout uses this test to choose the kind of refund.
bool IsInviteCashId(std::int32_t cashId) { return cashId > kInviteCashIdBase && cashId < kInviteCashIdBase + 100; }

// The code is the plain decimal player id. Landing parses it back into a number, so the two must
// change together.
std::string GameServer::InviteCode(std::int64_t playerId) { return std::to_string(playerId); }

// A configured base is used exactly as written and so must end in a slash. Without one the address
// is built from the request's own Host header, or from localhost when the call has no request or
// the header is missing or empty.
std::string GameServer::InviteUrl(const Call& call) const {
  std::string base = rules_.rules().invite.urlBase;
  if (base.empty()) {
    const std::string* host = call.request ? call.request->Header("host") : nullptr;
    base = "http://" + (host && !host->empty() ? *host : std::string("localhost")) + "/";
  }
  return base + kLandingPrefix + InviteCode(call.playerId);
}

// rfind with start position 0 can match only at the beginning, which makes this a "starts with"
// test.
bool GameServer::IsLandingPath(const std::string& path) { return path.rfind(kLandingPrefix, 0) == 0; }

// Serves the page and remembers, by the visitor's remote address, which inviter it saw.
// TakeLanding later looks up the same address. Only a page of an existing player leaves an entry.
HttpResponse GameServer::Landing(const HttpRequest& request, const std::string& path) {
  HttpResponse response;
  response.contentType = "text/html; charset=utf-8";
  std::int64_t inviter = 0;
  const std::string code = path.substr(std::strlen(kLandingPrefix));
  std::optional<PlayerRow> row;
  // With another method or a code that is not a positive integer, row stays empty and the request
  // ends in the 404 below.
  if ((request.method == "GET" || request.method == "HEAD") && ParseInteger(code, 1, INT64_MAX, inviter)) {
    try {
      // Reads the row straight from the store without the player's lock, as the page changes
      // nothing in the inviter's record. A conflict is logged and then treated like an unknown
      // player.
      row = store_.LoadPlayer(inviter);
    } catch (const StoreConflict& e) {
      spdlog::warn("invitation page: {}", e.what());
    }
  }
  if (!row) {
    response.status = 404;
    response.body = "<!doctype html><meta charset=\"utf-8\"><title>Lunaveo</title><p>邀请链接无效</p>";
    return response;
  }
  PlayerState state;
  ParseState(row->state, state);
  const std::int64_t now = clock_();
  {
    std::lock_guard lock(landingMutex_);
    // Expired visits are swept out only when the map is full, which spares ordinary visits the
    // scan. erase returns the next valid iterator, so the loop can go on after a removal.
    if (landings_.size() >= kMaxLandings) {
      for (auto it = landings_.begin(); it != landings_.end();) it = it->second.expiresAt <= now ? landings_.erase(it) : std::next(it);
    }
    // The visit that came last decides, as the link the visitor followed last.
    if (landings_.size() < kMaxLandings || landings_.count(request.remoteAddress))
      landings_[request.remoteAddress] = {inviter, now + rules_.rules().invite.landingSeconds};
  }
  const std::string name = state.nickname.empty() ? "你的好友" : HtmlEscape(state.nickname);
  response.body = "<!doctype html><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
                  "<title>Lunaveo</title><h1>" + name + "邀请你一起玩 Lunaveo</h1>"
                  "<p>下载并打开游戏，登录后即成为好友的赚友。</p>";
  return response;
}

// Gives the inviter remembered for the address, or 0 when there is none or the visit has expired.
// The entry is removed in either case. A visit whose expiresAt equals now counts as expired, as in
// Landing's sweep.
std::int64_t GameServer::TakeLanding(const std::string& address, std::int64_t now) {
  std::lock_guard lock(landingMutex_);
  auto it = landings_.find(address);
  if (it == landings_.end()) return 0;
  // Copied first, because erase invalidates the iterator.
  const auto landing = it->second;
  landings_.erase(it);  // one visit brings one player
  return landing.expiresAt > now ? landing.inviter : 0;
}

// Adds the invitee to the inviter's stored state, trying up to five times when another write gets
// in between. It returns nothing to the caller: a self-invitation, an unreadable inviter or an
// invitee already listed ends it silently, and failures are only logged.
void GameServer::BindInvitee(std::int64_t inviter, std::int64_t invitee) {
  if (inviter == invitee) return;
  for (int attempt = 0; attempt < 5; ++attempt) {
    try {
      // The lock belongs to the try block, so it is released before a catch runs and taken anew by
      // each attempt.
      std::lock_guard lock(PlayerLock(inviter));
      Call call;
      if (!LoadPlayer(call, inviter)) return;
      auto& invitees = call.state.invite.invitees;
      // Makes a repeated binding harmless: the invitee is neither listed nor scored twice.
      if (std::find(invitees.begin(), invitees.end(), invitee) != invitees.end()) return;
      invitees.push_back(invitee);
      rules_.ScoreInvitee(call.state, clock_());
      Change change;
      // Must come before NoteRankScores: if storing throws, the rankings do not see a score that
      // was never saved.
      StoreOutOfBand(call, change);
      NoteRankScores(call.state, inviter);
      return;
    } catch (const StoreConflict& e) {
      // Makes the next attempt start from a fresh read of the inviter instead of the state that
      // just conflicted.
      Forget(inviter);
      spdlog::warn("invitation of {} by {}: {}", invitee, inviter, e.what());
    } catch (const std::exception& e) {
      spdlog::error("invitation of {} by {}: {}", invitee, inviter, e.what());
      return;
    }
  }
}

// Builds the invitation record, the commission sums and the history in one pass over the invitees,
// loading each one's current state. List and sums cover the same players: the first listLimit in
// the order they were bound.
GameServer::InviteTally GameServer::TallyInvitees(const Call& call) {
  InviteTally tally;
  const auto& rules = rules_.rules();
  const auto& ids = call.state.invite.invitees;
  const std::size_t shown = std::min(ids.size(), static_cast<std::size_t>(rules.invite.listLimit));
  // Without an invitation section in the configuration the rate is 0, and so are the daily and
  // history amounts.
  const double rate = rules.config->custom_invite ? rules.config->custom_invite->cash_rate : 0.0;
  // worthByDay is keyed by the day as yyyyMMdd text, so the number is converted for the lookup.
  const std::string today = std::to_string(call.state.day);
  tally.record = std::make_shared<CustomInviteBean>();
  tally.record->invites.emplace();
  tally.record->invites_not_register.emplace();
  for (std::size_t i = 0; i < shown; ++i) {
    Call peer;
    // An invitee that cannot be loaded is left out of list and sums, but still uses up one of the
    // shown places.
    if (!LoadPlayer(peer, ids[i])) continue;
    const PlayerState& s = peer.state;
    auto friendBean = std::make_shared<InviteFriendsBean>();
    friendBean->user_id = std::to_string(ids[i]);
    friendBean->target = rules.invite.activeLevels;
    // Capped at the target: with a target of 10, 14 cleared levels show as 10.
    friendBean->progress = std::min(s.clearedLevel, friendBean->target);
    friendBean->nickname = s.nickname;
    friendBean->headimgurl = s.headimgurl;
    friendBean->active = rules_.InviteActive(s) ? 1 : 0;
    friendBean->assist = s.videosTotal;
    const double earned = rules_.InviteCommission(s);
    friendBean->reward_money = static_cast<float>(earned);
    auto day = s.invite.worthByDay.find(today);
    // An inactive invitee earns nothing for today. For an active one, a worth of 2.5 today at a
    // rate of 0.2 gives 0.5. The sums stay in double, and only the record's fields are narrowed to
    // float.
    const double todays = friendBean->active && day != s.invite.worthByDay.end() ? day->second * rate : 0.0;
    friendBean->daily_reward_money = static_cast<float>(todays);
    friendBean->created_at = UtcText(peer.row->createdAt);
    tally.earned += earned;
    tally.today += todays;
    if (friendBean->active) {
      ++tally.successes;
      for (const auto& [dayText, worth] : s.invite.worthByDay) {
        auto entry = std::make_shared<InviteCHistory>();
        entry->type = "ad";
        entry->guest = friendBean->user_id;
        entry->amount = static_cast<float>(worth * rate);
        // The entry is dated at the start of its server day but written in UTC: "20240305" at
        // offset 8 reads "2024-03-04 16:00:00".
        entry->created_at = UtcText(DayStart(std::atoi(dayText.c_str()), rules.timezoneOffsetHours));
        tally.history.push_back(entry);
      }
    }
    tally.record->invites->push_back(friendBean);
  }
  // The texts have a fixed width and run from year to second, so comparing them as strings orders
  // them by time, newest first.
  std::sort(tally.history.begin(), tally.history.end(),
            [](const auto& a, const auto& b) { return a->created_at > b->created_at; });
  auto& record = *tally.record;
  record.invite_code = InviteCode(call.playerId);
  record.invite_url = InviteUrl(call);
  record.invite_by = call.state.invite.invitedBy ? std::to_string(call.state.invite.invitedBy) : "";
  record.invite_cash = static_cast<float>(rules_.InviteCash(call.state, tally.earned));
  record.invite_cash_today = static_cast<float>(tally.today);
  record.invite_success = tally.successes;
  record.task_claim_large = call.state.invite.largeClaimed;
  record.redeem_chance.emplace();
  if (rules.config->custom_invite && rules.config->custom_invite->redeem)
    for (const auto& [tier, money] : *rules.config->custom_invite->redeem)
      (*record.redeem_chance)[tier] = rules_.InviteRedeemLeft(call.state, tier);
  record.task_claim_small.emplace();
  if (rules.config->custom_invite && rules.config->custom_invite->small_task)
    for (const auto& [key, task] : *rules.config->custom_invite->small_task) {
      // The configuration keys tasks by text while the claimed list holds numbers, hence the
      // conversion. Every configured task gets an entry, 1 when claimed and 0 otherwise.
      const auto& claimed = call.state.invite.smallClaimed;
      (*record.task_claim_small)[key] =
          std::find(claimed.begin(), claimed.end(), std::atoi(key.c_str())) != claimed.end() ? 1 : 0;
    }
  return tally;
}

// Takes a new tally, so a claim handler loads the invitees twice: once to decide and once for the
// record it returns.
void GameServer::SetInviteData(Call& call) {
  // After the change: the record shows what the claim left.
  auto record = std::make_shared<InviteInfoBean>();
  record->custom_invite = TallyInvitees(call).record;
  call.SetData(record);
}

int GameServer::InviteInfo(Call& call) {
  SetInviteData(call);
  return codes::kOk;
}

int GameServer::InviteRedeem(Call& call) {
  std::int64_t tier = 0;
  // The upper bound keeps the stored cash id within the range IsInviteCashId recognises.
  if (!ParseInteger(call.params.at("order"), 1, 99, tier)) {
    call.refusal = "order is not a withdrawal tier";
    return codes::kBadParameter;
  }
  if (!CanWithdraw(call)) return codes::kCashRefused;
  double money = 0;
  call.outcome = rules_.InviteRedeem(call.state, TallyInvitees(call).earned, std::to_string(tier), money);
  if (int code = call.OutcomeCode()) return code;
  // Reached only after the rules accepted the claim and set money. Tier 3 is recorded under cash
  // id 9003.
  RecordWithdrawal(call, kInviteCashIdBase + static_cast<std::int32_t>(tier), 0, money);
  SetInviteData(call);
  return codes::kOk;
}

int GameServer::InviteSmallTask(Call& call) {
  std::int64_t key = 0;
  if (!ParseInteger(call.params.at("order"), 1, 99, key)) {
    call.refusal = "order is not a small task";
    return codes::kBadParameter;
  }
  // The rules judge the claim by the number of active invitees in a fresh tally, not by a stored
  // count.
  call.outcome = rules_.InviteSmallTask(call.state, TallyInvitees(call).successes, static_cast<std::int32_t>(key));
  if (int code = call.OutcomeCode()) return code;
  SetInviteData(call);
  return codes::kOk;
}

int GameServer::InviteLargeTask(Call& call) {
  call.outcome = rules_.InviteLargeTask(call.state, TallyInvitees(call).successes);
  if (int code = call.OutcomeCode()) return code;
  SetInviteData(call);
  return codes::kOk;
}

int GameServer::InviteRedeemHistory(Call& call) {
  auto record = std::make_shared<InviteRHistoryBean>();
  record->custom_invite_redeem_history.emplace();
  for (const auto& row : store_.Withdrawals(call.playerId, 200)) {
    if (!IsInviteCashId(row.cashId)) continue;
    auto item = std::make_shared<InviteRHistory>();
    // Reverses the offset added by InviteRedeem, so 9003 is shown as tier 3.
    item->cash_id = row.cashId - kInviteCashIdBase;
    item->status = row.status;
    item->money = static_cast<float>(row.money);
    item->created_at = UtcText(row.createdAt);
    // settledAt is 0 while a withdrawal is unsettled, and the time of application is shown
    // instead.
    item->updated_at = UtcText(row.settledAt ? row.settledAt : row.createdAt);
    record->custom_invite_redeem_history->push_back(item);
  }
  call.SetData(record);
  return codes::kOk;
}

int GameServer::InviteCashHistory(Call& call) {
  auto record = std::make_shared<InviteCHistoryBean>();
  record->custom_invite_cash_history = TallyInvitees(call).history;
  call.SetData(record);
  return codes::kOk;
}

// Called by SettlePayout, which stores the changed state afterwards. The refund is given the day
// the withdrawal was applied for, not the day it failed.
void GameServer::InviteWithdrawalFailed(PlayerState& state, const WithdrawalRow& withdrawal) const {
  rules_.InviteRefund(state, std::to_string(withdrawal.cashId - kInviteCashIdBase), withdrawal.money,
                      rules_.DayNumber(withdrawal.createdAt));
}

}  // namespace server
