/*
 * Holds the balance, lives, score and board records and declares the rules that turn ad worth into
 * chips. A request for chips goes from Balance through Ad2Chips to an RpfBean, which may consult
 * its RpfSwitch for a multiple; a missing link falls back to a stored value. Balance, Score and
 * Game stamp themselves from LocalClock when constructed, and UpdateTime stamps them again.
 */
#pragma once
// The player's money, lives and level as the game server sends them, with the rules the
// records carry themselves: red-packet chips from ad worth, and the local receipt time that
// lets the newest copy of a record win.

#include <cstdint>
#include <string>

#include "client/net/wire/local_clock.h"
#include "client/net/wire/wire_types.h"

// A worth-to-multiple table: the first [threshold, multiple] pair whose threshold the worth
// satisfies under `operation` gives the multiple.
struct RpfSwitch {
  std::string target;
  std::string operation;
  // The inner vectors have no fixed length; GetMultiple reads a missing threshold or multiple as
  // 0.
  wire::List<std::vector<float>> options;

  // Order matters because the first match wins. With ">" and the pairs [1, 2], [0.5, 3], a worth
  // of 0.8 fails 1, passes 0.5 and gives 3; with the pairs swapped, a worth of 2 would stop at 0.5
  // as well. An unknown operation matches the first pair. No match, or fewer than two pairs, gives
  // 0.
  float GetMultiple(float worth) const;

  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("target", &RpfSwitch::target),
                           wire::Field("operation", &RpfSwitch::operation),
                           wire::Field("options", &RpfSwitch::options));
  }
};

struct RpfBean {
  std::string type;
  int32_t value = 0;
  wire::Ptr<RpfSwitch> switchs;

  // Type "float" takes the ceiling of worth * 10000 * multiple and limits it to min and max: worth
  // 0.25 and multiple 0.5 make 1250, cut to 1000 when max is 1000. Type "fix_min" then raises that
  // result to value, which may exceed max: a value of 1500 gives 1500. Another type, or no
  // switchs, returns value without limits.
  int32_t GetChips(float worth, int32_t min, int32_t max) const;

  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("type", &RpfBean::type), wire::Field("value", &RpfBean::value),
                           wire::Field("switchs", &RpfBean::switchs));
  }
};

struct Ad2Chips {
  wire::Ptr<RpfBean> rpf_large;
  wire::Ptr<RpfBean> rpf_normal;
  int32_t ad_level = 0;
  int32_t ad_judge_level = 0;

  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("rpf_large", &Ad2Chips::rpf_large),
                           wire::Field("rpf_normal", &Ad2Chips::rpf_normal),
                           wire::Field("ad_level", &Ad2Chips::ad_level),
                           wire::Field("ad_judge_level", &Ad2Chips::ad_judge_level));
  }
};

struct Balance {
  // The initializer runs for each newly constructed record, while a copy keeps the stamp of its
  // source. It is listed as a LocalField because the time comes from this process and not from the
  // server.
  float timestamp = wire::LocalClock::Now();
  int64_t chips = 0;  // ten-thousandths of a yuan
  int32_t rp_normal = 0;
  int32_t rp_large = 0;
  int32_t video_ad_chance = 0;
  wire::Ptr<Ad2Chips> ad2chips;
  float recent_worth = 0;

  void UpdateTime() { timestamp = wire::LocalClock::Now(); }
  int32_t GetAdLevel() const;
  // Gives 3 without ad2chips, but 0 when ad2chips is present with its level left at the default.
  int32_t GetAdJudgeLevel() const;
  // The checks run in order: without an rpf_normal table the result is rp_normal, whatever min and
  // max are; at ad level 0 it is min; otherwise the table decides, with recent_worth standing in
  // for a worth of 0 or less. GetLargeChips does the same with rpf_large and rp_large.
  int32_t GetNormalChips(float worth, int32_t min, int32_t max) const;
  int32_t GetLargeChips(float worth, int32_t min, int32_t max) const;

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::LocalField("timestamp", &Balance::timestamp), wire::Field("chips", &Balance::chips),
        wire::Field("rp_normal", &Balance::rp_normal), wire::Field("rp_large", &Balance::rp_large),
        wire::Field("video_ad_chance", &Balance::video_ad_chance),
        wire::Field("ad2chips", &Balance::ad2chips),
        wire::Field("recent_worth", &Balance::recent_worth));
  }
};

struct LifeBean {
  // Not comparable with the float timestamps of Balance, Score and Game, which count local
  // seconds.
  int64_t timestamp = 0;  // server time from which lives refill
  int32_t extra = 0;
  int32_t ad_remain = 0;

  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("timestamp", &LifeBean::timestamp),
                           wire::Field("extra", &LifeBean::extra),
                           wire::Field("ad_remain", &LifeBean::ad_remain));
  }
};

struct Fixed {
  int32_t position = 0;
  int32_t count = 0;
  wire::List<int32_t> orders;

  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("position", &Fixed::position), wire::Field("count", &Fixed::count),
                           wire::Field("orders", &Fixed::orders));
  }
};

struct Score {
  // A Score carries its own stamp even inside a Game, so calling UpdateTime on the Game leaves
  // this one unchanged.
  float timestamp = wire::LocalClock::Now();
  int32_t level = 0;
  int64_t value = 0;
  int64_t target = 0;

  void UpdateTime() { timestamp = wire::LocalClock::Now(); }

  static constexpr auto Fields() {
    return std::make_tuple(wire::LocalField("timestamp", &Score::timestamp),
                           wire::Field("level", &Score::level), wire::Field("value", &Score::value),
                           wire::Field("target", &Score::target));
  }
};

struct Game {
  float timestamp = wire::LocalClock::Now();
  int32_t position = 0;
  int32_t count = 0;
  wire::List<int32_t> orders;
  // Lists here, although Balance has single numbers under the same two keys.
  wire::List<int32_t> rp_normal;
  wire::List<int32_t> rp_large;
  int32_t start = 0;
  int32_t level = 0;
  int32_t auto_cut = 0;
  int32_t auto_ad_count = 0;
  int32_t new_user_cut = 0;
  wire::Ptr<Score> rp_score;
  int32_t rp_score_normal = 0;
  wire::Ptr<Fixed> fixities;

  void UpdateTime() { timestamp = wire::LocalClock::Now(); }

  static constexpr auto Fields() {
    return std::make_tuple(
        wire::LocalField("timestamp", &Game::timestamp), wire::Field("position", &Game::position),
        wire::Field("count", &Game::count), wire::Field("orders", &Game::orders),
        wire::Field("rp_normal", &Game::rp_normal), wire::Field("rp_large", &Game::rp_large),
        wire::Field("start", &Game::start), wire::Field("level", &Game::level),
        wire::Field("auto_cut", &Game::auto_cut), wire::Field("auto_ad_count", &Game::auto_ad_count),
        wire::Field("new_user_cut", &Game::new_user_cut), wire::Field("rp_score", &Game::rp_score),
        wire::Field("rp_score_normal", &Game::rp_score_normal),
        wire::Field("fixities", &Game::fixities));
  }
};

struct LifeBalance {
  wire::Ptr<Balance> balance;
  wire::Ptr<LifeBean> life;

  static constexpr auto Fields() {
    return std::make_tuple(wire::Field("balance", &LifeBalance::balance),
                           wire::Field("life", &LifeBalance::life));
  }
};

struct LifeGameBalance : LifeBalance {
  wire::Ptr<Game> game;

  static constexpr auto Fields() {
    // Extends the base table, so a field added to LifeBalance also reaches LifeGameBalance and
    // LoginBean.
    return std::tuple_cat(LifeBalance::Fields(),
                          std::make_tuple(wire::Field("game", &LifeGameBalance::game)));
  }
};
