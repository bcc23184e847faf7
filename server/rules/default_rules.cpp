// The development rules: what a server started without --config plays by. Production
// deployments pass their own file of the same shape (see server/RULES.md).
#include "server/rules/rules_config.h"

namespace server {

// Several sections depend on each other and must be edited together. Cash tiers with daily_reset 0
// (501 to 503) need an entry in cash.lifetime_counts, or none can be withdrawn. The nine chips_box
// weights match reward orders "1" to "9", as a draw is the picked index plus one; they add up to
// 100, so order "1" comes up 30 times in 100. Its lookahead of 25 covers the 25 outcomes a
// 20-ticket draw reveals. With fill_share 0.1, a 1000-chip packet adds 100 to the box, which meets
// min_chips and pays 90 at rate 0.9.
const std::string& DevelopmentRulesText() {
  static const std::string text = R"json({
  "clock": {"timezone_offset_hours": 8, "token_days": 30, "reply_memory_hours": 48,
            "timestamp_window_seconds": 86400},
  "storage": {"report_days": 30, "token_grace_seconds": 300},
  "limits": {"logins_per_device": {"burst": 30, "per_hour": 600},
             "logins_per_address": {"burst": 600, "per_hour": 36000},
             "new_players_per_address": {"burst": 200, "per_hour": 1200}},
  "accounts": {
    "wechat_test_prefix": "test_",
    "abtests": {
      "ad2chips": ["A", "B"], "cost_life": ["A", "B"], "cash_line": ["A", "B"],
      "video": ["A", "B", "X"], "inter": ["A", "X"], "native": ["A", "X"], "inter_full": ["A", "X"]
    }
  },
  "lives": {"daily_ads": 5},
  "videos": {"daily": 100},
  "auto_cut": {"new_user": 2, "per_switch": 3, "daily_ads": 5},
  "levels": {
    "first_level_red_packet": true,
    "flyer_groups": {"first": 4, "every_levels": 2, "max": 12, "from_level": 1},
    "fixities": {"first": 1, "every_levels": 5, "max": 3, "from_level": 2},
    "rp_normal": [{"below": 3000, "min": 200, "max": 500}, {"below": 20000, "min": 60, "max": 200},
                  {"min": 10, "max": 60}],
    "rp_large": [{"below": 3000, "min": 800, "max": 1500}, {"below": 20000, "min": 300, "max": 800},
                 {"min": 50, "max": 300}]
  },
  "catalogue": {
    "flyer_paths": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12],
    "fixity_placements": [1, 2, 3, 4, 5, 6]
  },
  "score": {"first_target": 500, "target_step": 100},
  "offline": {"after_seconds": 3600, "chips": 300},
  "online_small": {"chips": [100, 100, 150, 150, 200, 200, 300, 300, 500, 500], "cooldown_seconds": 60},
  "cash": {"daily_count": 10, "earlier_first_from": 502,
           "lifetime_counts": {"501": 1, "502": 1, "503": 1}},
  "sign": {"orders": [1, 2, 3, 4, 5, 6, 7], "min_chips": 100, "max_chips": 3000},
  "spin": {"weights": [30, 25, 15, 10, 5, 15], "doubled_share": 0.2, "first_order": 3, "no_reward_order": 6},
  "custom_sign": {"spins_per_day": 3, "milestones": [
    {"day_count": 1, "cash": "0.3"}, {"day_count": 3, "cash": "1"}, {"day_count": 7, "cash": "3"}]},
  "chips_box": {"fill_share": 0.1, "min_chips": 100, "keys_per_level": 1,
                "weights": [30, 25, 15, 10, 8, 6, 3, 2, 1], "lookahead": 25},
  "final_target": {"chips": 1000000},
  "redeem": {"cash_per_exchange": 0.1, "min_cash": 0.3},
  "task": {"ingot_items": [1019], "video_from_day": 2},
  "invite": {"url_base": "", "landing_seconds": 3600, "active_levels": 3, "redeem_daily_count": 1,
             "list_limit": 200, "history_days": 30},
  "rank": {"cache_seconds": 60, "per_page": 100, "listed": 500,
           "invite": [{"first": 1, "last": 1, "amount": 50}, {"first": 2, "last": 3, "amount": 20},
                      {"first": 4, "last": 10, "amount": 5}, {"first": 11, "last": 300, "amount": 0.5}],
           "point": [{"first": 1, "last": 1, "amount": 30}, {"first": 2, "last": 3, "amount": 10},
                     {"first": 4, "last": 10, "amount": 3}, {"first": 11, "last": 500, "amount": 0.3}]},
  "mystery": {"daily_openings": 5, "weights": [60, 30, 10], "pool": 10000000, "pool_percent": 1,
              "history_limit": 20,
              "ad2chips": {"1": {"operation": ">=", "options": [[0.05, 1.2], [0.01, 1.0], [0.0, 0.8]]},
                           "2": {"operation": ">=", "options": [[0.05, 1.6], [0.01, 1.3], [0.0, 1.0]]},
                           "3": {"operation": ">=", "options": [[0.05, 2.0], [0.01, 1.5], [0.0, 1.2]]}}},
  "seckill": {"enabled": false, "round_seconds": 3600, "grab_seconds": 600, "daily_registrations": 3,
              "free_registrations": 1, "amounts": [0.3, 1, 8], "winners": [20, 5, 1], "streaks": [1, 3, 7]},
  "verification": {"every_ads": 0},
  "balance": {"rp_normal": 100, "rp_large": 500},
  "ad2chips": {
    "A": {"ad_level": 1, "ad_judge_level": 3,
          "rpf_normal": {"type": "float", "value": 100,
                         "switchs": {"target": "worth", "operation": ">=",
                                     "options": [[0.5, 1.2], [0.1, 1.0], [0.0, 0.8]]}},
          "rpf_large": {"type": "fix_min", "value": 500,
                        "switchs": {"target": "worth", "operation": ">=",
                                    "options": [[0.5, 3.0], [0.1, 2.5], [0.0, 2.0]]}}},
    "B": {"ad_level": 0, "ad_judge_level": 3,
          "rpf_normal": {"type": "float", "value": 100,
                         "switchs": {"target": "worth", "operation": ">=",
                                     "options": [[0.5, 1.2], [0.0, 1.0]]}},
          "rpf_large": {"type": "float", "value": 500,
                        "switchs": {"target": "worth", "operation": ">=",
                                    "options": [[0.5, 3.0], [0.0, 2.0]]}}}
  },
  "config": {
    "life": {"max": 5, "cd": 600},
    "ad_unit": {
      "video": {"custom": {"country": "CN", "A": ["b0000000000a01"], "B": ["b0000000000b01"],
                           "X": ["b0000000000001"]}},
      "inter": {"custom": {"country": "CN", "A": ["b0000000000a02"], "X": ["b0000000000002"]}},
      "native": {"custom": {"country": "CN", "A": ["b0000000000a03"], "X": ["b0000000000003"]}},
      "inter_full": {"custom": {"country": "CN", "A": ["b0000000000a04"], "X": ["b0000000000004"]}}
    },
    "refresh": {"login": []},
    "item_group": {
      "1": {"1009": 3, "1002": 1}, "2": {"1010": 2, "1011": 2}, "3": {"1012": 3, "1002": 1},
      "4": {"1013": 2, "1014": 1, "1002": 1}, "5": {"1015": 3}, "6": {"1016": 2, "1001": 1},
      "7": {"1017": 1, "1018": 2, "1002": 1}, "8": {"1004": 1, "1005": 2},
      "9": {"1008": 1, "1002": 2}, "10": {"1019": 2, "1003": 1}, "11": {"1006": 1, "1007": 1, "1009": 2},
      "12": {"1011": 2, "1001": 1, "1002": 1}
    },
    "item_group_fixed": {
      "1": {"1101": 1}, "2": {"1102": 1}, "3": {"1103": 1}, "4": {"1104": 1},
      "5": {"1101": 1, "1002": 1}, "6": {"1104": 1, "1001": 1}
    },
    "rp_score": {
      "1004": 30, "1005": 20, "1006": 5, "1007": 5, "1008": 15, "1009": 10, "1010": 10,
      "1011": 10, "1012": 10, "1013": 10, "1014": 10, "1015": 10, "1016": 10, "1017": 12,
      "1018": 10, "1019": 50, "1101": 40, "1102": 20, "1103": 20, "1104": 10
    },
    "cash": [
      {"id": 500, "chips": 3000, "money": 0.3, "daily_reset": 1},
      {"id": 501, "chips": 100000, "money": 10, "daily_reset": 0},
      {"id": 502, "chips": 500000, "money": 50, "daily_reset": 0},
      {"id": 503, "chips": 1000000, "money": 100, "daily_reset": 0}
    ],
    "redeem": {
      "1": {"items": {"1009": 4}, "progress": 25},
      "2": {"items": {"1102": 3, "1103": 2}, "progress": 25},
      "3": {"items": {"1011": 2, "1015": 2}, "progress": 25},
      "4": {"items": {"1005": 3, "1016": 3}, "progress": 25},
      "5": {"items": {"1009": 10, "1010": 5, "1011": 5}, "progress": 30},
      "6": {"items": {"1004": 10, "1005": 10, "1019": 10}, "progress": 40}
    },
    "chips_limit": {"rpf_large": {"min": 300, "max": 5000}, "rpf_normal": {"min": 50, "max": 2000}},
    "spin": {"daily_life": 5, "items": [
      {"order": "1", "type": 1, "amount": 0.5}, {"order": "2", "type": 1, "amount": 0.8},
      {"order": "3", "type": 1, "amount": 1.0}, {"order": "4", "type": 1, "amount": 1.5},
      {"order": "5", "type": 1, "amount": 3.0}, {"order": "6", "type": 0, "amount": 0}]},
    "custom_invite": {"redeem": {"1": 10.0, "2": 30.0}, "large_task": {"target": 10, "reward": 50},
                      "small_task": {"1": {"target": 1, "reward": 1}, "2": {"target": 3, "reward": 5}},
                      "cash_rate": 0.1},
    "sign": {"ad_rate": 1.0, "first_day_chips": 3000},
    "chips_box": {"key_rewards": [
      {"order": "1", "type": 1, "amount": 100}, {"order": "2", "type": 1, "amount": 200},
      {"order": "3", "type": 1, "amount": 300}, {"order": "4", "type": 1, "amount": 400},
      {"order": "5", "type": 1, "amount": 500}, {"order": "6", "type": 1, "amount": 600},
      {"order": "7", "type": 1, "amount": 800}, {"order": "8", "type": 1, "amount": 1000},
      {"order": "9", "type": 1, "amount": 2000}], "rate": 0.9},
    "task": {"targets": {"sign": [1, 2, 3, 4, 5, 6, 7], "ad": [3, 6, 10, 15, 20, 25, 30],
                         "ingot": [5, 10, 20, 30, 40, 50, 60], "spin": [1, 2, 3, 5, 7, 9, 12]},
             "scores": [10, 10, 15, 15, 20, 20, 30],
             "redeem": [{"need": 50, "reward_chips": 300}, {"need": 100, "reward_chips": 1000}]},
    "cash_ad": {"day1": {"500": 0, "501": 10}, "day2": {"500": 2, "501": 15},
                "day3": {"500": 3, "501": 20}}
  }
})json";
  // The string is built on the first call, which C++ makes safe against several threads arriving
  // at once, and lives until the program ends, so callers may keep the reference. To the compiler
  // the JSON is plain text: a missing comma or a misspelt key still builds and can only show when
  // the text is parsed. The raw literal ends at the first closing parenthesis followed by json and
  // a quote, so that sequence must not occur inside it.
  return text;
}

}  // namespace server
