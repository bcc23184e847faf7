// RedPacket: a reward to be opened, as the opener fills it in for the red packet panels and
// the generic reward panel. The panels only show it and run its actions; what the reward is
// worth and how it is claimed belong to the opener.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec4.hpp>

// The rewarded video that opened a packet, as the ad service reported it.
struct AdInfo {
  std::string ad_source;
  std::string network_id;
  double network_worth = 0;
};

struct RedPacket {
  std::string title;
  int64_t chips = 0;
  bool big = false;
  bool ad = false;
  // Opened as a pop-up: the panel manager is not told when its show ends.
  bool pop = false;
  std::string adType;
  float multiple = 1.0f;
  // Runs when the reward panel closes; true means the callee took over and the panel stays.
  std::function<bool()> callback;
  // The server claim; it calls `opened` with the outcome.
  std::function<void(RedPacket&)> open;
  std::function<void(bool)> opened;
  AdInfo adInfo;

  // The packet a panel was opened with: a RedPacket, or the life panels' own record; none
  // (an empty or foreign value) keeps `previous`.
  static RedPacket From(const std::any& data, const RedPacket& previous);
  // The packets' colours are given in 0-255 per channel.
  static glm::vec4 Colour(int r, int g, int b) { return glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }
};
