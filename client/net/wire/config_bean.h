/*
 * Describes the configuration as a tree of records: Configs wraps one ConfigBean, whose members
 * are the sections for each feature. Each record lists its members in a static Fields() tuple, so
 * a new setting needs both a member and an entry there. Sections are wire::Ptr and can be null,
 * and a wire::List can lack a value altogether, which is not the same as being empty. Little is
 * computed here: AdUnitCustom picks an ad unit and ConfigRefresh finds the next day change, both
 * without changing the record. CashItem and RedeemItem also carry a value that the client adds
 * afterwards.
 */
#pragma once
// The server's game configuration: lives, ad units, day changes, item groups, cash-out and
// redeem options, red-packet bounds, wheel, invitations, sign-in, piggy bank and tasks.

#include <cstdint>
#include <string>

#include "client/net/wire/wire_types.h"

// Most refilled lives and seconds per life.
struct LifeConfig {
  int32_t max = 0;
  // With max 5 and cd 600, a refill from no lives takes 5 * 600 = 3000 seconds. The default is 0,
  // so code that divides by cd has to rule that out first.
  int32_t cd = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("max", &LifeConfig::max),
        wire::Field("cd", &LifeConfig::cd));
  }
};

// Ad unit ids per test group; X is the default group.
struct AdUnitCustom {
  std::string country;
  // GetAdUnit() matches the group name exactly, so "A" selects this list while "a" counts as
  // unknown and selects X.
  wire::List<std::string> A;
  wire::List<std::string> B;
  wire::List<std::string> C;
  wire::List<std::string> D;
  wire::List<std::string> E;
  wire::List<std::string> F;
  // Stands in for a list that is missing, not for one that is present but empty: with A set to an
  // empty list, group "A" gets an empty text even when X has units.
  wire::List<std::string> X;

  // The first unit id of the group's list, or of X for an unknown group or a missing list;
  // empty when the chosen list is missing or empty.
  std::string GetAdUnit(const std::string& group) const;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("country", &AdUnitCustom::country),
        wire::Field("A", &AdUnitCustom::A),
        wire::Field("B", &AdUnitCustom::B),
        wire::Field("C", &AdUnitCustom::C),
        wire::Field("D", &AdUnitCustom::D),
        wire::Field("E", &AdUnitCustom::E),
        wire::Field("F", &AdUnitCustom::F),
        wire::Field("X", &AdUnitCustom::X));
  }
};

// Server times at which the server's day changes.
struct ConfigRefresh {
  // The times need not be sorted, because the search keeps the smallest one above serverNow. With
  // 3000, 1000 and 2000 and serverNow at 2000 the result is 3000, since a change at exactly
  // serverNow has already happened. A missing list gives -1.
  wire::List<int64_t> login;

  // The first day change after `serverNow`; -1 when none is left.
  int64_t GetServerTodayEndTime(int64_t serverNow) const;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("login", &ConfigRefresh::login));
  }
};

// One cash-out option. `surplus` is filled in by the client.
struct CashItem {
  int32_t id = 0;
  int64_t chips = 0;
  // A float holds whole numbers exactly up to 16777216 and rounds fractions such as 0.1, so
  // compare amounts with that in mind.
  float money = 0;
  int32_t daily_reset = 0;
  // Listed in Fields() like the server's own members, so a walk over the fields includes it too.
  int32_t surplus = 0;

  // Every member is a plain number, so the copy shares nothing with the original and its surplus
  // can change without touching the configuration.
  std::shared_ptr<CashItem> Clone() const { return std::make_shared<CashItem>(*this); }
  // Orders by id alone, so items with equal ids count as equivalent whatever their amounts.
  // ConfigBean::cash holds pointers, so a sort by id has to compare the items they point to.
  bool operator<(const CashItem& other) const { return id < other.id; }

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("id", &CashItem::id),
        wire::Field("chips", &CashItem::chips),
        wire::Field("money", &CashItem::money),
        wire::Field("daily_reset", &CashItem::daily_reset),
        wire::Field("surplus", &CashItem::surplus));
  }
};

// One redeem option; `order` is filled in by the client from its key.
struct RedeemItem {
  // A map from item key to a whole number, kept apart from progress, which is a single number for
  // the whole option.
  wire::Map<int32_t> items;
  int32_t progress = 0;
  // The key lives in the ConfigBean::redeem map and not in the item, so an item taken out of the
  // map can be traced back only once this is set.
  std::string order;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("items", &RedeemItem::items),
        wire::Field("progress", &RedeemItem::progress),
        wire::Field("order", &RedeemItem::order));
  }
};

struct ChipsLimitBean {
  // The bounds are stored as received; this record does not compare min with max.
  int32_t min = 0;
  int32_t max = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("min", &ChipsLimitBean::min),
        wire::Field("max", &ChipsLimitBean::max));
  }
};

struct ChipsLimit {
  // Each kind has its own bounds and its own pointer, so one can be present while the other is
  // null.
  wire::Ptr<ChipsLimitBean> rpf_large;
  wire::Ptr<ChipsLimitBean> rpf_normal;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("rpf_large", &ChipsLimit::rpf_large),
        wire::Field("rpf_normal", &ChipsLimit::rpf_normal));
  }
};

struct RewardInfo {
  // Decides equality by itself: Equals() ignores type and amount, so two rewards with the same
  // order and amounts of 5 and 10 are equal. A null argument is never equal.
  std::string order;
  int32_t type = 0;
  float amount = 0;

  // Rewards are the same reward when their order is.
  bool Equals(const RewardInfo* other) const { return other && other->order == order; }

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("order", &RewardInfo::order),
        wire::Field("type", &RewardInfo::type),
        wire::Field("amount", &RewardInfo::amount));
  }
};

struct SpinConfig {
  int32_t daily_life = 0;
  // The entries are pointers, so compare rewards through Equals(); comparing the pointers tells
  // only whether they are the same object.
  wire::List<wire::Ptr<RewardInfo>> items;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("daily_life", &SpinConfig::daily_life),
        wire::Field("items", &SpinConfig::items));
  }
};

struct InviteTaskBean {
  // Target and reward are both floats, so a progress value that is a whole number is converted
  // when it is compared with them.
  float target = 0;
  float reward = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("target", &InviteTaskBean::target),
        wire::Field("reward", &InviteTaskBean::reward));
  }
};

struct InviteConfigBean {
  wire::Map<float> redeem;
  wire::Ptr<InviteTaskBean> large_task;
  // Many small tasks are kept by key, while large_task is a single record of the same type.
  wire::Map<wire::Ptr<InviteTaskBean>> small_task;
  float cash_rate = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("redeem", &InviteConfigBean::redeem),
        wire::Field("large_task", &InviteConfigBean::large_task),
        wire::Field("small_task", &InviteConfigBean::small_task),
        wire::Field("cash_rate", &InviteConfigBean::cash_rate));
  }
};

struct SignConfig {
  // A fractional number, unlike first_day_chips; storing a product of the two in an integer drops
  // the fraction.
  float ad_rate = 0;
  int32_t first_day_chips = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("ad_rate", &SignConfig::ad_rate),
        wire::Field("first_day_chips", &SignConfig::first_day_chips));
  }
};

struct ChipsBoxConfig {
  // Uses the same RewardInfo as the wheel, so the equality rule by order holds here as well.
  wire::List<wire::Ptr<RewardInfo>> key_rewards;
  float rate = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("key_rewards", &ChipsBoxConfig::key_rewards),
        wire::Field("rate", &ChipsBoxConfig::rate));
  }
};

struct TaskTargetConfig {
  // Each kind of task has its own list of targets, and each list can be missing independently of
  // the others.
  wire::List<int32_t> sign;
  wire::List<int32_t> ad;
  wire::List<int32_t> ingot;
  wire::List<int32_t> spin;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("sign", &TaskTargetConfig::sign),
        wire::Field("ad", &TaskTargetConfig::ad),
        wire::Field("ingot", &TaskTargetConfig::ingot),
        wire::Field("spin", &TaskTargetConfig::spin));
  }
};

struct TaskRedeemConfig {
  // One step of the redeem list in TaskConfig: the amount needed and the chips given for it.
  int32_t need = 0;
  int32_t reward_chips = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("need", &TaskRedeemConfig::need),
        wire::Field("reward_chips", &TaskRedeemConfig::reward_chips));
  }
};

struct TaskConfig {
  wire::Ptr<TaskTargetConfig> targets;
  // Separate from targets and redeem, so nothing in this record ties the lengths of the three
  // together.
  wire::List<int32_t> scores;
  wire::List<wire::Ptr<TaskRedeemConfig>> redeem;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("targets", &TaskConfig::targets),
        wire::Field("scores", &TaskConfig::scores),
        wire::Field("redeem", &TaskConfig::redeem));
  }
};

// The game configuration the server hands out after login.
struct ConfigBean {
  wire::Ptr<LifeConfig> life;
  // Two levels of keys lead to an AdUnitCustom, so a lookup can fail at either level, or find a
  // null pointer, before GetAdUnit() can be called.
  wire::Map<wire::OrderedMap<wire::Ptr<AdUnitCustom>>> ad_unit;
  wire::Ptr<ConfigRefresh> refresh;
  wire::Map<wire::OrderedMap<int32_t>> item_group;
  // Has the same shape as item_group but its own key, so a lookup in one never sees entries of the
  // other.
  wire::Map<wire::OrderedMap<int32_t>> item_group_fixed;
  wire::Map<int32_t> rp_score;
  wire::List<wire::Ptr<CashItem>> cash;
  wire::Map<wire::Ptr<RedeemItem>> redeem;
  wire::Ptr<ChipsLimit> chips_limit;
  wire::Ptr<SpinConfig> spin;
  wire::Ptr<InviteConfigBean> custom_invite;
  wire::Ptr<SignConfig> sign;
  wire::Ptr<ChipsBoxConfig> chips_box;
  wire::Ptr<TaskConfig> task;
  wire::Map<wire::OrderedMap<int32_t>> cash_ad;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("life", &ConfigBean::life),
        wire::Field("ad_unit", &ConfigBean::ad_unit),
        wire::Field("refresh", &ConfigBean::refresh),
        wire::Field("item_group", &ConfigBean::item_group),
        wire::Field("item_group_fixed", &ConfigBean::item_group_fixed),
        wire::Field("rp_score", &ConfigBean::rp_score),
        wire::Field("cash", &ConfigBean::cash),
        wire::Field("redeem", &ConfigBean::redeem),
        wire::Field("chips_limit", &ConfigBean::chips_limit),
        wire::Field("spin", &ConfigBean::spin),
        wire::Field("custom_invite", &ConfigBean::custom_invite),
        wire::Field("sign", &ConfigBean::sign),
        wire::Field("chips_box", &ConfigBean::chips_box),
        wire::Field("task", &ConfigBean::task),
        wire::Field("cash_ad", &ConfigBean::cash_ad));
  }
};

struct Configs {
  // The extra level matches an answer that nests the configuration under "config"; it is null when
  // that key brought nothing.
  wire::Ptr<ConfigBean> config;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("config", &Configs::config));
  }
};
