/*
 * Copies a player's state into freshly allocated wire records, asking the game rules for the
 * figures that depend on them, such as chances left and targets. Small builders each make one
 * section, and the larger ones put sections together, up to MakeLogin, which gathers most of them.
 * The chip balance is passed in beside the state, so a caller must supply the amount that belongs
 * with that state. The builder changes neither state nor rules; it keeps only a reference to the
 * rules, which must outlive it.
 */
#include "server/record_builder.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace server {

// The balance section shared by the combined records below. The chips are the caller's figure, so
// an answer sent after chips were added or taken needs the new amount passed here.
std::shared_ptr<Balance> RecordBuilder::MakeBalance(const PlayerState& state,
                                                    std::int64_t chips) const {
  const auto& rules = rules_.rules();
  auto balance = std::make_shared<Balance>();
  balance->chips = chips;
  balance->rp_normal = rules.balanceRpNormal;
  balance->rp_large = rules.balanceRpLarge;
  balance->video_ad_chance = rules_.VideosLeft(state);
  // The value depends on the player's group in the "ad2chips" test. A group the rules do not list
  // leaves the field at its default instead of failing.
  if (auto it = rules.ad2chips.find(rules_.Group(state, "ad2chips")); it != rules.ad2chips.end())
    balance->ad2chips = it->second;
  balance->recent_worth = state.recentWorth;
  return balance;
}

// The timestamp and extra lives are sent as stored; only the number of ads left is worked out by
// the rules.
std::shared_ptr<LifeBean> RecordBuilder::MakeLife(const PlayerState& state) const {
  auto life = std::make_shared<LifeBean>();
  life->timestamp = state.lifeTimestamp;
  life->extra = state.lifeExtra;
  life->ad_remain = rules_.LifeAdsLeft(state);
  return life;
}

std::shared_ptr<Score> RecordBuilder::MakeScore(const PlayerState& state) const {
  auto score = std::make_shared<Score>();
  score->level = state.scoreLevel;
  score->value = state.scoreValue;
  score->target = state.scoreTarget;
  return score;
}

// Describes the current level, mixing the level's own data with player-wide settings such as the
// auto cut. The count is taken from the orders themselves, so the two cannot disagree.
std::shared_ptr<Game> RecordBuilder::MakeGame(const PlayerState& state) const {
  const LevelState& level = state.game;
  auto game = std::make_shared<Game>();
  game->position = level.position;
  game->count = static_cast<std::int32_t>(level.orders.size());
  game->orders = level.orders;
  // Only the amounts still to be paid: the client consumes the list from its front.
  game->rp_normal = std::vector<std::int32_t>(level.rpNormal.begin() + level.rpNormalUsed, level.rpNormal.end());
  // The used counter is an offset into the list: amounts 5, 8, 3 with one used go out as 8, 3. It
  // must stay between 0 and the list's size, or the iterator range is invalid; the same holds for
  // the normal amounts.
  game->rp_large = std::vector<std::int32_t>(level.rpLarge.begin() + level.rpLargeUsed, level.rpLarge.end());
  game->start = level.start;
  game->level = level.level;
  game->auto_cut = state.autoCut;
  game->auto_ad_count = state.autoAdsToday;
  game->new_user_cut = state.newUserCut;
  game->rp_score = MakeScore(state);
  game->rp_score_normal = state.scoreNormal;
  // Without fixed orders the fixities pointer stays null, so the section is absent rather than
  // present with a count of 0.
  if (!level.fixedOrders.empty()) {
    auto fixed = std::make_shared<Fixed>();
    fixed->position = level.fixedPosition;
    fixed->count = static_cast<std::int32_t>(level.fixedOrders.size());
    fixed->orders = level.fixedOrders;
    game->fixities = fixed;
  }
  return game;
}

std::shared_ptr<LifeBalance> RecordBuilder::MakeLifeBalance(const PlayerState& state,
                                                            std::int64_t chips) const {
  auto record = std::make_shared<LifeBalance>();
  record->balance = MakeBalance(state, chips);
  record->life = MakeLife(state);
  return record;
}

std::shared_ptr<LifeGameBalance> RecordBuilder::MakeLifeGameBalance(const PlayerState& state,
                                                                    std::int64_t chips) const {
  auto record = std::make_shared<LifeGameBalance>();
  record->balance = MakeBalance(state, chips);
  record->life = MakeLife(state);
  record->game = MakeGame(state);
  return record;
}

// Score and balance travel together, so the client gets both as of the same state. The score part
// comes from MakeScore, as in MakeGame.
std::shared_ptr<ScoreBean> RecordBuilder::MakeScoreBean(const PlayerState& state,
                                                        std::int64_t chips) const {
  auto record = std::make_shared<ScoreBean>();
  record->rp_score = MakeScore(state);
  record->rp_score_normal = state.scoreNormal;
  record->balance = MakeBalance(state, chips);
  return record;
}

std::shared_ptr<OnlineSmall> RecordBuilder::MakeOnlineSmall(const PlayerState& state) const {
  auto record = std::make_shared<OnlineSmall>();
  record->chance = rules_.OnlineSmallChance(state);
  record->next = rules_.OnlineSmallNext(state);
  return record;
}

std::shared_ptr<OnlineSmallBean> RecordBuilder::MakeOnlineSmallBean(const PlayerState& state,
                                                                    std::int64_t chips) const {
  auto record = std::make_shared<OnlineSmallBean>();
  record->online_small = MakeOnlineSmall(state);
  record->balance = MakeBalance(state, chips);
  return record;
}

// Position is the sign-in count wrapped to the length of the reward list, and the rules decide
// whether today's sign-in is done, which also sets the chance to 0 or 1. An empty reward list
// gives position 0 and avoids a division by zero.
std::shared_ptr<SignBean> RecordBuilder::MakeSign(const PlayerState& state) const {
  const auto& rules = rules_.rules();
  auto sign = std::make_shared<SignBean>();
  const auto slots = static_cast<std::int32_t>(rules.sign.orders.size());
  const bool today = rules_.SignedToday(state);
  // Slots before `position` show as claimed: the week's sign-ins, all of them once the
  // week's last was today.
  std::int32_t position = slots > 0 ? state.signCount % slots : 0;
  // With 7 slots, a count of 9 gives position 2. A count of 7 wraps to 0, so on the day of that
  // seventh sign-in it is raised to 7 and the full week shows; the next day it is 0 again and a
  // new week starts.
  if (today && position == 0 && state.signCount > 0) position = slots;
  sign->position = position;
  sign->count = slots;
  sign->orders = rules.sign.orders;
  sign->sign_chance = today ? 0 : 1;
  sign->auto_ad_count = state.autoAdsToday;
  sign->sign_streak = state.signStreak;
  sign->sign_count = state.signCount;
  sign->sign_min_chips = rules.sign.minChips;
  sign->sign_max_chips = rules.sign.maxChips;
  return sign;
}

std::shared_ptr<SignBalance> RecordBuilder::MakeSignBalance(const PlayerState& state, std::int64_t chips) const {
  auto record = std::make_shared<SignBalance>();
  record->sign = MakeSign(state);
  record->balance = MakeBalance(state, chips);
  return record;
}

// Gathers the withdrawal limits and the counters shown beside them. The configuration pointer is
// followed without a check, so the rules must have one loaded; its cash list may be absent.
std::shared_ptr<CashBean> RecordBuilder::MakeCash(const PlayerState& state) const {
  auto cash = std::make_shared<CashBean>();
  cash->count.emplace();
  // Remaining withdrawals are keyed by the item's id as text. The map is created beforehand, so
  // with no cash items configured it is sent empty rather than left out.
  if (const auto& items = rules_.rules().config->cash) {
    for (const auto& item : *items) (*cash->count)[std::to_string(item->id)] = rules_.CashLeft(state, item->id);
  }
  cash->user_worth = state.recentWorth;
  cash->cash_total_money = static_cast<float>(state.cashTotalMoney);
  cash->cash_daily_money = static_cast<float>(state.cashDailyMoney);
  cash->cash_daily_count = state.cashDailyCount;
  cash->daily_ad_count = state.videosToday;
  cash->day_count = state.dayCount;
  return cash;
}

std::shared_ptr<CashApply> RecordBuilder::MakeCashApply(const PlayerState& state, std::int64_t chips) const {
  auto record = std::make_shared<CashApply>();
  record->cash = MakeCash(state);
  record->balance = MakeBalance(state, chips);
  return record;
}

// Static because it needs only the stored rows, not the rules. Rows keep the order they were given
// in, and no rows yield an empty list rather than an unset one.
std::shared_ptr<CashHistoryBean> RecordBuilder::MakeCashHistory(const std::vector<WithdrawalRow>& rows) {
  auto record = std::make_shared<CashHistoryBean>();
  record->cash_history.emplace();
  for (const auto& row : rows) {
    auto item = std::make_shared<CashHistory>();
    item->cash_id = row.cashId;
    item->status = row.status;
    // Money is narrowed to float for the record, which holds about seven significant digits; exact
    // sums have to be done on the stored row.
    item->money = static_cast<float>(row.money);
    item->chips = row.chips;
    item->timestamp = row.createdAt;
    record->cash_history->push_back(item);
  }
  return record;
}

std::shared_ptr<SpinInfo> RecordBuilder::MakeSpin(const PlayerState& state) const {
  auto spin = std::make_shared<SpinInfo>();
  spin->life = rules_.SpinsLeft(state);
  spin->doubled = state.spinDoubled;
  spin->reward_order = rules_.SpinOrder(state);
  return spin;
}

// Lists the milestones under their 1-based position as text, "1", "2" and so on. The claimed list
// in the state stores the same positions, so reordering the milestones in the rules would move
// existing claims to other rewards.
std::shared_ptr<CustomSign> RecordBuilder::MakeCustomSign(const PlayerState& state) const {
  const auto& milestones = rules_.rules().customSign.milestones;
  auto sign = std::make_shared<CustomSign>();
  sign->days = state.customSignDays;
  // Compares against the day held in the state, not the clock, so the state must already have been
  // moved to the current day.
  sign->today_completed = state.customSignLastDay == state.day ? 1 : 0;
  sign->need_spin = rules_.CustomSignSpinsNeeded(state);
  sign->status.emplace();
  for (std::size_t i = 0; i < milestones.size(); ++i) {
    const auto order = static_cast<std::int32_t>(i + 1);
    auto item = std::make_shared<CustomSignItem>();
    // The count is reduced to a flag, so an order recorded twice in the claimed list still gives
    // 1.
    item->claimed = std::count(state.customSignClaimed.begin(), state.customSignClaimed.end(), order) ? 1 : 0;
    item->day_count = milestones[i].dayCount;
    item->cash = milestones[i].cash;
    (*sign->status)[std::to_string(order)] = item;
  }
  return sign;
}

// Carries the sign-in progress along with the spin, since MakeCustomSign also reports how many
// spins are needed.
std::shared_ptr<SpinSignBalance> RecordBuilder::MakeSpinSignBalance(const PlayerState& state, std::int64_t chips) const {
  auto record = std::make_shared<SpinSignBalance>();
  record->spin = MakeSpin(state);
  record->balance = MakeBalance(state, chips);
  record->custom_sign = MakeCustomSign(state);
  return record;
}

std::shared_ptr<ChipsBoxInfo> RecordBuilder::MakeChipsBox(const PlayerState& state) const {
  auto box = std::make_shared<ChipsBoxInfo>();
  box->chips = state.boxChips;
  box->key_count = state.boxKeys;
  // The rules answer yes or no, while the record carries the chance as 1 or 0.
  box->chance = rules_.ChipsBoxChance(state) ? 1 : 0;
  box->next_reward = state.boxNext;
  return box;
}

std::shared_ptr<ChipsBoxBean> RecordBuilder::MakeChipsBoxBean(const PlayerState& state, std::int64_t chips) const {
  auto record = std::make_shared<ChipsBoxBean>();
  record->chips_box = MakeChipsBox(state);
  record->balance = MakeBalance(state, chips);
  return record;
}

// The clamp keeps the fraction between 0 and 1: 250 chips towards a goal of 1000 give "0.25", and
// 3000 chips give "1". A negative balance counts as 0.
std::shared_ptr<wire::OrderedMap<std::string>> RecordBuilder::MakeFinalTarget(std::int64_t chips) const {
  const double fraction =
      std::clamp(static_cast<double>(chips) / static_cast<double>(rules_.rules().finalTargetChips), 0.0, 1.0);
  char text[32];
  // to_chars writes the shortest text that reads back as the same double, with a point as decimal
  // sign in any locale. It adds no terminator, so the string is built up to the returned end
  // pointer.
  auto [end, ec] = std::to_chars(text, text + sizeof text, fraction);
  auto record = std::make_shared<wire::OrderedMap<std::string>>();
  (*record)["final_target"] = std::string(text, end);
  return record;
}

std::shared_ptr<RedeemBean> RecordBuilder::MakeRedeem(const PlayerState& state) const {
  auto redeem = std::make_shared<RedeemBean>();
  char cash[32];
  // Cash is sent as text with two decimals, so 12.5 becomes "12.50".
  std::snprintf(cash, sizeof cash, "%.2f", state.redeemCash);
  redeem->cash = cash;
  redeem->redeem_progress = state.redeemProgress;
  redeem->items.emplace();
  // The collected counts are copied one by one into the record's own map, in the order the state
  // iterates them. A player who has collected nothing gets an empty map.
  for (const auto& [id, count] : state.collected) (*redeem->items)[id] = count;
  return redeem;
}

std::shared_ptr<RedeemBalance> RecordBuilder::MakeRedeemBalance(const PlayerState& state, std::int64_t chips) const {
  auto record = std::make_shared<RedeemBalance>();
  record->redeem = MakeRedeem(state);
  record->balance = MakeBalance(state, chips);
  return record;
}

// Builds the progress of the tasks and the flags of the rewards already redeemed. Tasks are known
// to the rules by number, and the mapping of numbers 1 to 4 to the named fields is fixed here, so
// it must agree with the rules' numbering.
std::shared_ptr<TaskInfo> RecordBuilder::MakeTask(const PlayerState& state) const {
  auto task = std::make_shared<TaskInfo>();
  task->progress = std::make_shared<TaskProgress>();
  auto entry = [&](std::int32_t order) {
    auto info = std::make_shared<TaskProgressInfo>();
    info->order = order;
    info->value = rules_.TaskValue(state, order);
    // The level has to be set before the target, which is looked up for that level.
    info->level = rules_.TaskLevel(state, order);
    info->target = rules_.TaskTarget(order, info->level);  // the next day's
    return info;
  };
  task->progress->sign = entry(1);
  task->progress->ad = entry(2);
  task->progress->ingot = entry(3);
  task->progress->spin = entry(4);
  task->score = state.taskScore;
  std::vector<std::int32_t> redeemed;
  // One flag per configured reward, starting at 0. Without a task configuration or a redeem list
  // the flags stay an empty list.
  if (const auto& config = rules_.rules().config->task; config && config->redeem) redeemed.resize(config->redeem->size(), 0);
  // Stored orders are 1-based: with four rewards, orders 1 and 3 become the flags 1, 0, 1, 0. An
  // order outside the configured range, as can remain once the reward list is shortened, is
  // skipped so it cannot write past the end.
  for (std::int32_t order : state.taskRedeemed)
    if (order >= 1 && static_cast<std::size_t>(order) <= redeemed.size()) redeemed[static_cast<std::size_t>(order - 1)] = 1;
  task->redeemed = redeemed;
  return task;
}

std::shared_ptr<TaskBean> RecordBuilder::MakeTaskBean(const PlayerState& state, std::int64_t chips) const {
  auto record = std::make_shared<TaskBean>();
  record->task = MakeTask(state);
  record->balance = MakeBalance(state, chips);
  return record;
}

// Puts together the sections the client starts from, nearly all through the builders above, so a
// login shows the same figures as the later single answers. It only reads the state, so day
// changes and offline rewards must have been applied before the call.
std::shared_ptr<LoginBean> RecordBuilder::MakeLogin(std::int64_t userId, const PlayerState& state,
                                                    std::int64_t chips,
                                                    const std::string& authorization,
                                                    std::int64_t now) const {
  auto login = std::make_shared<LoginBean>();
  login->balance = MakeBalance(state, chips);
  login->life = MakeLife(state);
  login->game = MakeGame(state);
  login->user_id = userId;
  login->authorization = authorization;
  login->country = state.country;
  login->country_code = state.countryCode;
  // The date is worked out from the given time, while the sections read the day stored in the
  // state; the two agree only if the state was brought up to `now` first.
  login->date = rules_.DayNumber(now);
  login->abtest_tags.emplace();
  for (const auto& [test, group] : state.abtest) (*login->abtest_tags)[test] = group;
  login->verification_check = state.verificationSeed;
  // The unionid decides whether a WeChat account is linked; without one the whole section stays
  // null, even if a nickname is stored.
  if (!state.unionid.empty()) {
    auto weixin = std::make_shared<Weixin>();
    weixin->unionid = state.unionid;
    weixin->nickname = state.nickname;
    weixin->headimgurl = state.headimgurl;
    login->weixin = weixin;
  }
  // Offline rewards are attached only when there are some to show; otherwise the pointer stays
  // null.
  if (state.offlineCount > 0) {
    auto offline = std::make_shared<RpOfflineNormal>();
    offline->count = state.offlineCount;
    offline->chips = state.offlineChips;
    login->rp_offline_normal = offline;
  }
  login->sign = MakeSign(state);
  login->cash = MakeCash(state);
  login->online_small = MakeOnlineSmall(state);
  login->chips_box = MakeChipsBox(state);
  login->redeem = MakeRedeem(state);
  login->task = MakeTask(state);
  return login;
}

std::shared_ptr<Configs> RecordBuilder::MakeConfigs(std::int64_t now) const {
  // A copy: the day-change times differ per answer, the shared configuration does not.
  auto config = std::make_shared<ConfigBean>(*rules_.rules().config);
  auto refresh = std::make_shared<ConfigRefresh>();
  refresh->login = rules_.DayChanges(now, 3);
  // The copy is shallow where the record holds pointers, so refresh is replaced by a new object.
  // Changing the old one in place would alter the configuration shared by the other answers.
  config->refresh = refresh;
  auto configs = std::make_shared<Configs>();
  configs->config = config;
  return configs;
}

}  // namespace server
