// The configuration catalogue: the single place the game finds its designer data (roads,
// flyer and fixity models, the generator's pools, tuning, slot odds, redemption and sign-in
// tables).
//
// One catalogue lives for the whole run. The first one registered becomes Instance and stays
// across scene loads; a second registration is dropped, so entering the game scene again never
// duplicates it. The catalogue never changes after loading: generated levels are new records.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "client/config/collections_redeem_config.h"
#include "client/config/fixity_model_config.h"
#include "client/config/flyer_data.h"
#include "client/config/flyer_model_config.h"
#include "client/config/game_config.h"
#include "client/config/level_config.h"
#include "client/config/random_config.h"
#include "client/config/road_model_config.h"
#include "client/config/sign_in_box_config.h"
#include "client/config/sign_in_config.h"
#include "client/config/slots_reward_config.h"
#include "client/config/subsection_config.h"

class ConfigManager {
 public:
  std::vector<LevelConfigPtr> baseLevelConfigs;
  std::vector<SubsectionConfigPtr> subsectionConfigs;
  std::vector<RoadModelConfig> roadModelConfigs;
  std::vector<FixityModelConfig> fixityModelConfigs;
  std::vector<FlyerModelConfig> flyerModelConfigs;
  SlotsRewardConfigPtr slotsRewardConfig;
  std::vector<FlyerDataPtr> allCashConfig;  // authored, read by nothing
  FlyerDataPtr fly5Cash, fly10Cash, fly5Golds, fly10Golds;  // authored, read by nothing
  std::shared_ptr<::GameConfig> gameConfig;
  RandomConfigPtr randomConfig;
  CollectionsRedeemConfigPtr collectionsRedeemConfig;
  SignInConfigPtr signInConfig;
  SignInBoxConfigPtr signInBoxConfig;

  // Reads the catalogue from <assets>/catalogue and its models from <assets>/models, and checks
  // that every identifier it names exists. Throws CatalogueError naming the file and field.
  static std::shared_ptr<ConfigManager> Load(const std::filesystem::path& assetsFolder);
  // The engine's assets folder (engine::AssetsFolder).
  static std::filesystem::path DefaultAssetsFolder();

  // The registered catalogue, or null before one is registered.
  static ConfigManager* Instance();
  // Registers `manager` unless one is registered already; answers the registered one.
  static ConfigManager& Register(std::shared_ptr<ConfigManager> manager);
  // Instance, loading and registering the default catalogue first when there is none.
  static ConfigManager& EnsureInstance();
  // Forgets the registered catalogue (tests that load their own).
  static void ResetInstance();

  // First entry with the identifier, or null.
  static SubsectionConfigPtr GetSubsectionConfig(std::int32_t id);
  static const RoadModelConfig* GetRoadModelConfig(std::int32_t id);
  static const FixityModelConfig* GetFixityModelConfig(std::int32_t id);
  static const FlyerModelConfig* GetFlyerModelConfig(std::int32_t id);
  static const ::GameConfig& GameConfig();
  static const ::RandomConfig& RandomConfig();
  static const ::SlotsRewardConfig& SlotsRewardConfig();
  static const ::CollectionsRedeemConfig& CollectionsRedeemConfig();

  // The same lookups on this catalogue.
  SubsectionConfigPtr FindSubsectionConfig(std::int32_t id) const;
  const RoadModelConfig* FindRoadModelConfig(std::int32_t id) const;
  const FixityModelConfig* FindFixityModelConfig(std::int32_t id) const;
  const FlyerModelConfig* FindFlyerModelConfig(std::int32_t id) const;

  // The items a flyer path or fixity placement holds (item id -> count), through its model;
  // empty for an unknown id. What the game server must know to check the cut reports.
  std::map<std::int32_t, std::int32_t> FlyerPathItems(std::int32_t pathId) const;
  std::map<std::int32_t, std::int32_t> FixityPlacementItems(std::int32_t placementId) const;

  // Every broken reference of the catalogue, one line each; empty when sound. Load throws on
  // the first list that is not empty.
  std::vector<std::string> Validate() const;
};
