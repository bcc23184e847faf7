/*
 * Turns a PlayerState into JSON text for storage and reads it back. Writing goes through the
 * hand-written Writer, with a few small sub-records handed to the general JSON library; reading
 * goes through the member lists given to the library's macros. A new field therefore has to be
 * added in the struct, in its macro list and, for PlayerState and LevelState, in SerializeState or
 * WriteLevel. Left out of the writer, it would be lost at the next save and read back as its
 * default without an error.
 */
#include "server/rules/player_state.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <type_traits>

namespace server {

// These lists drive both the reader and the general writer. The JSON key is the member's own name,
// so renaming a member makes values stored under the old name read as the default. A missing key
// is harmless, but a key holding the wrong type throws, which ParseState catches.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LevelState, level, start, orders, fixedOrders,
                                                position, fixedPosition, rpNormal, rpLarge,
                                                rpNormalUsed, rpLargeUsed, creditedFlyers,
                                                creditedFixed)

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(InviteState, invitedBy, invitees, videoWorth,
                                                worthByDay, withdrawn, bonus, redeemToday,
                                                smallClaimed, largeClaimed)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RankState, day, points, invites, yesterdayPoints,
                                                yesterdayInvites)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(MysteryState, openedToday, next)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SeckillState, day, registeredToday, freeToday, round, grabbed)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PlayerState, country, countryCode, abtest,
                                                nickname, headimgurl, unionid, day, yesterday, dayCount,
                                                videosToday, lifeAdsToday, autoAdsToday,
                                                lifeTimestamp, lifeExtra, autoCut, newUserCut,
                                                scoreValue, scoreTarget, scoreLevel, scoreNormal,
                                                clearedLevel, endAdLevel, offlineCount,
                                                offlineChips, lastSeen, verificationSeed,
                                                adsSinceCheck, recentWorth, onlineSmallToday,
                                                onlineSmallAt, signCount, signDay, signStreak,
                                                spinsToday, spinOrder, spinDoubled,
                                                customSignDays, customSignLastDay,
                                                customSignClaimed, cashToday, cashEver,
                                                cashDailyCount, cashDailyMoney, cashTotalMoney,
                                                boxChips, boxDay, boxKeys, boxNext, collected,
                                                redeemProgress, redeemCash, videosTotal, spinsTotal,
                                                ingotsCut, taskLevels, taskScore, taskRedeemed, invite,
                                                rank, mystery, seckill, game, cleared)

namespace {

// Written by hand: this runs on every change a player makes, and building a JSON tree first
// costs several times more. The reader stays the general one; a test checks both agree.
class Writer {
 public:
  // Public so that SerializeState can reserve space, append pieces written by the general writer,
  // and move the result out.
  std::string text;

  // Puts the comma before a key rather than after a value, so no trailing comma ever has to be
  // removed: after Open the first key gives {"a": and the next one ,"b":. Each call must be
  // followed by exactly one value.
  void Key(const char* key) {
    text += first_ ? "\"" : ",\"";
    first_ = false;
    text += key;
    text += "\":";
  }
  void Open() {
    text += '{';
    first_ = true;
  }
  // A closed object is itself a value inside its parent, so the parent's next key needs a comma.
  // Clearing the flag here lets one bool serve any nesting depth, and also covers an object closed
  // while still empty.
  void Close() {
    text += '}';
    first_ = false;
  }
  // The type is picked at compile time, so integers never touch the slower library path.
  template <class T>
  void Number(const char* key, T value) {
    Key(key);
    if constexpr (std::is_floating_point_v<T>) {
      text += nlohmann::json(value).dump();  // the reader's own number form
    } else {
      // Large enough for the longest 64-bit value, -9223372036854775808, at 20 characters.
      // to_chars adds no terminating zero, hence the append up to end.
      char buffer[24];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
      text.append(buffer, end);
    }
  }
  void Text(const char* key, const std::string& value) {
    Key(key);
    Quote(value);
  }
  // Places its own commas by index, because first_ only tracks object keys. Key has already
  // cleared that flag, so the next member is separated correctly, even after an empty list.
  void List(const char* key, const std::vector<std::int32_t>& values) {
    Key(key);
    text += '[';
    char buffer[16];
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i) text += ',';
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, values[i]);
      text.append(buffer, end);
    }
    text += ']';
  }
  void Counts(const char* key, const std::map<std::string, std::int32_t>& counts) {
    Key(key);
    Open();
    for (const auto& [name, count] : counts) Number(name.c_str(), count);
    Close();
  }
  void Quote(const std::string& value) {
    text += '"';
    for (unsigned char c : value) {
      if (c == '"' || c == '\\') {
        text += '\\';
        text += static_cast<char>(c);
      } else if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        text += escape;
      } else {
        text += static_cast<char>(c);
      }
    }
    text += '"';
  }

 private:
  // True while the innermost open object has no key yet.
  bool first_ = true;
};

// Shared by the running level and the last cleared one. The key names must match the LevelState
// list above, since the reader finds members by them.
void WriteLevel(Writer& w, const char* key, const LevelState& g) {
  w.Key(key);
  w.Open();
  w.Number("level", g.level);
  w.Number("start", g.start);
  w.List("orders", g.orders);
  w.List("fixedOrders", g.fixedOrders);
  w.Number("position", g.position);
  w.Number("fixedPosition", g.fixedPosition);
  w.List("rpNormal", g.rpNormal);
  w.List("rpLarge", g.rpLarge);
  w.Number("rpNormalUsed", g.rpNormalUsed);
  w.Number("rpLargeUsed", g.rpLargeUsed);
  w.List("creditedFlyers", g.creditedFlyers);
  w.List("creditedFixed", g.creditedFixed);
  w.Close();
}

}  // namespace

std::string SerializeState(const PlayerState& state) {
  Writer w;
  w.text.reserve(1024);
  w.Open();
  w.Text("country", state.country);
  w.Number("countryCode", state.countryCode);
  w.Key("abtest");
  w.Open();
  // Written out here because the groups are strings, while Counts takes whole numbers only.
  for (const auto& [test, group] : state.abtest) w.Text(test.c_str(), group);
  w.Close();
  w.Text("nickname", state.nickname);
  w.Text("headimgurl", state.headimgurl);
  w.Text("unionid", state.unionid);
  w.Number("day", state.day);
  w.Number("yesterday", state.yesterday);
  w.Number("dayCount", state.dayCount);
  w.Number("videosToday", state.videosToday);
  w.Number("lifeAdsToday", state.lifeAdsToday);
  w.Number("autoAdsToday", state.autoAdsToday);
  w.Number("lifeTimestamp", state.lifeTimestamp);
  w.Number("lifeExtra", state.lifeExtra);
  w.Number("autoCut", state.autoCut);
  w.Number("newUserCut", state.newUserCut);
  w.Number("scoreValue", state.scoreValue);
  w.Number("scoreTarget", state.scoreTarget);
  w.Number("scoreLevel", state.scoreLevel);
  w.Number("scoreNormal", state.scoreNormal);
  w.Number("clearedLevel", state.clearedLevel);
  w.Number("endAdLevel", state.endAdLevel);
  w.Number("offlineCount", state.offlineCount);
  w.Number("offlineChips", state.offlineChips);
  w.Number("lastSeen", state.lastSeen);
  w.Number("verificationSeed", state.verificationSeed);
  w.Number("adsSinceCheck", state.adsSinceCheck);
  w.Number("recentWorth", state.recentWorth);
  w.Number("onlineSmallToday", state.onlineSmallToday);
  w.Number("onlineSmallAt", state.onlineSmallAt);
  w.Number("signCount", state.signCount);
  w.Number("signDay", state.signDay);
  w.Number("signStreak", state.signStreak);
  w.Number("spinsToday", state.spinsToday);
  w.Number("spinOrder", state.spinOrder);
  w.Number("spinDoubled", state.spinDoubled);
  w.Number("customSignDays", state.customSignDays);
  w.Number("customSignLastDay", state.customSignLastDay);
  w.List("customSignClaimed", state.customSignClaimed);
  w.Counts("cashToday", state.cashToday);
  w.Counts("cashEver", state.cashEver);
  w.Number("cashDailyCount", state.cashDailyCount);
  w.Number("cashDailyMoney", state.cashDailyMoney);
  w.Number("cashTotalMoney", state.cashTotalMoney);
  w.Number("boxChips", state.boxChips);
  w.Number("boxDay", state.boxDay);
  w.Number("boxKeys", state.boxKeys);
  w.List("boxNext", state.boxNext);
  w.Counts("collected", state.collected);
  w.Number("redeemProgress", state.redeemProgress);
  w.Number("redeemCash", state.redeemCash);
  w.Number("videosTotal", state.videosTotal);
  w.Number("spinsTotal", state.spinsTotal);
  w.Number("ingotsCut", state.ingotsCut);
  w.List("taskLevels", state.taskLevels);
  w.Number("taskScore", state.taskScore);
  w.List("taskRedeemed", state.taskRedeemed);
  // Small and read rarely: the general writer serves.
  w.Key("invite");
  // The dump is a complete JSON value, so it can follow the key directly. These records need no
  // change here when they gain a field; their macro lists are enough.
  w.text += nlohmann::json(state.invite).dump();
  w.Key("rank");
  w.text += nlohmann::json(state.rank).dump();
  w.Key("mystery");
  w.text += nlohmann::json(state.mystery).dump();
  w.Key("seckill");
  w.text += nlohmann::json(state.seckill).dump();
  WriteLevel(w, "game", state.game);
  WriteLevel(w, "cleared", state.cleared);
  w.Close();
  // The text is a member of w, not a local variable, so without the move the return would copy it.
  return std::move(w.text);
}

// The library sorts object keys by name while SerializeState keeps its own order, so the two texts
// differ byte for byte and can only be compared after parsing.
std::string SerializeStateGeneric(const PlayerState& state) { return nlohmann::json(state).dump(); }

// Returns false for malformed text, for JSON that is not an object, and for a member of the wrong
// type. The new state is built completely before it is assigned, so on failure out keeps what it
// held; it holds the defaults only if the caller passed a fresh PlayerState.
bool ParseState(const std::string& text, PlayerState& out) {
  // The last argument turns parse exceptions off, so broken text comes back as a discarded value.
  // The conversion below still throws, hence the try.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  try {
    out = json.get<PlayerState>();
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

}  // namespace server
