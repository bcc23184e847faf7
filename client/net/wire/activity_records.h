/*
 * Gives the activity answers a typed form: plain structs whose members have starting values, each
 * with a Fields() table that ties its members to their names on the wire. Larger answers are built
 * from smaller records through wire::Ptr, wire::List and wire::Map, so code that walks a table can
 * go on into the nested ones. The flash-sale record alone also has rules of its own, and its
 * time-dependent ones take the current time as an argument. A member and its table entry have to
 * be changed together.
 */
#pragma once
// Records of the wheel, streak check-in, flash sale, blind box, invitations and invite ranking.

#include <cstdint>
#include <string>

#include "client/net/wire/wire_types.h"

// The lucky wheel.
struct SpinInfo {
  // Numbers start at 0, so a 0 read later can mean that the server sent it or that the field was
  // never filled in.
  int32_t life = 0;
  int32_t doubled = 0;
  int32_t reward_order = 0;

  // Pairs each wire name with a pointer to the member that holds it. A member left out here still
  // compiles but is unknown to code that goes by the table, and a changed string changes the wire
  // format even if the member keeps its name.
  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("life", &SpinInfo::life),
        wire::Field("doubled", &SpinInfo::doubled),
        wire::Field("reward_order", &SpinInfo::reward_order));
  }
};

struct CustomSignItem {
  int32_t claimed = 0;
  int32_t day_count = 0;
  // Kept as text, unlike the float and double amounts in the invitation records, so it must be
  // converted before any arithmetic.
  std::string cash;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("claimed", &CustomSignItem::claimed),
        wire::Field("day_count", &CustomSignItem::day_count),
        wire::Field("cash", &CustomSignItem::cash));
  }
};

// The streak check-in.
struct CustomSign {
  int32_t days = 0;
  int32_t today_completed = 0;
  // The entries are pointers looked up by key: test that the key is present, and that its pointer
  // is set, before reading an item.
  wire::Map<wire::Ptr<CustomSignItem>> status;
  int32_t need_spin = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("days", &CustomSign::days),
        wire::Field("today_completed", &CustomSign::today_completed),
        wire::Field("status", &CustomSign::status),
        wire::Field("need_spin", &CustomSign::need_spin));
  }
};

struct CustomSeckillLimit {
  int32_t count = 0;
  // The number of targets is not fixed by the type, so check the size before indexing.
  wire::List<int32_t> targets;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("count", &CustomSeckillLimit::count),
        wire::Field("targets", &CustomSeckillLimit::targets));
  }
};

struct CustomSeckillRound {
  // Both values are 64-bit, like the `now` that the flash-sale rules take. A count of seconds
  // beyond 2147483647, which a 32-bit integer reaches in January 2038, still fits.
  int64_t round = 0;
  int64_t end_timestamp = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("round", &CustomSeckillRound::round),
        wire::Field("end_timestamp", &CustomSeckillRound::end_timestamp));
  }
};

// The flash sale.
struct CustomSeckillInfo {
  int32_t life = 0;
  int32_t free = 0;
  // This and the four rounds below are separate objects and can be null, so each needs its own
  // test; a record with a current round need not have a next one.
  wire::Ptr<CustomSeckillLimit> limit;
  // The round the player registered for, as opposed to the rounds on offer below. The rules about
  // claiming concern this one, while those about registering look at `current` and `next`.
  wire::Ptr<CustomSeckillRound> my;
  // ActiveRegister returns a plain pointer to this round or to `next`. It does not own the round,
  // so do not keep the result after the record has been replaced or destroyed.
  wire::Ptr<CustomSeckillRound> current;
  wire::Ptr<CustomSeckillRound> next;
  wire::Ptr<CustomSeckillRound> last;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("life", &CustomSeckillInfo::life),
        wire::Field("free", &CustomSeckillInfo::free),
        wire::Field("limit", &CustomSeckillInfo::limit),
        wire::Field("my", &CustomSeckillInfo::my),
        wire::Field("current", &CustomSeckillInfo::current),
        wire::Field("next", &CustomSeckillInfo::next),
        wire::Field("last", &CustomSeckillInfo::last));
  }

  // The rules of the record, at `now` (server seconds). Both the panel and the server read
  // the rounds through these, so they agree on which round is open.
  // The round whose registration is open: `current`, else `next`; null when neither is.
  const CustomSeckillRound* ActiveRegister(int64_t now) const;
  // The registered round has started.
  bool CanClaim(int64_t now) const;
  // The record no longer describes what the panel must show.
  bool Refresh(int64_t now) const;
  // Seconds until the round counted down (`current`, else `next`) starts; 0 without one.
  int64_t GetNextEndTime(int64_t now) const;
  // Consecutive sign-in days packet `type` (1 to 3) needs.
  int32_t GetLimitedCount(int32_t type) const;
  // The rounds to register for have run out.
  bool Refetch(int64_t now) const;
  // The registered round has started and the record holds no newer round.
  bool Reload(int64_t now) const;
  // The one member function here that is neither static nor const: the rules above can be asked of
  // a const record, this one needs a record that may be changed.
  void ResetMy();
};

struct BlindBoxChips {
  std::string operation;
  // Each option is a row of numbers whose length the type does not fix. Check the length of the
  // row as well as that of the list before indexing.
  wire::List<std::vector<double>> options;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("operation", &BlindBoxChips::operation),
        wire::Field("options", &BlindBoxChips::options));
  }
};

struct BlindBoxRecent {
  int32_t id = 0;
  std::string name;
  std::string headimage;
  double percent = 0;
  int32_t chips = 0;
  // Dates in these records are kept as text exactly as received; comparing them with a time in
  // seconds, such as `now` in the flash sale, needs a conversion first.
  std::string created_at;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("id", &BlindBoxRecent::id),
        wire::Field("name", &BlindBoxRecent::name),
        wire::Field("headimage", &BlindBoxRecent::headimage),
        wire::Field("percent", &BlindBoxRecent::percent),
        wire::Field("chips", &BlindBoxRecent::chips),
        wire::Field("created_at", &BlindBoxRecent::created_at));
  }
};

struct BlindBox {
  // A plain number here, unlike the member of the same name in CustomSeckillInfo, which points to
  // a round.
  int32_t next = 0;
  int32_t life = 0;
  int32_t pool = 0;
  // Maps a key to a pointer, so a lookup can fail in two ways: no such key, or a key whose pointer
  // is not set.
  wire::Map<wire::Ptr<BlindBoxChips>> ad2chips;
  wire::Ptr<BlindBoxRecent> recent;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("next", &BlindBox::next),
        wire::Field("life", &BlindBox::life),
        wire::Field("pool", &BlindBox::pool),
        wire::Field("ad2chips", &BlindBox::ad2chips),
        wire::Field("recent", &BlindBox::recent));
  }
};

struct InviteFriendsBean {
  std::string user_id;
  int32_t progress = 0;
  int32_t target = 0;
  std::string nickname;
  std::string headimgurl;
  int32_t active = 0;
  int32_t assist = 0;
  // A float holds about seven significant digits: 1234567.89 is stored as 1234567.875. Round for
  // display, and do not compare amounts for exact equality.
  float reward_money = 0;
  float daily_reward_money = 0;
  // A real bool, while `active` and `assist` beside it are integers; keep the types apart if the
  // record is extended.
  bool not_register = false;
  std::string created_at;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("user_id", &InviteFriendsBean::user_id),
        wire::Field("progress", &InviteFriendsBean::progress),
        wire::Field("target", &InviteFriendsBean::target),
        wire::Field("nickname", &InviteFriendsBean::nickname),
        wire::Field("headimgurl", &InviteFriendsBean::headimgurl),
        wire::Field("active", &InviteFriendsBean::active),
        wire::Field("assist", &InviteFriendsBean::assist),
        wire::Field("reward_money", &InviteFriendsBean::reward_money),
        wire::Field("daily_reward_money", &InviteFriendsBean::daily_reward_money),
        wire::Field("not_register", &InviteFriendsBean::not_register),
        wire::Field("created_at", &InviteFriendsBean::created_at));
  }
};

struct CustomInviteBean {
  // Both lists use the same record type, so the list an entry came from is not visible in its
  // type; the entry's own not_register member is separate data.
  wire::List<wire::Ptr<InviteFriendsBean>> invites;
  wire::List<wire::Ptr<InviteFriendsBean>> invites_not_register;
  std::string invite_code;
  std::string invite_url;
  std::string invite_by;
  float invite_cash = 0;
  float invite_cash_today = 0;
  int32_t invite_success = 0;
  // A single number, while task_claim_small below is a map with an entry per key. The requests
  // differ in the same way: InviteLargeTask sends no id, InviteSmallTask sends one.
  int32_t task_claim_large = 0;
  wire::Map<int32_t> redeem_chance;
  wire::Map<int32_t> task_claim_small;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("invites", &CustomInviteBean::invites),
        wire::Field("invites_not_register", &CustomInviteBean::invites_not_register),
        wire::Field("invite_code", &CustomInviteBean::invite_code),
        wire::Field("invite_url", &CustomInviteBean::invite_url),
        wire::Field("invite_by", &CustomInviteBean::invite_by),
        wire::Field("invite_cash", &CustomInviteBean::invite_cash),
        wire::Field("invite_cash_today", &CustomInviteBean::invite_cash_today),
        wire::Field("invite_success", &CustomInviteBean::invite_success),
        wire::Field("task_claim_large", &CustomInviteBean::task_claim_large),
        wire::Field("redeem_chance", &CustomInviteBean::redeem_chance),
        wire::Field("task_claim_small", &CustomInviteBean::task_claim_small));
  }
};

struct InviteRHistory {
  int32_t cash_id = 0;
  int32_t status = 0;
  // The wire name is "money" here but "amount" in InviteCHistory, so the two histories cannot
  // share one table.
  float money = 0;
  std::string created_at;
  std::string updated_at;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("cash_id", &InviteRHistory::cash_id),
        wire::Field("status", &InviteRHistory::status),
        wire::Field("money", &InviteRHistory::money),
        wire::Field("created_at", &InviteRHistory::created_at),
        wire::Field("updated_at", &InviteRHistory::updated_at));
  }
};

struct InviteCHistory {
  std::string type;
  std::string guest;
  float amount = 0;
  std::string created_at;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("type", &InviteCHistory::type),
        wire::Field("guest", &InviteCHistory::guest),
        wire::Field("amount", &InviteCHistory::amount),
        wire::Field("created_at", &InviteCHistory::created_at));
  }
};

struct InviteRankItemModel {
  double score = 0;
  // The rank is text in this record but a list of integers in InviteRankConfigItemModel, so the
  // two cannot be compared without a conversion.
  std::string rank;
  std::string nickname;
  std::string headimgurl;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("score", &InviteRankItemModel::score),
        wire::Field("rank", &InviteRankItemModel::rank),
        wire::Field("nickname", &InviteRankItemModel::nickname),
        wire::Field("headimgurl", &InviteRankItemModel::headimgurl));
  }
};

struct InviteRankDay {
  // One entry for each of the two list types that GetInviteRankList can ask for, "invite" and
  // "point". Either pointer can be unset by itself.
  wire::Ptr<InviteRankItemModel> invite;
  wire::Ptr<InviteRankItemModel> point;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("invite", &InviteRankDay::invite),
        wire::Field("point", &InviteRankDay::point));
  }
};

struct InviteRankMine {
  // Reaching a score takes two pointers, first the day and then the list type, as in today, then
  // invite, then score. Test both before reading.
  wire::Ptr<InviteRankDay> yesterday;
  wire::Ptr<InviteRankDay> today;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("yesterday", &InviteRankMine::yesterday),
        wire::Field("today", &InviteRankMine::today));
  }
};

struct InviteRankConfigItemModel {
  // A list, not a single place, so one amount can belong to several numbers; check that it is not
  // empty before taking its first or last element.
  wire::List<int32_t> rank;
  double amount = 0;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::Field("rank", &InviteRankConfigItemModel::rank),
        wire::Field("amount", &InviteRankConfigItemModel::amount));
  }
};
