// Reads the catalogue's JSON files (assets/catalogue) and the model files (assets/models) into
// records. A file that is missing, is not JSON, or holds a value of the wrong kind throws
// CatalogueError naming the file and the field: designer data with a typo must stop the game
// at load, not turn into a silent zero. Fields a file leaves out keep the record's default.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "client/config/collections_redeem_config.h"
#include "client/config/fixity_data.h"
#include "client/config/flyer_data.h"
#include "client/config/game_config.h"
#include "client/config/level_config.h"
#include "client/config/model_description.h"
#include "client/config/random_config.h"
#include "client/config/sign_in_box_config.h"
#include "client/config/sign_in_config.h"
#include "client/config/slots_reward_config.h"

class SpriteManager;

class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CatalogueReader {
 public:
  static nlohmann::json ReadJson(const std::filesystem::path& file);

  static std::shared_ptr<GameConfig> ReadGameConfig(const std::filesystem::path& file);
  static RandomConfigPtr ReadRandomConfig(const std::filesystem::path& file);
  static SlotsRewardConfigPtr ReadSlotsRewardConfig(const std::filesystem::path& file);
  static CollectionsRedeemConfigPtr ReadCollectionsRedeemConfig(const std::filesystem::path& file);
  static SignInConfigPtr ReadSignInConfig(const std::filesystem::path& file);
  static SignInBoxConfigPtr ReadSignInBoxConfig(const std::filesystem::path& file);
  static std::shared_ptr<SpriteManager> ReadSprites(const std::filesystem::path& file);

  // Record readers for one JSON object; `where` names it in errors.
  static FlyerDataPtr ReadFlyerData(const nlohmann::json& object, const std::string& where);
  static FixityDataPtr ReadFixityData(const nlohmann::json& object, const std::string& where);
  static RewardConfigPtr ReadReward(const nlohmann::json& object, const std::string& where);
  static SubsectionConfigPtr ReadSubsection(const nlohmann::json& object, const std::string& where);
  static LevelConfigPtr ReadLevel(const nlohmann::json& object, const std::string& where);

  // Model files, each read once per cache; group members are read through the same cache.
  using ModelCache = std::map<std::string, ModelDescriptionPtr>;
  static ModelDescriptionPtr ReadModel(const std::filesystem::path& modelsFolder, const std::string& relativePath,
                                       ModelCache& cache);
};
