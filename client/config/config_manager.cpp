/*
 * Builds the designer catalogue from JSON files, checks its cross-references and keeps one
 * registered copy for the whole program. Load fills a fresh object, reading the required files
 * first and the optional ones after, and returns it only when Validate finds no fault. The static
 * getters go through EnsureInstance, so the first use of one may read files and throw, while the
 * Find methods work on whichever catalogue they are called on. Model lookups hand out raw pointers
 * into the catalogue's own vectors, so these must not grow or be freed while such a pointer is in
 * use.
 */
#include "client/config/config_manager.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "client/config/catalogue_reader.h"
#include "engine/core/assets_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A function-local static is built on first use, so the slot is ready even if another file's
// static initialiser asks for it. It is returned by reference because Register and ResetInstance
// change the shared pointer itself.
std::shared_ptr<ConfigManager>& Slot() {
  static std::shared_ptr<ConfigManager> instance;
  return instance;
}

// Works for any record with id, modelPath and model members. An absent or null key adds nothing
// and raises no error here; missing roads that the game needs are reported later by Validate.
template <class Table>
void ReadTable(const json& root, const char* key, const fs::path& models, CatalogueReader::ModelCache& cache,
               std::vector<Table>& out) {
  const std::string where = std::string("models.json.") + key;
  auto it = root.find(key);
  if (it == root.end() || it->is_null()) return;
  if (!it->is_array()) throw CatalogueError(where + ": not a list");
  for (std::size_t i = 0; i < it->size(); ++i) {
    const json& entry = (*it)[i];
    const std::string at = where + "[" + std::to_string(i) + "]";
    // The order matters: each contains test guards the lookup after it, because indexing a const
    // json object with a missing key is undefined. Checking types before the conversions also lets
    // the error name the entry, such as models.json.roadModelConfigs[2]. An id written as 1.0 is
    // refused too, since the parser stores it as a floating-point number.
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_number_integer() || !entry.contains("model") ||
        !entry["model"].is_string())
      throw CatalogueError(at + ": needs a whole-number id and a model file");
    Table t;
    t.id = entry["id"].get<std::int32_t>();
    t.modelPath = entry["model"].get<std::string>();
    t.model = CatalogueReader::ReadModel(models, t.modelPath, cache);
    out.push_back(std::move(t));
  }
}

// Linear scan in file order, so with duplicate ids the earlier entry wins and the later one is
// never found.
template <class Table>
const Table* FindIn(const std::vector<Table>& list, std::int32_t id) {
  for (const Table& t : list)
    if (t.id == id) return &t;
  return nullptr;
}

}  // namespace

std::shared_ptr<ConfigManager> ConfigManager::Load(const fs::path& assetsFolder) {
  const fs::path catalogue = assetsFolder / "catalogue";
  const fs::path models = assetsFolder / "models";
  auto m = std::make_shared<ConfigManager>();

  m->gameConfig = CatalogueReader::ReadGameConfig(catalogue / "game_config.json");
  m->randomConfig = CatalogueReader::ReadRandomConfig(catalogue / "random_config.json");

  // One cache serves all three tables, so it has to outlive the ReadTable calls below.
  CatalogueReader::ModelCache cache;
  const json tables = CatalogueReader::ReadJson(catalogue / "models.json");
  if (!tables.is_object()) throw CatalogueError("models.json: not an object");
  ReadTable(tables, "roadModelConfigs", models, cache, m->roadModelConfigs);
  ReadTable(tables, "flyerModelConfigs", models, cache, m->flyerModelConfigs);
  ReadTable(tables, "fixityModelConfigs", models, cache, m->fixityModelConfigs);

  // The remaining tables are optional: a catalogue without slots or sign-in still plays.
  auto optional = [&](const char* name) { return fs::exists(catalogue / name); };
  if (optional("levels.json")) {
    const json levels = CatalogueReader::ReadJson(catalogue / "levels.json");
    if (!levels.is_object()) throw CatalogueError("levels.json: not an object");
    // Returns a reference into `levels`, or to a static empty array when the key is absent or
    // null, so the loops below need no special case. The explicit return type avoids copying the
    // list, and the static keeps the empty one alive after the call.
    auto list = [&](const char* key) -> const json& {
      static const json kEmpty = json::array();
      auto it = levels.find(key);
      if (it == levels.end() || it->is_null()) return kEmpty;
      if (!it->is_array()) throw CatalogueError(std::string("levels.json.") + key + ": not a list");
      return *it;
    };
    const json& base = list("baseLevelConfigs");
    for (std::size_t i = 0; i < base.size(); ++i)
      m->baseLevelConfigs.push_back(CatalogueReader::ReadLevel(base[i], "levels.json.baseLevelConfigs[" + std::to_string(i) + "]"));
    const json& sections = list("subsectionConfigs");
    for (std::size_t i = 0; i < sections.size(); ++i)
      m->subsectionConfigs.push_back(
          CatalogueReader::ReadSubsection(sections[i], "levels.json.subsectionConfigs[" + std::to_string(i) + "]"));
    const json& cash = list("allCashConfig");
    for (std::size_t i = 0; i < cash.size(); ++i)
      m->allCashConfig.push_back(CatalogueReader::ReadFlyerData(cash[i], "levels.json.allCashConfig[" + std::to_string(i) + "]"));
    // An absent or null key leaves the pointer null.
    auto single = [&](const char* key, FlyerDataPtr& out) {
      if (auto it = levels.find(key); it != levels.end() && !it->is_null())
        out = CatalogueReader::ReadFlyerData(*it, std::string("levels.json.") + key);
    };
    single("fly5Cash", m->fly5Cash);
    single("fly10Cash", m->fly10Cash);
    single("fly5Golds", m->fly5Golds);
    single("fly10Golds", m->fly10Golds);
  }
  // A missing optional file gives a default-built record instead of null, because the static
  // getters dereference these pointers without a test. The leading :: is needed where a static
  // method of this class has the same name as the type and hides it.
  m->slotsRewardConfig = optional("slots_reward.json") ? CatalogueReader::ReadSlotsRewardConfig(catalogue / "slots_reward.json")
                                                       : std::make_shared<::SlotsRewardConfig>();
  m->collectionsRedeemConfig = optional("collections_redeem.json")
                                   ? CatalogueReader::ReadCollectionsRedeemConfig(catalogue / "collections_redeem.json")
                                   : std::make_shared<::CollectionsRedeemConfig>();
  m->signInConfig = optional("sign_in.json") ? CatalogueReader::ReadSignInConfig(catalogue / "sign_in.json")
                                             : std::make_shared<SignInConfig>();
  m->signInBoxConfig = optional("sign_in_box.json") ? CatalogueReader::ReadSignInBoxConfig(catalogue / "sign_in_box.json")
                                                    : std::make_shared<SignInBoxConfig>();

  // Runs last because the checks look across all tables. The faults are joined into one exception,
  // so a designer sees every broken reference in a single run, and the half-checked object is
  // dropped by the throw.
  const std::vector<std::string> faults = m->Validate();
  if (!faults.empty()) {
    std::string text = "catalogue " + catalogue.string() + ":";
    for (const std::string& f : faults) text += "\n  " + f;
    throw CatalogueError(text);
  }
  return m;
}

std::vector<std::string> ConfigManager::Validate() const {
  std::vector<std::string> faults;
  // The class has a method called RandomConfig, but a name before :: is looked up as a type or
  // namespace, so this still reaches the type.
  const RoadModelConfig* closing = FindRoadModelConfig(RandomConfig::kClosingRoadId);
  // A closing road whose model is null is reported with the same message as one whose model lacks
  // the trigger. The messages spell out road 1, so they must follow kClosingRoadId if it changes.
  if (!closing) faults.push_back("road 1 (the closing section) is missing");
  else if (!closing->model || !closing->model->endTrigger) faults.push_back("road 1 has no finish trigger");
  for (std::int32_t road = 2; road <= 4; ++road)
    if (!FindRoadModelConfig(road)) faults.push_back("road " + std::to_string(road) + " (an ordinary section) is missing");
  // The three kind checks skip entries without a model; they report only a model that is present
  // but of the wrong kind.
  for (const RoadModelConfig& r : roadModelConfigs)
    if (r.model && r.model->kind != ModelKind::Road) faults.push_back("road " + std::to_string(r.id) + ": " + r.modelPath + " is not a road");
  for (const FlyerModelConfig& f : flyerModelConfigs)
    if (f.model && f.model->kind != ModelKind::Flyer && f.model->kind != ModelKind::FlyerGroup)
      faults.push_back("flyer model " + std::to_string(f.id) + ": " + f.modelPath + " is not a flyer");
  // The boss is accepted here because it is placed through the same table as the fixities.
  for (const FixityModelConfig& f : fixityModelConfigs)
    if (f.model && f.model->kind != ModelKind::Fixity && f.model->kind != ModelKind::FixityGroup &&
        f.model->kind != ModelKind::Boss)
      faults.push_back("fixity model " + std::to_string(f.id) + ": " + f.modelPath + " is not a fixity");

  // Shared by the pool and by the hand-made sections; `where` tells them apart in the message.
  // Null entries are passed over.
  auto checkFlyers = [&](const std::vector<FlyerDataPtr>& list, const std::string& where) {
    for (const FlyerDataPtr& d : list)
      if (d && !FindFlyerModelConfig(d->flyerId))
        faults.push_back(where + " flyer path " + std::to_string(d->id) + " names flyer model " + std::to_string(d->flyerId) +
                         ", which the catalogue lacks");
  };
  auto checkFixities = [&](const std::vector<FixityDataPtr>& list, const std::string& where) {
    for (const FixityDataPtr& d : list)
      if (d && !FindFixityModelConfig(d->fixityId))
        faults.push_back(where + " fixity placement " + std::to_string(d->id) + " names fixity model " +
                         std::to_string(d->fixityId) + ", which the catalogue lacks");
  };
  if (randomConfig) {
    checkFlyers(randomConfig->flyers, "pool");
    checkFixities(randomConfig->fixities, "pool");
  }
  for (const SubsectionConfigPtr& s : subsectionConfigs) {
    if (!s) continue;
    const std::string where = "section " + std::to_string(s->id);
    if (!FindRoadModelConfig(s->roadId)) faults.push_back(where + " names road " + std::to_string(s->roadId) + ", which the catalogue lacks");
    // A section without its own list has a null pointer here, which is valid and leaves nothing to
    // check.
    if (s->flyers) checkFlyers(*s->flyers, where);
    if (s->fixities) checkFixities(*s->fixities, where);
  }
  for (const LevelConfigPtr& l : baseLevelConfigs) {
    if (!l) continue;
    // Identifiers count only when the level carries no section records of its own, so unknown ids
    // beside a filled subsectionConfigs are not reported.
    if (l->subsectionConfigs.empty())
      for (std::int32_t id : l->subsections)
        if (!FindSubsectionConfig(id))
          faults.push_back("level " + std::to_string(l->id) + " names section " + std::to_string(id) + ", which the catalogue lacks");
  }
  return faults;
}

fs::path ConfigManager::DefaultAssetsFolder() { return engine::AssetsFolder(); }

ConfigManager* ConfigManager::Instance() { return Slot().get(); }

// The first registration wins; a later manager is released when its last owner lets go, and the
// caller gets the earlier one back. While the slot is empty, `manager` must not be null, because
// the slot is dereferenced on return.
ConfigManager& ConfigManager::Register(std::shared_ptr<ConfigManager> manager) {
  auto& slot = Slot();
  if (!slot) slot = std::move(manager);
  return *slot;
}

// Load finishes before Register is called, so if it throws, nothing is registered and the next
// call tries again.
ConfigManager& ConfigManager::EnsureInstance() {
  if (ConfigManager* m = Instance()) return *m;
  return Register(Load(DefaultAssetsFolder()));
}

// Drops only the slot's share of ownership. Unless someone else holds the shared pointer,
// everything obtained from Instance or the reference getters dangles afterwards.
void ConfigManager::ResetInstance() { Slot().reset(); }

// Returns a shared pointer, unlike the model lookups, so the section stays valid even after the
// catalogue is gone.
SubsectionConfigPtr ConfigManager::FindSubsectionConfig(std::int32_t id) const {
  for (const SubsectionConfigPtr& s : subsectionConfigs)
    if (s && s->id == id) return s;
  return nullptr;
}

const RoadModelConfig* ConfigManager::FindRoadModelConfig(std::int32_t id) const { return FindIn(roadModelConfigs, id); }
const FixityModelConfig* ConfigManager::FindFixityModelConfig(std::int32_t id) const { return FindIn(fixityModelConfigs, id); }
const FlyerModelConfig* ConfigManager::FindFlyerModelConfig(std::int32_t id) const { return FindIn(flyerModelConfigs, id); }

// Follows path id to pool entry, to flyerId, to model, to its items. A break at any step,
// including a missing pool or a null model, gives an empty map.
std::map<std::int32_t, std::int32_t> ConfigManager::FlyerPathItems(std::int32_t pathId) const {
  if (!randomConfig) return {};
  const FlyerDataPtr d = randomConfig->GetFlyerData(pathId);
  const FlyerModelConfig* m = d ? FindFlyerModelConfig(d->flyerId) : nullptr;
  return m && m->model ? m->model->Items() : std::map<std::int32_t, std::int32_t>{};
}

// The same chain for fixities, through fixityId; `placementId` is the pool entry's id, not the
// model's.
std::map<std::int32_t, std::int32_t> ConfigManager::FixityPlacementItems(std::int32_t placementId) const {
  if (!randomConfig) return {};
  const FixityDataPtr d = randomConfig->GetFixityData(placementId);
  const FixityModelConfig* m = d ? FindFixityModelConfig(d->fixityId) : nullptr;
  return m && m->model ? m->model->Items() : std::map<std::int32_t, std::int32_t>{};
}

SubsectionConfigPtr ConfigManager::GetSubsectionConfig(std::int32_t id) { return EnsureInstance().FindSubsectionConfig(id); }
const RoadModelConfig* ConfigManager::GetRoadModelConfig(std::int32_t id) { return EnsureInstance().FindRoadModelConfig(id); }
const FixityModelConfig* ConfigManager::GetFixityModelConfig(std::int32_t id) {
  return EnsureInstance().FindFixityModelConfig(id);
}
const FlyerModelConfig* ConfigManager::GetFlyerModelConfig(std::int32_t id) { return EnsureInstance().FindFlyerModelConfig(id); }
// These four getters dereference without a test, so a catalogue that is filled by hand and then
// registered must have the matching pointers set.
const ::GameConfig& ConfigManager::GameConfig() { return *EnsureInstance().gameConfig; }
const ::RandomConfig& ConfigManager::RandomConfig() { return *EnsureInstance().randomConfig; }
const ::SlotsRewardConfig& ConfigManager::SlotsRewardConfig() { return *EnsureInstance().slotsRewardConfig; }
const ::CollectionsRedeemConfig& ConfigManager::CollectionsRedeemConfig() {
  return *EnsureInstance().collectionsRedeemConfig;
}
