#include "server/record_builder.h"

namespace server {

std::shared_ptr<Balance> RecordBuilder::MakeBalance(const PlayerState& state,
                                                    std::int64_t chips) const {
  const auto& rules = rules_.rules();
  auto balance = std::make_shared<Balance>();
  balance->chips = chips;
  balance->rp_normal = rules.balanceRpNormal;
  balance->rp_large = rules.balanceRpLarge;
  balance->video_ad_chance = rules_.VideosLeft(state);
  if (auto it = rules.ad2chips.find(rules_.Group(state, "ad2chips")); it != rules.ad2chips.end())
    balance->ad2chips = it->second;
  balance->recent_worth = state.recentWorth;
  return balance;
}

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

std::shared_ptr<Game> RecordBuilder::MakeGame(const PlayerState& state) const {
  const LevelState& level = state.game;
  auto game = std::make_shared<Game>();
  game->position = level.position;
  game->count = static_cast<std::int32_t>(level.orders.size());
  game->orders = level.orders;
  // Only the amounts still to be paid: the client consumes the list from its front.
  game->rp_normal = std::vector<std::int32_t>(level.rpNormal.begin() + level.rpNormalUsed, level.rpNormal.end());
  game->rp_large = std::vector<std::int32_t>(level.rpLarge.begin() + level.rpLargeUsed, level.rpLarge.end());
  game->start = level.start;
  game->level = level.level;
  game->auto_cut = state.autoCut;
  game->auto_ad_count = state.autoAdsToday;
  game->new_user_cut = state.newUserCut;
  game->rp_score = MakeScore(state);
  game->rp_score_normal = state.scoreNormal;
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
  login->date = rules_.DayNumber(now);
  login->abtest_tags.emplace();
  for (const auto& [test, group] : state.abtest) (*login->abtest_tags)[test] = group;
  login->verification_check = state.verificationSeed;
  if (!state.unionid.empty()) {
    auto weixin = std::make_shared<Weixin>();
    weixin->unionid = state.unionid;
    weixin->nickname = state.nickname;
    weixin->headimgurl = state.headimgurl;
    login->weixin = weixin;
  }
  if (state.offlineCount > 0) {
    auto offline = std::make_shared<RpOfflineNormal>();
    offline->count = state.offlineCount;
    offline->chips = state.offlineChips;
    login->rp_offline_normal = offline;
  }
  // The activity records come with the activities themselves; until then the client shows
  // their defaults. Sign-in and cash-out carry what the level loop already knows.
  auto cash = std::make_shared<CashBean>();
  cash->day_count = state.dayCount;
  cash->user_worth = state.recentWorth;
  cash->count.emplace();
  if (const auto& items = rules_.rules().config->cash) {
    for (const auto& item : *items) (*cash->count)[std::to_string(item->id)] = 0;
  }
  login->cash = cash;
  login->online_small = MakeOnlineSmall(state);
  return login;
}

std::shared_ptr<Configs> RecordBuilder::MakeConfigs(std::int64_t now) const {
  // A copy: the day-change times differ per answer, the shared configuration does not.
  auto config = std::make_shared<ConfigBean>(*rules_.rules().config);
  auto refresh = std::make_shared<ConfigRefresh>();
  refresh->login = rules_.DayChanges(now, 3);
  config->refresh = refresh;
  auto configs = std::make_shared<Configs>();
  configs->config = config;
  return configs;
}

}  // namespace server
