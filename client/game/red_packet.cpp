#include "client/game/red_packet.h"

#include "client/game/life_ad.h"

RedPacket RedPacket::From(const std::any& data, const RedPacket& previous) {
  if (const auto* packet = std::any_cast<RedPacket>(&data)) return *packet;
  if (const auto* life = std::any_cast<LifeRedPacket>(&data)) {
    RedPacket packet;
    packet.title = life->title;
    packet.chips = life->chips;
    packet.big = life->big;
    packet.callback = life->callback;
    return packet;
  }
  return previous;
}
