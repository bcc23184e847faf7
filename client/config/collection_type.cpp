/*
 * Tests whether a number is the code of a real item and finds the name for a code. The test walks
 * the header's kAllCollectionTypes, which leaves out None; the names come from a separate table
 * here that includes it. So 0 has a name but fails the test, and a new member has to be added to
 * both lists.
 */
#include "client/config/collection_type.h"

namespace {

struct Named {
  CollectionType type;
  std::string_view name;
};

constexpr Named kNames[] = {
    {CollectionType::None, "None"},         {CollectionType::Boom, "Boom"},
    {CollectionType::Diamond, "Diamond"},   {CollectionType::Gold, "Gold"},
    {CollectionType::Missile, "Missile"},   {CollectionType::DirectionBall, "DirectionBall"},
    {CollectionType::Car, "Car"},           {CollectionType::Apple, "Apple"},
    {CollectionType::Banana, "Banana"},     {CollectionType::Grape, "Grape"},
    {CollectionType::Mango, "Mango"},       {CollectionType::Peach, "Peach"},
    {CollectionType::Pear, "Pear"},         {CollectionType::Lemon, "Lemon"},
    {CollectionType::Strawberry, "Strawberry"}, {CollectionType::Watermelon, "Watermelon"},
    {CollectionType::Cherry, "Cherry"},     {CollectionType::Yuanbao, "Yuanbao"},
    {CollectionType::Pig, "Pig"},           {CollectionType::TrashCan, "TrashCan"},
    {CollectionType::Stop, "Stop"},         {CollectionType::Wood, "Wood"},
};

}  // namespace

bool IsCollectionType(std::int32_t code) {
  for (CollectionType t : kAllCollectionTypes)
    if (static_cast<std::int32_t>(t) == code) return true;
  return false;
}

std::optional<std::string_view> CollectionTypeName(std::int32_t code) {
  // 1009 gives "Apple"; 1001 has no row and gives nothing.
  for (const Named& n : kNames)
    if (static_cast<std::int32_t>(n.type) == code) return n.name;
  return std::nullopt;
}
