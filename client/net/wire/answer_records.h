/*
 * Pairs the members of each answer record with their wire names through a static Fields() tuple,
 * so code that goes through the tuple can handle a record without knowing its type. The quoted
 * name is the agreement with the server: a member can be renamed together with its pointer, but
 * its string has to stay. Many records join one result with a Balance, and some only wrap a list
 * under a key. MessageList is a bare std::vector, so unlike a wire::List it has no missing state.
 * A wire::Ptr that was not set is null, so callers test it before reading.
 */
#pragma once
// The `data` records of the game server's answers, one per family of endpoints.

#include <cstdint>
#include <string>

#include "client/net/wire/activity_records.h"
#include "client/net/wire/login_records.h"
#include "client/net/wire/player_records.h"
#include "client/net/wire/wire_types.h"

// The final-target answer is a plain map of texts.
using FinalTargetBean = wire::OrderedMap<std::string>;
// An answer whose data the caller does not read.
struct EmptyBean {
  // The empty tuple keeps the Fields() interface and gives a walk over the fields nothing to
  // visit.
  static constexpr auto Fields() { return std::tuple<>(); }
};

// The message list answer.
using MessageList = std::vector<wire::Ptr<struct MessageBean>>;

// One message of the message list answer (the answer's data is a list of these).
struct MessageBean {
  int64_t id = 0;
  int64_t user_id = 0;
  std::string type;
  std::string text;
  // The values here and in items are texts, so a reader that needs a number has to convert it.
  wire::Map<std::string> data;
  wire::Map<std::string> items;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("id", &MessageBean::id),
        wire::Field("user_id", &MessageBean::user_id),
        wire::Field("type", &MessageBean::type),
        wire::Field("text", &MessageBean::text),
        wire::Field("data", &MessageBean::data),
        wire::Field("items", &MessageBean::items));
  }
};

struct MessageMarkBean {
  // Stays null unless a balance is filled in, which is different from a Balance whose amounts are
  // zero.
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("balance", &MessageMarkBean::balance));
  }
};

struct SignBalance {
  // Sign and balance are separate pointers, so either can be present without the other and each
  // needs its own null test.
  wire::Ptr<SignBean> sign;
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("sign", &SignBalance::sign),
        wire::Field("balance", &SignBalance::balance));
  }
};

struct CashApply {
  wire::Ptr<CashBean> cash;
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("cash", &CashApply::cash),
        wire::Field("balance", &CashApply::balance));
  }
};

struct CashHistoryBean {
  // The list itself may hold no value, which is different from a list with no entries. Test it
  // before going through it, and then test the entries, which are pointers.
  wire::List<wire::Ptr<CashHistory>> cash_history;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("cash_history", &CashHistoryBean::cash_history));
  }
};

struct RedeemBalance {
  wire::Ptr<RedeemBean> redeem;
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("redeem", &RedeemBalance::redeem),
        wire::Field("balance", &RedeemBalance::balance));
  }
};

struct ScoreBean {
  wire::Ptr<Score> rp_score;
  // A plain number, so a missing value and a real 0 look the same; rp_score, being a pointer, can
  // tell them apart.
  int32_t rp_score_normal = 0;
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("rp_score", &ScoreBean::rp_score),
        wire::Field("rp_score_normal", &ScoreBean::rp_score_normal),
        wire::Field("balance", &ScoreBean::balance));
  }
};

struct SpinSignBalance {
  wire::Ptr<SpinInfo> spin;
  wire::Ptr<Balance> balance;
  // Independent of spin and balance: a null here says nothing about the other two.
  wire::Ptr<CustomSign> custom_sign;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("spin", &SpinSignBalance::spin),
        wire::Field("balance", &SpinSignBalance::balance),
        wire::Field("custom_sign", &SpinSignBalance::custom_sign));
  }
};

struct SeckillBalance {
  wire::Ptr<CustomSeckillInfo> custom_seckill;
  wire::Ptr<Balance> balance;
  // Starts at 0, so an answer without this key reads the same as one that sends 0.
  int32_t hit = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("custom_seckill", &SeckillBalance::custom_seckill),
        wire::Field("balance", &SeckillBalance::balance),
        wire::Field("hit", &SeckillBalance::hit));
  }
};

struct BlindBoxInfo {
  // The wire name differs from the type name, so look for custom_mystery when following this value
  // through an answer.
  wire::Ptr<BlindBox> custom_mystery;
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("custom_mystery", &BlindBoxInfo::custom_mystery),
        wire::Field("balance", &BlindBoxInfo::balance));
  }
};

struct BlindBoxHistory {
  // The entries are BlindBoxRecent records, not the BlindBox that BlindBoxInfo carries.
  wire::List<wire::Ptr<BlindBoxRecent>> custom_mystery_history;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("custom_mystery_history", &BlindBoxHistory::custom_mystery_history));
  }
};

struct InviteInfoBean {
  wire::Ptr<CustomInviteBean> custom_invite;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("custom_invite", &InviteInfoBean::custom_invite));
  }
};

struct InviteRHistoryBean {
  // Holds the redeem entries; the cash entries have their own key and element type in
  // InviteCHistoryBean.
  wire::List<wire::Ptr<InviteRHistory>> custom_invite_redeem_history;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("custom_invite_redeem_history", &InviteRHistoryBean::custom_invite_redeem_history));
  }
};

struct InviteCHistoryBean {
  wire::List<wire::Ptr<InviteCHistory>> custom_invite_cash_history;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("custom_invite_cash_history", &InviteCHistoryBean::custom_invite_cash_history));
  }
};

struct InviteRankInfo {
  // A single InviteRankMine, while the rows of InviteRankList are InviteRankItemModel records.
  wire::Ptr<InviteRankMine> custom_rank;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("custom_rank", &InviteRankInfo::custom_rank));
  }
};

struct InviteRankList {
  wire::List<wire::Ptr<InviteRankItemModel>> list;
  int32_t total = 0;
  int32_t page = 0;
  // A text, unlike the numeric end_timestamp of the flash sale rounds, so it has to be converted
  // before it is compared with a clock value.
  std::string expire_timestamp;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("list", &InviteRankList::list),
        wire::Field("total", &InviteRankList::total),
        wire::Field("page", &InviteRankList::page),
        wire::Field("expire_timestamp", &InviteRankList::expire_timestamp));
  }
};

struct InviteRankConfig {
  // Both lists use the same item type, so only the key tells an invite entry from a point entry.
  wire::List<wire::Ptr<InviteRankConfigItemModel>> invite;
  wire::List<wire::Ptr<InviteRankConfigItemModel>> point;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("invite", &InviteRankConfig::invite),
        wire::Field("point", &InviteRankConfig::point));
  }
};

struct ChipsBoxBean {
  wire::Ptr<ChipsBoxInfo> chips_box;
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("chips_box", &ChipsBoxBean::chips_box),
        wire::Field("balance", &ChipsBoxBean::balance));
  }
};

struct OnlineSmallBean {
  wire::Ptr<OnlineSmall> online_small;
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("online_small", &OnlineSmallBean::online_small),
        wire::Field("balance", &OnlineSmallBean::balance));
  }
};

struct TaskBean {
  // Null until filled in, like balance; test each before reading through it.
  wire::Ptr<TaskInfo> task;
  wire::Ptr<Balance> balance;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("task", &TaskBean::task),
        wire::Field("balance", &TaskBean::balance));
  }
};
