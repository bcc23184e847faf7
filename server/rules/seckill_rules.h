#pragma once
// The flash sale's rules: rounds on the hour, registration a few times a day (the first ones
// free, then after a video), and per round a limited count of winners for each of the three
// packets. Off unless the rules file switches it on.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace server {

struct SeckillRules {
  bool enabled = false;
  std::int64_t roundSeconds = 3600;  // a round starts every this many seconds, on the hour
  std::int64_t grabSeconds = 600;    // grabs of a round are taken this long after it starts
  std::int32_t dailyRegistrations = 3;
  std::int32_t freeRegistrations = 1;  // of those, the first ones need no video
  std::vector<double> amounts{0.3, 1, 8};         // yuan of packets 1, 2, 3
  std::vector<std::int32_t> winners{20, 5, 1};    // hits a round allows per packet
  std::vector<std::int32_t> streaks{1, 3, 7};     // daily sign-ins in a row each packet needs
};

// Reads the "seckill" section over the defaults in `rules`.
void ReadSeckillRules(const nlohmann::json& section, SeckillRules& rules);
// Empty when the rules are sound, else what is wrong.
std::string CheckSeckillRules(const SeckillRules& rules);

}  // namespace server
