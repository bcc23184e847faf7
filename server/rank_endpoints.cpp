// The daily rankings: the player's own rows of today and yesterday, a page of a day's table,
// and the reward tables. Avatars travel Base64-encoded, as the ranking pages read them.
#include "client/net/wire/digest.h"
#include "server/game_endpoints.h"

namespace server {

namespace {

// These must equal the table names NoteRankScores writes under; a different spelling would make
// RankOf look in another, empty board.
const char* TableName(bool invite) { return invite ? "invite" : "point"; }

}  // namespace

// Files both scores under the state's own rank.day, not the clock's day, then drops the boards
// older than the day it was 24 hours ago. If rank.day is older than that, the entries just written
// are dropped again at once.
void GameServer::NoteRankScores(const PlayerState& state, std::int64_t playerId) {
  const auto& rank = state.rank;
  ranks_.Set(rank.day, "point", playerId, rank.points, state.nickname, state.headimgurl);
  ranks_.Set(rank.day, "invite", playerId, rank.invites, state.nickname, state.headimgurl);
  ranks_.Trim(rules_.DayNumber(clock_() - 86400));
}

// Scores are read from the player's state and only the rank from the boards, so after a restart
// the score is still there while the rank stays unset until the board holds the player again.
int GameServer::RankInfo(Call& call) {
  auto mine = std::make_shared<InviteRankMine>();
  auto row = [&](std::int32_t day, bool invite, std::int32_t score) {
    auto item = std::make_shared<InviteRankItemModel>();
    item->score = score;
    // A board ranks only scores above 0, so the lookup, which may sort the board, is skipped for
    // the rest. An unranked player gets no rank text at all rather than "0".
    const std::int32_t rank = score > 0 ? ranks_.RankOf(day, TableName(invite), call.playerId) : 0;
    if (rank > 0) item->rank = std::to_string(rank);
    item->nickname = call.state.nickname;
    item->headimgurl = wire::Digest::Base64Encode(call.state.headimgurl);
    return item;
  };
  const auto& scores = call.state.rank;
  mine->today = std::make_shared<InviteRankDay>();
  mine->today->point = row(call.state.day, false, scores.points);
  mine->today->invite = row(call.state.day, true, scores.invites);
  mine->yesterday = std::make_shared<InviteRankDay>();
  mine->yesterday->point = row(call.state.yesterday, false, scores.yesterdayPoints);
  mine->yesterday->invite = row(call.state.yesterday, true, scores.yesterdayInvites);
  auto record = std::make_shared<::InviteRankInfo>();
  record->custom_rank = mine;
  call.SetData(record);
  return codes::kOk;
}

// The type parameter serves directly as the board's table name, so it must be one of the two known
// names before Page is called; another name would create a new empty board.
int GameServer::RankList(Call& call) {
  std::int64_t page = 0;
  const std::string& type = call.params.at("type");
  const std::string& today = call.params.at("is_today");
  if (!ParseInteger(call.params.at("page"), 1, 100000, page) || (type != "invite" && type != "point") ||
      (today != "1" && today != "0")) {
    call.refusal = "page, type (invite or point) and is_today (1 or 0) expected";
    return codes::kBadParameter;
  }
  const auto& rules = rules_.rules().rank;
  const std::int32_t day = today == "1" ? call.state.day : call.state.yesterday;
  auto record = std::make_shared<InviteRankList>();
  record->list.emplace();
  // Pages count from 1 and board rows from 0: page 3 at 20 rows a page starts at row 40, whose
  // rank is 41.
  const auto first = static_cast<std::int32_t>((page - 1) * rules.perPage);
  // Page also fills the record's total, even when the requested page lies past the end and the
  // list stays empty.
  for (const auto& row : ranks_.Page(day, type, first, rules.perPage, rules.listed, &record->total)) {
    auto item = std::make_shared<InviteRankItemModel>();
    item->score = row.score;
    item->rank = std::to_string(row.rank);
    item->nickname = row.nickname;
    item->headimgurl = wire::Digest::Base64Encode(row.headimgurl);
    record->list->push_back(item);
  }
  record->page = static_cast<std::int32_t>(page);
  // The expiry is an absolute time sent as text: the call's time plus the cache seconds from the
  // rules.
  record->expire_timestamp = std::to_string(call.now + rules.cacheSeconds);
  call.SetData(record);
  return codes::kOk;
}

int GameServer::RankConfigs(Call& call) {
  auto record = std::make_shared<InviteRankConfig>();
  auto table = [](const std::vector<RankRules::Reward>& rewards) {
    std::vector<wire::Ptr<InviteRankConfigItemModel>> items;
    for (const auto& reward : rewards) {
      auto item = std::make_shared<InviteRankConfigItemModel>();
      // The span of ranks goes out as a list of two numbers, so a reward with first 4 and last 10
      // becomes [4, 10].
      item->rank = std::vector<std::int32_t>{reward.first, reward.last};
      item->amount = reward.amount;
      items.push_back(item);
    }
    return items;
  };
  record->invite = table(rules_.rules().rank.invite);
  record->point = table(rules_.rules().rank.point);
  call.SetData(record);
  return codes::kOk;
}

}  // namespace server
