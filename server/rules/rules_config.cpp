/*
 * Loads the game's rules from JSON text and checks that they fit together. ParseRules starts from
 * the defaults in RulesConfig and overwrites what the text supplies; a value of the wrong type or
 * a missing config section rejects the whole text. ValidateRules then examines the filled
 * structure and returns one line per fault instead of stopping at the first, so an empty list
 * means it found none. ParseRules does not call it, so the caller has to run both. Ids appear as
 * text keys in the JSON but as numbers in the code, and ToId and the item lookups bridge the two.
 */
#include "server/rules/rules_config.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "client/net/wire/json_interface.h"

namespace server {

namespace {

using nlohmann::json;

// Reads an optional member, keeping the default when absent; a value of the wrong type throws.
template <class T>
void Get(const json& object, const char* key, T& out) {
  // List entries reach this function unchecked, so an entry that is not an object is treated like
  // one with no members.
  if (!object.is_object()) return;
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return;
  // Numbers convert between kinds without throwing, so 2.5 read into a whole number becomes 2.
  // Lists and maps replace the default as a whole; they are not merged with it.
  out = it->get<T>();
}

// A missing section and one that is not an object both read as empty, which leaves the defaults of
// that section in place. The result refers either into root or to the static empty object, so it
// must not be used after root is gone.
const json& Section(const json& root, const char* key) {
  static const json empty = json::object();
  auto it = root.find(key);
  return it != root.end() && it->is_object() ? *it : empty;
}

// Takes the rule by value: the caller passes the current defaults in, and whatever the JSON leaves
// out comes back unchanged.
GrowthRule ReadGrowth(const json& object, GrowthRule rule) {
  Get(object, "first", rule.first);
  Get(object, "every_levels", rule.everyLevels);
  Get(object, "max", rule.max);
  Get(object, "from_level", rule.fromLevel);
  return rule;
}

// Keeps the order of the list. Anything but a list gives no bands, which ValidateRules later
// reports.
std::vector<AmountBand> ReadBands(const json& list) {
  std::vector<AmountBand> bands;
  if (!list.is_array()) return bands;
  for (const auto& item : list) {
    AmountBand band;
    Get(item, "below", band.below);
    Get(item, "min", band.min);
    Get(item, "max", band.max);
    bands.push_back(band);
  }
  return bands;
}

// Item ids the client knows how to reward: the two red packets, the flyers and the fixities.
bool IsKnownItem(std::int32_t id) {
  // Both ranges include their ends. The -1 that ToId gives for unreadable text lies outside them,
  // so callers can pass its result straight in.
  return (id >= 1001 && id <= 1019) || (id >= 1101 && id <= 1104);
}

// Reads a whole-number key and gives -1 when that fails. stoi throws for text without a number and
// for values that do not fit an int; both end in the catch. A key such as "-5" is read as the
// number it is, so callers still have to check the range.
std::int32_t ToId(const std::string& key) {
  try {
    std::size_t used = 0;
    int value = std::stoi(key, &used);
    // stoi stops quietly at the first character it cannot use: "12abc" would pass as 12 if the
    // consumed length were not compared.
    return used == key.size() ? value : -1;
  } catch (...) {
    return -1;
  }
}

// The client sends an exchange's order as a whole number it read from the key; a key that
// does not write back the same ("01", "+2", "x") could never be asked for.
bool IsOrderKey(const std::string& key) {
  // "01" is read as 1, which writes back as "1" and so does not match; "x" becomes -1 and already
  // fails the first test.
  const std::int32_t order = ToId(key);
  return order > 0 && std::to_string(order) == key;
}

}  // namespace

// Finds the items of one flyer path, or null when the config, its group table or the path is
// missing. The pointer leads into this object's config, so it is valid only while that config
// stays alive and unchanged.
const wire::OrderedMap<std::int32_t>* RulesConfig::FlyerItems(std::int32_t pathId) const {
  if (!config || !config->item_group) return nullptr;
  auto it = config->item_group->find(std::to_string(pathId));
  return it == config->item_group->end() ? nullptr : &it->second;
}

// The same lookup for fixity placements, with the same null result and pointer lifetime.
const wire::OrderedMap<std::int32_t>* RulesConfig::FixityItems(std::int32_t placementId) const {
  if (!config || !config->item_group_fixed) return nullptr;
  auto it = config->item_group_fixed->find(std::to_string(placementId));
  return it == config->item_group_fixed->end() ? nullptr : &it->second;
}

// Returns null on failure and writes the reason to error, which may itself be null. A half-filled
// RulesConfig never reaches the caller.
std::shared_ptr<RulesConfig> ParseRules(const std::string& text, std::string* error) {
  // The two flags turn parse exceptions off and allow comments in the text, so a rules file can be
  // annotated.
  auto root = json::parse(text, nullptr, false, true);
  if (root.is_discarded() || !root.is_object()) {
    if (error) *error = "rules: not a JSON object";
    return nullptr;
  }
  // Holds the defaults from the start. Every read below only overwrites, so a section may be left
  // out unless stated otherwise.
  auto rules = std::make_shared<RulesConfig>();
  try {
    const auto& clock = Section(root, "clock");
    Get(clock, "timezone_offset_hours", rules->timezoneOffsetHours);
    Get(clock, "token_days", rules->tokenDays);
    Get(clock, "reply_memory_hours", rules->replyMemoryHours);
    Get(clock, "timestamp_window_seconds", rules->timestampWindowSeconds);

    const auto& storage = Section(root, "storage");
    Get(storage, "report_days", rules->reportDays);
    Get(storage, "token_grace_seconds", rules->tokenGraceSeconds);
    const auto& limits = Section(root, "limits");
    // Each limit has the same two members, so one reader serves them all. Leaving out one member
    // keeps its default even when the other is given.
    auto readLimit = [&](const char* key, RulesConfig::Limit& limit) {
      const auto& section = Section(limits, key);
      Get(section, "burst", limit.burst);
      Get(section, "per_hour", limit.perHour);
    };
    readLimit("logins_per_device", rules->loginsPerDevice);
    readLimit("logins_per_address", rules->loginsPerAddress);
    readLimit("new_players_per_address", rules->newPlayersPerAddress);

    const auto& accounts = Section(root, "accounts");
    Get(accounts, "wechat_test_prefix", rules->wechatTestPrefix);
    Get(accounts, "abtests", rules->abtests);

    Get(Section(root, "lives"), "daily_ads", rules->lifeDailyAds);
    Get(Section(root, "videos"), "daily", rules->dailyVideos);
    const auto& autoCut = Section(root, "auto_cut");
    Get(autoCut, "new_user", rules->autoCutNewUser);
    Get(autoCut, "per_switch", rules->autoCutPerSwitch);
    Get(autoCut, "daily_ads", rules->autoCutDailyAds);

    const auto& levels = Section(root, "levels");
    rules->flyerGroups = ReadGrowth(Section(levels, "flyer_groups"), rules->flyerGroups);
    rules->fixities = ReadGrowth(Section(levels, "fixities"), rules->fixities);
    Get(levels, "first_level_red_packet", rules->firstLevelRedPacket);
    // The test for presence keeps the default bands when the key is absent, and is also needed
    // because indexing a constant object with a missing key is not allowed. A key that is present
    // but not a list replaces the defaults with no bands.
    if (levels.contains("rp_normal")) rules->rpNormalBands = ReadBands(levels["rp_normal"]);
    if (levels.contains("rp_large")) rules->rpLargeBands = ReadBands(levels["rp_large"]);

    const auto& catalogue = Section(root, "catalogue");
    Get(catalogue, "flyer_paths", rules->flyerPaths);
    Get(catalogue, "fixity_placements", rules->fixityPlacements);

    const auto& score = Section(root, "score");
    Get(score, "first_target", rules->scoreFirstTarget);
    Get(score, "target_step", rules->scoreTargetStep);
    const auto& offline = Section(root, "offline");
    Get(offline, "after_seconds", rules->offlineAfterSeconds);
    Get(offline, "chips", rules->offlineChips);
    const auto& onlineSmall = Section(root, "online_small");
    Get(onlineSmall, "chips", rules->onlineSmall.chips);
    Get(onlineSmall, "cooldown_seconds", rules->onlineSmall.cooldownSeconds);
    const auto& cash = Section(root, "cash");
    Get(cash, "daily_count", rules->cash.dailyCount);
    Get(cash, "earlier_first_from", rules->cash.earlierFirstFrom);
    // Entries are set one by one, so tiers not named here keep any count they already had, unlike
    // the maps read through Get. A key that is not a tier number rejects the whole text, because a
    // mistyped id would otherwise go unnoticed.
    for (const auto& [id, count] : Section(cash, "lifetime_counts").items()) {
      std::int32_t tier = ToId(id);
      if (tier < 0) throw std::runtime_error("cash.lifetime_counts." + id + " is not a tier id");
      rules->cash.lifetimeCounts[tier] = count.get<std::int32_t>();
    }
    const auto& sign = Section(root, "sign");
    Get(sign, "orders", rules->sign.orders);
    Get(sign, "min_chips", rules->sign.minChips);
    Get(sign, "max_chips", rules->sign.maxChips);
    const auto& spin = Section(root, "spin");
    Get(spin, "weights", rules->spin.weights);
    Get(spin, "doubled_share", rules->spin.doubledShare);
    Get(spin, "first_order", rules->spin.firstOrder);
    Get(spin, "no_reward_order", rules->spin.noRewardOrder);
    const auto& customSign = Section(root, "custom_sign");
    Get(customSign, "spins_per_day", rules->customSign.spinsPerDay);
    // Milestones are appended in the order of the list, after any the structure already holds.
    if (auto it = customSign.find("milestones"); it != customSign.end() && it->is_array()) {
      for (const auto& item : *it) {
        CustomSignRules::Milestone milestone;
        Get(item, "day_count", milestone.dayCount);
        Get(item, "cash", milestone.cash);
        rules->customSign.milestones.push_back(milestone);
      }
    }
    const auto& box = Section(root, "chips_box");
    Get(box, "fill_share", rules->chipsBox.fillShare);
    Get(box, "min_chips", rules->chipsBox.minChips);
    Get(box, "keys_per_level", rules->chipsBox.keysPerLevel);
    Get(box, "weights", rules->chipsBox.weights);
    Get(box, "lookahead", rules->chipsBox.lookahead);
    const auto& invite = Section(root, "invite");
    Get(invite, "url_base", rules->invite.urlBase);
    Get(invite, "landing_seconds", rules->invite.landingSeconds);
    Get(invite, "active_levels", rules->invite.activeLevels);
    Get(invite, "redeem_daily_count", rules->invite.redeemDailyCount);
    Get(invite, "list_limit", rules->invite.listLimit);
    Get(invite, "history_days", rules->invite.historyDays);
    const auto& rank = Section(root, "rank");
    Get(rank, "cache_seconds", rules->rank.cacheSeconds);
    Get(rank, "per_page", rules->rank.perPage);
    Get(rank, "listed", rules->rank.listed);
    // The order of the list is kept because RankReward pays the first range that covers a place. A
    // missing or malformed list adds nothing.
    auto readRewards = [&](const char* key, std::vector<RankRules::Reward>& into) {
      auto it = rank.find(key);
      if (it == rank.end() || !it->is_array()) return;
      for (const auto& item : *it) {
        RankRules::Reward reward;
        Get(item, "first", reward.first);
        Get(item, "last", reward.last);
        Get(item, "amount", reward.amount);
        into.push_back(reward);
      }
    };
    readRewards("invite", rules->rank.invite);
    readRewards("point", rules->rank.point);
    const auto& mystery = Section(root, "mystery");
    Get(mystery, "daily_openings", rules->mystery.dailyOpenings);
    Get(mystery, "weights", rules->mystery.weights);
    Get(mystery, "pool", rules->mystery.pool);
    Get(mystery, "pool_percent", rules->mystery.poolPercent);
    Get(mystery, "history_limit", rules->mystery.historyLimit);
    // The key is the number of winning boxes as text, the form MysteryPrize builds with to_string
    // when it looks up its table.
    for (const auto& [count, table] : Section(mystery, "ad2chips").items()) {
      BlindBoxChips chips;
      Get(table, "operation", chips.operation);
      std::vector<std::vector<double>> options;
      Get(table, "options", options);
      // Assigned even when the JSON has no options, so an absent list becomes an empty one.
      // ValidateRules therefore tests for emptiness as well as presence.
      chips.options = options;
      rules->mystery.ad2chips[count] = chips;
    }
    // The flash sale has its own reader here and its own check, CheckSeckillRules, near the end of
    // ValidateRules.
    ReadSeckillRules(Section(root, "seckill"), rules->seckill);
    Get(Section(root, "final_target"), "chips", rules->finalTargetChips);
    Get(Section(root, "redeem"), "cash_per_exchange", rules->redeem.cashPerExchange);
    Get(Section(root, "redeem"), "min_cash", rules->redeem.minCash);
    Get(Section(root, "task"), "ingot_items", rules->taskIngotItems);
    Get(Section(root, "task"), "video_from_day", rules->taskVideoFromDay);
    Get(Section(root, "verification"), "every_ads", rules->verificationEveryAds);
    const auto& balance = Section(root, "balance");
    Get(balance, "rp_normal", rules->balanceRpNormal);
    Get(balance, "rp_large", rules->balanceRpLarge);

    // One record per group of the "ad2chips" test, keyed by the group name that the rules look up
    // for a player. The record is turned back into text because JsonInterface reads its types from
    // a string.
    for (const auto& [group, value] : Section(root, "ad2chips").items()) {
      auto record = JsonInterface::ToObject<Ad2Chips>(value.dump());
      if (!record) throw std::runtime_error("ad2chips." + group + " is not an Ad2Chips record");
      rules->ad2chips[group] = record;
    }
    // The one section with no fallback: without it the load fails. It goes through JsonInterface
    // like the records above, and a null result is an error.
    if (!root.contains("config")) throw std::runtime_error("no config section");
    rules->config = JsonInterface::ToObject<ConfigBean>(root["config"].dump());
    if (!rules->config) throw std::runtime_error("config is not a ConfigBean record");
  } catch (const std::exception& e) {
    // Wrong types and the explicit throws above end here alike, and the partly filled rules are
    // dropped.
    if (error) *error = std::string("rules: ") + e.what();
    return nullptr;
  }
  return rules;
}

// Only reads the rules and reports; it changes nothing. Checks go on after a fault, so each later
// block has to cope with a section that was already reported missing.
std::vector<std::string> ValidateRules(const RulesConfig& rules) {
  std::vector<std::string> faults;
  auto fault = [&](std::string line) { faults.push_back(std::move(line)); };
  const ConfigBean* config = rules.config.get();
  // Everything below dereferences config, so this is the one fault that ends the walk early.
  if (!config) {
    fault("config: missing");
    return faults;
  }
  // Every section of ConfigBean is sent; an empty one would leave a client panel without data.
  if (!config->life || config->life->max <= 0 || config->life->cd <= 0)
    fault("config.life: max and cd must be positive");
  // From here on, most missing sections are only reported. That is why the detailed checks further
  // down test the same pointers again before using them.
  if (!config->ad_unit || config->ad_unit->empty()) fault("config.ad_unit: missing");
  if (!config->item_group || config->item_group->empty()) fault("config.item_group: missing");
  if (!config->item_group_fixed) fault("config.item_group_fixed: missing");
  if (!config->rp_score) fault("config.rp_score: missing");
  if (!config->cash || config->cash->empty()) fault("config.cash: missing");
  if (!config->redeem) fault("config.redeem: missing");
  if (!config->chips_limit || !config->chips_limit->rpf_normal || !config->chips_limit->rpf_large)
    fault("config.chips_limit: rpf_normal and rpf_large needed");
  if (!config->spin) fault("config.spin: missing");
  if (!config->custom_invite) fault("config.custom_invite: missing");
  if (!config->sign) fault("config.sign: missing");
  if (!config->chips_box) fault("config.chips_box: missing");
  if (!config->task) fault("config.task: missing");
  if (!config->cash_ad) fault("config.cash_ad: missing");

  if (rules.flyerPaths.empty()) fault("catalogue.flyer_paths: empty");
  // As sets, the catalogue lists can be searched by id, and an id listed twice is checked once.
  std::set<std::int32_t> paths(rules.flyerPaths.begin(), rules.flyerPaths.end());
  std::set<std::int32_t> placements(rules.fixityPlacements.begin(), rules.fixityPlacements.end());
  // Checks one direction: each group in the config must belong to a catalogue id and hold known
  // items in positive numbers. The loops after it check the other direction.
  auto checkGroups = [&](const char* name, const auto& groups, const std::set<std::int32_t>& ids) {
    if (!groups) return;
    for (const auto& [key, items] : *groups) {
      std::int32_t id = ToId(key);
      if (!ids.count(id)) fault(std::string("config.") + name + "." + key + ": not in the catalogue");
      if (items.empty()) fault(std::string("config.") + name + "." + key + ": no items");
      for (const auto& [item, count] : items) {
        if (!IsKnownItem(ToId(item)) || count <= 0)
          fault(std::string("config.") + name + "." + key + "." + item + ": unknown item or count");
      }
    }
  };
  checkGroups("item_group", config->item_group, paths);
  checkGroups("item_group_fixed", config->item_group_fixed, placements);
  // Uses the real lookup rather than the keys seen above, which catches more. A key "01" passes
  // checkGroups as id 1, but FlyerItems asks for "1" and finds nothing, so it is reported here.
  for (std::int32_t id : paths) {
    if (!rules.FlyerItems(id)) fault("config.item_group: no items for flyer path " + std::to_string(id));
  }
  for (std::int32_t id : placements) {
    if (!rules.FixityItems(id)) fault("config.item_group_fixed: no items for placement " + std::to_string(id));
  }
  // Allows a first value of 0, which suits fixities. Flyer groups get the stricter test of their
  // own just below.
  auto checkGrowth = [&](const char* name, const GrowthRule& g) {
    if (g.first < 0 || g.max < g.first || g.everyLevels <= 0)
      fault(std::string("levels.") + name + ": needs 0 <= first <= max and every_levels > 0");
  };
  checkGrowth("flyer_groups", rules.flyerGroups);
  checkGrowth("fixities", rules.fixities);
  if (rules.flyerGroups.first <= 0) fault("levels.flyer_groups.first: a level needs flyers");
  // A maximum of 0 means no level asks for fixities, and only then may the catalogue list no
  // placements.
  if (rules.fixities.max > 0 && placements.empty()) fault("catalogue.fixity_placements: empty");
  // A below of -1 marks the band without an upper bound. Requiring it at the end means that a
  // search through the bands cannot run out without a match. The emptiness test must come first,
  // since back() on an empty list is undefined.
  auto checkBands = [&](const char* name, const std::vector<AmountBand>& bands) {
    if (bands.empty() || bands.back().below != -1)
      fault(std::string("levels.") + name + ": the last band must have no bound");
    for (const auto& b : bands) {
      if (b.min < 0 || b.max < b.min) fault(std::string("levels.") + name + ": needs 0 <= min <= max");
    }
  };
  checkBands("rp_normal", rules.rpNormalBands);
  checkBands("rp_large", rules.rpLargeBands);
  // Each test named here must offer at least one group that a player can be put in.
  static const char* kTests[] = {"ad2chips", "cost_life", "cash_line", "video", "inter", "native",
                                 "inter_full"};
  for (const char* test : kTests) {
    auto it = rules.abtests.find(test);
    if (it == rules.abtests.end() || it->second.empty()) fault(std::string("accounts.abtests.") + test + ": no groups");
  }
  // Each group needs a record of the same name. Without one, MysteryPrize treats the video's worth
  // as 0 for players of that group.
  if (auto it = rules.abtests.find("ad2chips"); it != rules.abtests.end()) {
    for (const auto& group : it->second) {
      if (!rules.ad2chips.count(group)) fault("ad2chips." + group + ": no rule for this group");
    }
  }
  if (rules.tokenDays <= 0) fault("clock.token_days: must be positive");
  if (rules.replyMemoryHours < 24) fault("clock.reply_memory_hours: at least a day");
  // A timestamp may lie a window before or after the server's time, so the span admitted is twice
  // the window. With 24 hours of memory, or 86400 seconds, the window can be at most 43200. The
  // 64-bit casts keep the hours times 3600 from overflowing.
  if (rules.timestampWindowSeconds <= 0 ||
      static_cast<std::int64_t>(rules.timestampWindowSeconds) >
          static_cast<std::int64_t>(rules.replyMemoryHours) * 3600 / 2)
    fault("clock.timestamp_window_seconds: positive and at most half the reply memory");
  // A report's replay key must outlive every timestamp the window still admits, and the
  // recent worth reads a day of reports.
  if (static_cast<std::int64_t>(rules.reportDays) * 86400 <
      std::max<std::int64_t>(86400, 2 * static_cast<std::int64_t>(rules.timestampWindowSeconds)))
    fault("storage.report_days: at least a day and twice the timestamp window");
  if (rules.tokenGraceSeconds < 0 || rules.tokenGraceSeconds > 86400)
    fault("storage.token_grace_seconds: 0 to a day");
  // An hourly rate of 0 switches a limit off, and its burst is then not examined. With any
  // positive rate the burst must be positive too.
  for (const auto& [name, limit] : {std::pair{"limits.logins_per_device", rules.loginsPerDevice},
                                    std::pair{"limits.logins_per_address", rules.loginsPerAddress},
                                    std::pair{"limits.new_players_per_address", rules.newPlayersPerAddress}}) {
    if (limit.perHour < 0 || (limit.perHour > 0 && limit.burst <= 0))
      fault(std::string(name) + ": a positive burst, and a rate of 0 (off) or more");
  }
  // OnlineSmallNext returns 0 to say that nothing is left, so an amount of 0 would look the same.
  // The length of the list is the daily allowance; an empty list passes and simply offers no
  // rewards.
  for (std::int32_t chips : rules.onlineSmall.chips) {
    if (chips <= 0) fault("online_small.chips: every amount must be positive");
  }
  // With a cooldown of 0 the next claim is due at once, since OnlineSmallClaim refuses only while
  // the elapsed time is below it.
  if (rules.onlineSmall.cooldownSeconds < 0) fault("online_small.cooldown_seconds: 0 or more");
  if (rules.cash.dailyCount < 0) fault("cash.daily_count: 0 or more");
  // The ranking pages read a place's reward from the first range that covers it; ranges that
  // overlap or run backwards would show a reward the table does not list in that order.
  if (rules.rank.perPage <= 0 || rules.rank.listed <= 0 || rules.rank.cacheSeconds < 0)
    fault("rank: per_page and listed positive, cache_seconds 0 or more");
  // after holds the highest place covered so far. [1,1], [2,3], [4,10] passes, while [1,3], [3,5]
  // fails because the second range starts at a place already taken. Gaps are accepted, and
  // RankReward gives 0 for the places in them.
  for (const auto& [name, table] : {std::pair{"rank.point", &rules.rank.point}, std::pair{"rank.invite", &rules.rank.invite}}) {
    std::int32_t after = 0;
    for (const auto& reward : *table) {
      if (reward.first <= after || reward.last < reward.first || !(reward.amount >= 0))
        fault(std::string(name) + ": ranges [first, last] must rise from 1 without overlap, amounts 0 or more");
      // Takes the larger value so that a range running backwards cannot lower the bound for the
      // ranges after it.
      after = std::max(after, reward.last);
    }
  }
  if (config->cash) {
    std::set<std::int32_t> ids;
    for (const auto& item : *config->cash) {
      if (!item) continue;
      // insert reports false in second when the id is already there, which marks a repeated tier.
      if (!ids.insert(item->id).second) fault("config.cash: tier " + std::to_string(item->id) + " twice");
      if (item->chips <= 0 || !(item->money > 0)) fault("config.cash." + std::to_string(item->id) + ": chips and money must be positive");
      // A tier that does not reset daily needs a limit on its withdrawals in all, and that count
      // comes from the server's own rules instead of the config sent to clients.
      if (item->daily_reset <= 0 && !rules.cash.lifetimeCounts.count(item->id))
        fault("cash.lifetime_counts: no count for tier " + std::to_string(item->id));
    }
  }
  if (rules.sign.orders.empty()) fault("sign.orders: no slots");
  if (rules.sign.minChips < 0 || rules.sign.maxChips < rules.sign.minChips) fault("sign: needs 0 <= min_chips <= max_chips");
  // The number of weights defines the valid orders, which run from 1 to that number.
  if (config->spin) {
    const auto orders = static_cast<std::int32_t>(rules.spin.weights.size());
    std::int32_t total = 0;
    // Counting a negative weight as minus a million drags the sum below zero, so one test covers
    // both faults: 5, -1, 3 gives -999992 and is reported, as is a list of zeros.
    for (std::int32_t w : rules.spin.weights) total += w < 0 ? -1000000 : w;
    if (orders == 0 || total <= 0) fault("spin.weights: one non-negative weight per order, not all 0");
    if (rules.spin.firstOrder < 1 || rules.spin.firstOrder > orders) fault("spin.first_order: not an order of the weights");
    if (!(rules.spin.doubledShare >= 0 && rules.spin.doubledShare <= 1)) fault("spin.doubled_share: 0 to 1");
    // Each order that can be drawn needs an item to show, except the one that pays nothing. Items
    // carry their order as text, hence the to_string, and null entries are passed over.
    for (std::int32_t order = 1; order <= orders; ++order) {
      bool listed = false;
      if (config->spin->items)
        for (const auto& item : *config->spin->items) listed |= item && item->order == std::to_string(order);
      if (!listed && order != rules.spin.noRewardOrder) fault("config.spin.items: no item of order " + std::to_string(order));
    }
  }
  if (rules.customSign.spinsPerDay <= 0) fault("custom_sign.spins_per_day: must be positive");
  for (const auto& m : rules.customSign.milestones) {
    char* end = nullptr;
    // The amount is text and must be a number to its last character: "0.3" passes, while "5x"
    // leaves end at the x. Empty text is tested separately because end would then already sit on
    // the terminator. strtod also accepts "nan" and "inf"; the negated range test rejects both,
    // since a comparison with NaN is false.
    double cash = std::strtod(m.cash.c_str(), &end);
    if (m.dayCount <= 0 || m.cash.empty() || *end != '\0' || !(cash > 0 && cash < 10000))
      fault("custom_sign.milestones: each needs day_count > 0 and a cash amount in yuan");
  }
  {
    // The weights belong to the server's rules and the rewards to the client's config, and both
    // are held to nine entries. Changing the number of rewards means changing both lists and both
    // tests together.
    const auto& box = rules.chipsBox;
    std::int32_t total = 0;
    for (std::int32_t w : box.weights) total += w < 0 ? -1000000 : w;
    if (box.weights.size() != 9 || total <= 0) fault("chips_box.weights: nine non-negative weights, not all 0");
    if (!config->chips_box || !config->chips_box->key_rewards || config->chips_box->key_rewards->size() != 9)
      fault("config.chips_box.key_rewards: exactly nine rewards");
    if (!(box.fillShare >= 0 && box.fillShare <= 1) || box.minChips < 1 || box.keysPerLevel < 0 || box.lookahead < 25)
      fault("chips_box: fill_share 0 to 1, min_chips at least 1, keys_per_level 0 or more, lookahead at least 25");
  }
  // The minimum must be above 0 because RedeemApply refuses only amounts below it: with a minimum
  // of 0, a full progress bar and no rebate money, it would grant a withdrawal of 0 yuan.
  if (!(rules.redeem.cashPerExchange >= 0 && rules.redeem.cashPerExchange < 1000) ||
      !(rules.redeem.minCash > 0 && rules.redeem.minCash < 1000))
    fault("redeem: cash_per_exchange 0 or more and min_cash above 0, in yuan");
  if (config->redeem) {
    for (const auto& [order, item] : *config->redeem) {
      // RedeemExchange looks the order up as text, so the key has to be spelled exactly as the
      // client will send it.
      if (!IsOrderKey(order)) fault("config.redeem." + order + ": the order must be a whole number from 1");
      // Progress adds up and is capped at 100, so an exchange worth 40 fills the bar on the third
      // time: 40, 80, 100. Item counts must be positive because RedeemExchange subtracts them from
      // what the player owns, and a negative count would add items.
      if (!item || !item->items || item->items->empty() || item->progress <= 0 || item->progress > 100)
        fault("config.redeem." + order + ": needs items and a progress of 1 to 100");
      else
        for (const auto& [id, count] : *item->items)
          if (!IsKnownItem(ToId(id)) || count <= 0) fault("config.redeem." + order + "." + id + ": unknown item or count");
    }
  }
  // These ids are already numbers in the rules, so they need no conversion before the test.
  for (std::int32_t id : rules.taskIngotItems)
    if (!IsKnownItem(id)) fault("task.ingot_items: " + std::to_string(id) + " is no item");
  if (config->custom_invite) {
    const auto& invite = *config->custom_invite;
    if (!invite.redeem || invite.redeem->empty()) fault("config.custom_invite.redeem: no tiers");
    else
      for (const auto& [tier, money] : *invite.redeem)
        if (ToId(tier) < 1 || ToId(tier) > 99 || !(money > 0 && money < 10000))
          fault("config.custom_invite.redeem." + tier + ": a tier 1 to 99 of a positive yuan amount");
    // Takes the name as a string so that the same test can report the large task and each small
    // task under its own key. A null task is a fault; a reward of 0 is not.
    auto checkTask = [&](const std::string& name, const wire::Ptr<InviteTaskBean>& task) {
      if (!task || !(task->target > 0 && task->target < 100000) || !(task->reward >= 0 && task->reward < 10000))
        fault("config.custom_invite." + name + ": a target above 0 and a reward of 0 or more");
    };
    checkTask("large_task", invite.large_task);
    // Small tasks are optional as a group, unlike the large task, but each one listed must be
    // complete.
    if (invite.small_task)
      for (const auto& [key, task] : *invite.small_task) {
        if (ToId(key) < 1 || ToId(key) > 99) fault("config.custom_invite.small_task." + key + ": keys are 1 to 99");
        checkTask("small_task." + key, task);
      }
    // A share of the worth, not a percentage: 0.1 stands for a tenth.
    if (!(invite.cash_rate >= 0 && invite.cash_rate <= 1)) fault("config.custom_invite.cash_rate: 0 to 1");
  }
  {
    const auto& invite = rules.invite;
    // An empty base is accepted, and testing for it first is what allows back() to be called.
    if (!invite.urlBase.empty() && invite.urlBase.back() != '/' ) fault("invite.url_base: ends with /");
    if (invite.landingSeconds <= 0 || invite.activeLevels < 1 || invite.redeemDailyCount < 0 ||
        invite.listLimit < 1 || invite.historyDays < 1)
      fault("invite: landing_seconds, active_levels, list_limit and history_days positive, redeem_daily_count 0 or more");
  }
  if (rules.rank.cacheSeconds < 1 || rules.rank.perPage < 1 || rules.rank.listed < 1)
    fault("rank: cache_seconds, per_page and listed must be positive");
  // Adds to the earlier walk over these tables: a range must also end within the listed places,
  // and its amount must be above 0. With 100 places listed, a range of 51 to 120 is a fault here
  // even though it rises correctly.
  for (const auto* table : {&rules.rank.invite, &rules.rank.point}) {
    std::int32_t after = 0;
    for (const auto& reward : *table) {
      if (reward.first <= after || reward.last < reward.first || reward.last > rules.rank.listed ||
          !(reward.amount > 0 && reward.amount < 100000))
        fault("rank: reward ranges rise without overlap within the listed ranks, each of a positive amount");
      after = reward.last;
    }
  }
  // The check returns its complaint as text, and empty text means there is none. It adds at most
  // one line to the list.
  if (std::string why = CheckSeckillRules(rules.seckill); !why.empty()) fault(why);
  {
    // MysteryNext draws an index from 0 to 2 and adds 1, giving 1 to 3 boxes. A fourth weight
    // could draw 4 boxes, for which no prize table is required below.
    const auto& m = rules.mystery;
    std::int32_t total = 0;
    for (std::int32_t w : m.weights) total += w < 0 ? -1000000 : w;
    if (m.weights.size() != 3 || total <= 0) fault("mystery.weights: three non-negative weights (1, 2, 3 boxes), not all 0");
    if (m.dailyOpenings < 0 || m.pool < 0) fault("mystery: daily_openings and pool 0 or more");
    // A true percentage, since MysteryPoolShare divides by 100: a pool of 1000000 at 5 percent
    // pays 50000 to an opening that wins all three boxes.
    if (!(m.poolPercent >= 0 && m.poolPercent <= 100) || m.historyLimit < 0)
      fault("mystery: pool_percent 0 to 100, history_limit 0 or more");
    // Every count that can be drawn needs its own table; MysteryPrize pays 0 when it finds none.
    for (const char* count : {"1", "2", "3"}) {
      auto it = m.ad2chips.find(count);
      bool sound = it != m.ad2chips.end() && it->second.options && !it->second.options->empty();
      if (sound) {
        const auto& op = it->second.operation;
        sound = op == ">" || op == ">=" || op == "<" || op == "<=";
        // The size is tested before the second element is read, and once sound is false no further
        // pair is read. A worth of 0.5 with a factor of 0.5 pays 0.5 * 10000 * 0.5 = 2500 chips.
        // MysteryPrize stops at the first pair that holds, so the order of pairs matters: with
        // ">", larger thresholds have to come first or they are never reached.
        for (const auto& pair : *it->second.options) sound = sound && pair.size() == 2 && pair[1] >= 0 && pair[1] < 1000;
      }
      if (!sound) fault(std::string("mystery.ad2chips.") + count + ": an operation of > >= < <= and [threshold, factor] pairs");
    }
  }
  if (rules.taskVideoFromDay < 0) fault("task.video_from_day: 0 or more");
  if (rules.finalTargetChips <= 0) fault("final_target.chips: must be positive");
  // The first target must be above 0, while a step of 0 is accepted and only a negative one is a
  // fault.
  if (rules.scoreFirstTarget <= 0 || rules.scoreTargetStep < 0) fault("score: targets must be positive");
  return faults;
}

}  // namespace server
