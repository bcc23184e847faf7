/*
 * Tallies a model's sliceable items by config id, descending through group members recursively, so
 * an item found in two members adds up to 2. A member with no model adds nothing.
 */
#include "client/config/model_description.h"

std::map<std::int32_t, std::int32_t> ModelDescription::Items() const {
  std::map<std::int32_t, std::int32_t> items;
  switch (kind) {
    case ModelKind::Flyer:
      if (flyerConfig) items[flyerConfig->id] += 1;
      break;
    case ModelKind::Fixity:
      if (fixityConfig) items[fixityConfig->id] += 1;
      break;
    case ModelKind::FlyerGroup:
    case ModelKind::FixityGroup:
      for (const ModelMember& m : members)
        if (m.model)
          for (const auto& [id, n] : m.model->Items()) items[id] += n;
      break;
    case ModelKind::Boss:
    case ModelKind::Road:
      break;
  }
  return items;
}
