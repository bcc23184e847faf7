// InviteRankApi: the three ranking calls, through the facade's global answer handling, and the
// reward table held once fetched. Answers reach the callers on the main thread; a call that
// failed hands them null.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "client/net/wire/records.h"

namespace engine {
class Image;
}

namespace InviteRank {

// Tab index: 0 the point ranking, 1 the lucky (invitation) ranking.
inline constexpr int32_t kPoint = 0;
inline constexpr int32_t kLucky = 1;

// Marks the chosen tab with `select` and brings it to the front; the other gets `normal`.
void PaintTabs(engine::Image* chosen, engine::Image* other, const std::string& select, const std::string& normal);

class InviteRankApi {
 public:
  static inline std::shared_ptr<InviteRankConfig> config_data;
  // Answers with a record (code 0) by path since start-up; the headless bot reports these.
  static inline std::map<std::string, int32_t> answered;

  static void GetInviteRankMineInfo(std::function<void(std::shared_ptr<InviteRankInfo>)> callback);
  static void GetInviteRankList(int32_t page, int32_t type, bool today,
                                std::function<void(std::shared_ptr<InviteRankList>)> callback);
  static void GetInviteRankConfig(std::function<void(std::shared_ptr<InviteRankConfig>)> callback);
  // Fetches the reward table only while none is held, keeps an answer that came, then runs the action.
  static void UpdateInviteRankConfig(std::function<void()> action);

  // The reward of a rank in a table: the first range [first, last] that covers it; a range
  // without both ends is skipped. Null when no range covers the rank.
  static const InviteRankConfigItemModel* RangeFor(const wire::List<wire::Ptr<InviteRankConfigItemModel>>& table,
                                                   int32_t rank);
  // A place as the server writes it (decimal text, 1 or more); false for a missing or malformed one.
  static bool ParseRank(const std::string& text, int32_t& out);
  // The table of a tab in a configuration, or null.
  static const wire::List<wire::Ptr<InviteRankConfigItemModel>>* TableOf(const InviteRankConfig* config, int32_t type);
};

}  // namespace InviteRank
