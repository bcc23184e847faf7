// Item identifiers of sliceable objects and collections. The codes travel as the keys of the
// cut reports and the server's reward tables, so they are fixed numbers, not an ordering.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class CollectionType : std::int32_t {
  None = 0,
  Boom = 1003,
  Diamond = 1004,
  Gold = 1005,
  Missile = 1006,
  DirectionBall = 1007,
  Car = 1008,
  Apple = 1009,
  Banana = 1010,
  Grape = 1011,
  Mango = 1012,
  Peach = 1013,
  Pear = 1014,
  Lemon = 1015,
  Strawberry = 1016,
  Watermelon = 1017,
  Cherry = 1018,
  Yuanbao = 1019,
  Pig = 1101,
  TrashCan = 1102,
  Stop = 1103,
  Wood = 1104,
};

// Item identifiers with a fixed meaning in reward lookup but no member above.
inline constexpr std::int32_t kLargeRedPacketId = 1001;
inline constexpr std::int32_t kRedPacketId = 1002;

// Every member except None, in code order.
inline constexpr CollectionType kAllCollectionTypes[] = {
    CollectionType::Boom,   CollectionType::Diamond, CollectionType::Gold,       CollectionType::Missile,
    CollectionType::DirectionBall, CollectionType::Car, CollectionType::Apple,   CollectionType::Banana,
    CollectionType::Grape,  CollectionType::Mango,   CollectionType::Peach,      CollectionType::Pear,
    CollectionType::Lemon,  CollectionType::Strawberry, CollectionType::Watermelon, CollectionType::Cherry,
    CollectionType::Yuanbao, CollectionType::Pig,    CollectionType::TrashCan,   CollectionType::Stop,
    CollectionType::Wood,
};

// True for the codes of a member other than None.
bool IsCollectionType(std::int32_t code);
// The member's name ("Apple"), or nothing for a code that names no member.
std::optional<std::string_view> CollectionTypeName(std::int32_t code);
