/*
 * Plain data records that pair their members with JSON keys through a static Fields() table.
 * LoginBean is the root: it inherits the balance, life and game pointers and adds pointers to the
 * sign-in, cash, redeem, profile, piggy bank and task records. Nested records hang on wire::Ptr,
 * which can be null, so a reader has to test each step on the way down. The records hold no logic
 * and check no values.
 */
#pragma once
// Records of the login answer and the player state it carries (sign-in, cash-out, redeem,
// piggy bank, tasks).

#include <cstdint>
#include <string>

#include "client/net/wire/player_records.h"
#include "client/net/wire/wire_types.h"

// The scalars start at zero, so a zero here does not tell a value that was set to 0 from one that
// was never filled in.
struct SignBean {
  int32_t position = 0;
  int32_t count = 0;
  // A wire::List can be unset as well as empty; test it before use, as RpfSwitch::GetMultiple does
  // with its options.
  wire::List<int32_t> orders;
  int32_t sign_chance = 0;
  int32_t auto_ad_count = 0;
  int32_t sign_streak = 0;
  int32_t sign_count = 0;
  int32_t sign_min_chips = 0;
  int32_t sign_max_chips = 0;

  // The table ties a wire key to a member. Renaming a member leaves the wire format alone, while
  // changing the quoted key changes it. A member without an entry here stays unknown to code that
  // walks the table.
  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("position", &SignBean::position),
        wire::Field("count", &SignBean::count),
        wire::Field("orders", &SignBean::orders),
        wire::Field("sign_chance", &SignBean::sign_chance),
        wire::Field("auto_ad_count", &SignBean::auto_ad_count),
        wire::Field("sign_streak", &SignBean::sign_streak),
        wire::Field("sign_count", &SignBean::sign_count),
        wire::Field("sign_min_chips", &SignBean::sign_min_chips),
        wire::Field("sign_max_chips", &SignBean::sign_max_chips));
  }
};

// Cash-out state: `count` maps a cash option id to the withdrawals left.
struct CashBean {
  wire::Map<int32_t> count;
  // The money amounts in this record are floats with about seven significant digits, unlike chips,
  // which are whole numbers.
  float user_worth = 0;
  float cash_total_money = 0;
  float cash_daily_money = 0;
  int32_t cash_daily_count = 0;
  int32_t daily_ad_count = 0;
  int32_t day_count = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("count", &CashBean::count),
        wire::Field("user_worth", &CashBean::user_worth),
        wire::Field("cash_total_money", &CashBean::cash_total_money),
        wire::Field("cash_daily_money", &CashBean::cash_daily_money),
        wire::Field("cash_daily_count", &CashBean::cash_daily_count),
        wire::Field("daily_ad_count", &CashBean::daily_ad_count),
        wire::Field("day_count", &CashBean::day_count));
  }
};

struct CashHistory {
  int32_t cash_id = 0;
  int32_t status = 0;
  float money = 0;
  // Chips are 64-bit here as in Balance, since int32_t would end at 2147483647; at ten-thousandths
  // of a yuan that is about 214748 yuan.
  int64_t chips = 0;
  int64_t timestamp = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("cash_id", &CashHistory::cash_id),
        wire::Field("status", &CashHistory::status),
        wire::Field("money", &CashHistory::money),
        wire::Field("chips", &CashHistory::chips),
        wire::Field("timestamp", &CashHistory::timestamp));
  }
};

struct RedeemBean {
  // This "cash" is text, whereas the "cash" of LoginBean is a CashBean object; the same key has a
  // different type at each level.
  std::string cash;
  int32_t redeem_progress = 0;
  wire::Map<int32_t> items;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("cash", &RedeemBean::cash),
        wire::Field("redeem_progress", &RedeemBean::redeem_progress),
        wire::Field("items", &RedeemBean::items));
  }
};

// A WeChat user profile. Every field is text, sex included, and stays an empty string until it is
// filled in.
struct Weixin {
  // WeChat gives one user the same unionid across the apps of one open-platform account, while the
  // nickname can change at any time.
  std::string unionid;
  std::string nickname;
  std::string sex;
  std::string province;
  std::string city;
  std::string country;
  std::string headimgurl;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("unionid", &Weixin::unionid),
        wire::Field("nickname", &Weixin::nickname),
        wire::Field("sex", &Weixin::sex),
        wire::Field("province", &Weixin::province),
        wire::Field("city", &Weixin::city),
        wire::Field("country", &Weixin::country),
        wire::Field("headimgurl", &Weixin::headimgurl));
  }
};

struct RpOfflineNormal {
  int32_t count = 0;
  // Wider than the count beside it, to match the 64-bit chips of Balance.
  int64_t chips = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("count", &RpOfflineNormal::count),
        wire::Field("chips", &RpOfflineNormal::chips));
  }
};

// The piggy bank.
struct ChipsBoxInfo {
  int64_t chips = 0;
  int32_t key_count = 0;
  int32_t chance = 0;
  // May be unset, so test it before reading an element.
  wire::List<int32_t> next_reward;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("chips", &ChipsBoxInfo::chips),
        wire::Field("key_count", &ChipsBoxInfo::key_count),
        wire::Field("chance", &ChipsBoxInfo::chance),
        wire::Field("next_reward", &ChipsBoxInfo::next_reward));
  }
};

struct OnlineSmall {
  int32_t chance = 0;
  int32_t next = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("chance", &OnlineSmall::chance),
        wire::Field("next", &OnlineSmall::next));
  }
};

// One task's state. Nothing here keeps value at or below target, so code that shows a ratio must
// handle a larger value and a target of 0.
struct TaskProgressInfo {
  int32_t order = 0;
  int32_t value = 0;
  int32_t target = 0;
  int32_t level = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("order", &TaskProgressInfo::order),
        wire::Field("value", &TaskProgressInfo::value),
        wire::Field("target", &TaskProgressInfo::target),
        wire::Field("level", &TaskProgressInfo::level));
  }
};

// One fixed slot per task, under the same four names that TaskItemInfo::name uses. A further task
// needs both a new member and a new Fields() entry. A slot can be null independently of the
// others.
struct TaskProgress {
  wire::Ptr<TaskProgressInfo> sign;
  wire::Ptr<TaskProgressInfo> ad;
  wire::Ptr<TaskProgressInfo> ingot;
  wire::Ptr<TaskProgressInfo> spin;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("sign", &TaskProgress::sign),
        wire::Field("ad", &TaskProgress::ad),
        wire::Field("ingot", &TaskProgress::ingot),
        wire::Field("spin", &TaskProgress::spin));
  }
};

struct TaskInfo {
  // Reaching a single task takes two pointer tests: first progress, then the slot inside it, such
  // as progress->sign.
  wire::Ptr<TaskProgress> progress;
  int32_t score = 0;
  wire::List<int32_t> redeemed;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("progress", &TaskInfo::progress),
        wire::Field("score", &TaskInfo::score),
        wire::Field("redeemed", &TaskInfo::redeemed));
  }
};

// A progress update for one task ("ad", "sign", "ingot" or "spin").
struct TaskItemInfo {
  // Plain text that is not checked here, so code that picks a TaskProgress slot by it must expect
  // a name that matches none.
  std::string name;
  int32_t amount = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("name", &TaskItemInfo::name),
        wire::Field("amount", &TaskItemInfo::amount));
  }
};

// 0 no upgrade, 2 forced, 3 optional.
struct UpgradeCheck {
  // The starting value 0 means that a record nobody filled in asks for no upgrade.
  int32_t upgrade = 0;
  int32_t version = 0;
  std::string file;
  std::string url;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("upgrade", &UpgradeCheck::upgrade),
        wire::Field("version", &UpgradeCheck::version),
        wire::Field("file", &UpgradeCheck::file),
        wire::Field("url", &UpgradeCheck::url));
  }
};

// The login answer: identity and token, and every record the game starts from.
struct LoginBean : LifeGameBalance {
  int64_t user_id = 0;
  std::string authorization;
  // Separate from Weixin::country: that one sits inside the "weixin" object, so the equal keys do
  // not collide.
  std::string country;
  int32_t country_code = 0;
  int32_t date = 0;
  wire::Map<std::string> abtest_tags;
  // From here on most members are optional sub-records; a null pointer means that the answer
  // object holds no such record, which differs from a record full of zeros.
  wire::Ptr<SignBean> sign;
  wire::Ptr<CashBean> cash;
  wire::Ptr<RedeemBean> redeem;
  int64_t verification_check = 0;
  wire::Ptr<Weixin> weixin;
  wire::Ptr<RpOfflineNormal> rp_offline_normal;
  wire::Ptr<ChipsBoxInfo> chips_box;
  wire::Ptr<OnlineSmall> online_small;
  wire::Ptr<TaskInfo> task;

  static constexpr auto Fields() {
    // This Fields() hides the inherited one, so the base table has to be joined in by hand;
    // without it balance, life and game would drop out of the table. The base entries come first,
    // followed by the login's own. Pointers to base members work on a LoginBean too, so the
    // inherited entries need no rewriting.
    return std::tuple_cat(LifeGameBalance::Fields(), std::make_tuple(
        wire::Field("user_id", &LoginBean::user_id),
        wire::Field("authorization", &LoginBean::authorization),
        wire::Field("country", &LoginBean::country),
        wire::Field("country_code", &LoginBean::country_code),
        wire::Field("date", &LoginBean::date),
        wire::Field("abtest_tags", &LoginBean::abtest_tags),
        wire::Field("sign", &LoginBean::sign),
        wire::Field("cash", &LoginBean::cash),
        wire::Field("redeem", &LoginBean::redeem),
        wire::Field("verification_check", &LoginBean::verification_check),
        wire::Field("weixin", &LoginBean::weixin),
        wire::Field("rp_offline_normal", &LoginBean::rp_offline_normal),
        wire::Field("chips_box", &LoginBean::chips_box),
        wire::Field("online_small", &LoginBean::online_small),
        wire::Field("task", &LoginBean::task)));
  }
};
