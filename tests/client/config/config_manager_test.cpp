/*
 * Checks the game's catalogue from two sides. The first tests read the shipped data through one
 * shared, read-only ConfigManager and follow ids from table to table, so that a path, placement,
 * road or item that leads nowhere fails here. The later ones write a tiny valid catalogue to a
 * temporary folder, spoil one file and look for the telling words in the load error. That fixture
 * also clears the registered catalogue after each test, because registration lasts for the whole
 * process and the first one registered wins.
 */
#include "client/config/config_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/config/catalogue_reader.h"
#include "client/config/collection_type.h"
#include "client/config/constants.h"
#include "client/config/sprite_manager.h"
#include "engine/core/assets_folder.h"
#include "engine/core/random.h"

namespace {

namespace fs = std::filesystem;

fs::path SourceAssets() { return engine::AssetsFolder(); }

// The shipped catalogue, loaded once for the tests that read it.
const ConfigManager& Shipped() {
  // Loaded on the first call and kept until the process ends, so pointers into it stay good across
  // tests. If Load throws, the static stays unset and the next caller tries again.
  static const std::shared_ptr<ConfigManager> catalogue = ConfigManager::Load(SourceAssets());
  return *catalogue;
}

TEST(ShippedCatalogueTest, PoolsHoldEnoughPathsOfEveryKind) {
  const RandomConfig& pool = *Shipped().randomConfig;
  EXPECT_GE(pool.flyers.size(), 40u);
  EXPECT_GE(pool.fixities.size(), 15u);
  std::set<int> ways, pathIds, placementIds;
  bool flyerGroup = false, fixityGroup = false, stopFixity = false, stopGroup = false, boss = false;
  for (const auto& d : pool.flyers) {
    ways.insert(d->flyWay);
    // Lookup by id returns the earliest entry, so a second path with the same id could never be
    // reached through it.
    EXPECT_TRUE(pathIds.insert(d->id).second) << "flyer path " << d->id << " twice";
    EXPECT_GT(d->time, 0);
    EXPECT_GT(d->decelerationRatio, 0);
    EXPECT_LE(d->decelerationRatio, 1);
    const auto* model = Shipped().FindFlyerModelConfig(d->flyerId);
    ASSERT_TRUE(model) << d->flyerId;
    // The flags are ORed over the whole pool: one entry of a kind is enough.
    flyerGroup |= model->model->kind == ModelKind::FlyerGroup;
  }
  for (const auto& d : pool.fixities) {
    EXPECT_TRUE(placementIds.insert(d->id).second) << "fixity placement " << d->id << " twice";
    const auto* model = Shipped().FindFixityModelConfig(d->fixityId);
    ASSERT_TRUE(model) << d->fixityId;
    const ModelDescription& m = *model->model;
    fixityGroup |= m.kind == ModelKind::FixityGroup;
    // A stop can sit in the fixity's own config or, as on the next line, on the group itself, so
    // each is looked for separately. The config may be null and is tested first.
    stopFixity |= m.fixityConfig && m.fixityConfig->stop;
    stopGroup |= m.kind == ModelKind::FixityGroup && m.stop;
    boss |= m.kind == ModelKind::Boss && m.bossConfig && m.bossConfig->slashCount > 1;
  }
  // Set equality fails on a missing way and equally on one outside these three.
  EXPECT_EQ(ways, (std::set<int>{0, 1, 2}));
  EXPECT_TRUE(flyerGroup);
  EXPECT_TRUE(fixityGroup);
  EXPECT_TRUE(stopFixity);
  EXPECT_TRUE(stopGroup);
  EXPECT_TRUE(boss);
}

TEST(ShippedCatalogueTest, RoadsAreTheClosingSectionAndThreeOrdinaryOnes) {
  // Road ids have fixed roles: 1 carries the finish trigger and 2 to 4 must not. Loading refuses a
  // catalogue that breaks the first rule or lacks road 2, as the last two tests show.
  const auto* closing = Shipped().FindRoadModelConfig(1);
  ASSERT_TRUE(closing);
  ASSERT_TRUE(closing->model->endTrigger.has_value());
  EXPECT_GT(closing->model->endTrigger->size.x, 0);
  for (int id = 2; id <= 4; ++id) {
    const auto* road = Shipped().FindRoadModelConfig(id);
    ASSERT_TRUE(road) << id;
    EXPECT_FALSE(road->model->endTrigger.has_value()) << id;
    EXPECT_FLOAT_EQ(road->model->depth, 10) << id;
  }
}

TEST(ShippedCatalogueTest, EveryItemHasAFlyerModelWithVariedSlicing) {
  std::vector<std::int32_t> items = {kLargeRedPacketId, kRedPacketId};
  // A collection type's enum value doubles as its item id, which is what a flyer's config stores.
  for (CollectionType t : kAllCollectionTypes) items.push_back(static_cast<std::int32_t>(t));
  std::set<std::int32_t> directions, slashCounts;
  std::set<std::string> looks;
  for (std::int32_t item : items) {
    // Points into the shared catalogue, so it outlives the loop. The search does not stop at a
    // match, so the last model for the item is the one examined.
    const FlyerModelConfig* model = nullptr;
    for (const auto& m : Shipped().flyerModelConfigs)
      if (m.model->flyerConfig && m.model->flyerConfig->id == item) model = &m;
    ASSERT_TRUE(model) << "no flyer model for item " << item;
    const FlyerConfig& c = *model->model->flyerConfig;
    directions.insert(c.direction);
    slashCounts.insert(c.slashCount);
    EXPECT_GE(c.slashCount, 1) << item;
    // The count text must be there exactly when several cuts are needed: an item with slashCount 1
    // has none, one with 3 has it.
    EXPECT_EQ(model->model->countText.has_value(), c.slashCount > 1) << item;
    // Recognisable: no two items share the same first shape in the same colour.
    const ModelPart& first = model->model->parts.front();
    std::ostringstream look;
    // The part count belongs to the look as well, so two items with the same first shape and
    // colour still pass when one has more parts.
    look << static_cast<int>(first.shape) << first.color.r << first.color.g << first.color.b << model->model->parts.size();
    EXPECT_TRUE(looks.insert(look.str()).second) << "item " << item << " looks like another";
  }
  EXPECT_GE(directions.size(), 5u);
  // -1 accepts a swipe at any angle.
  EXPECT_TRUE(directions.count(-1));
  EXPECT_TRUE(directions.count(0));  // one item only auto-cut can cut
  EXPECT_GE(slashCounts.size(), 3u);
}

TEST(ShippedCatalogueTest, PoolItemsFileMatchesThePoolsAndModels) {
  // The game server reads pool_items.json instead of the models; it must say what they say.
  const nlohmann::json file = CatalogueReader::ReadJson(SourceAssets() / "catalogue" / "pool_items.json");
  // JSON object keys are strings, so they are turned into numbers first: {"1009": 2} becomes
  // {1009: 2}. Comparing whole maps then catches a missing item, an extra one and a wrong count
  // alike.
  auto expect = [](const nlohmann::json& listed, const std::map<std::int32_t, std::int32_t>& items, const std::string& what) {
    std::map<std::int32_t, std::int32_t> fromFile;
    for (const auto& [key, count] : listed.items()) fromFile[std::stoi(key)] = count.get<std::int32_t>();
    EXPECT_EQ(fromFile, items) << what;
  };
  const RandomConfig& pool = *Shipped().randomConfig;
  // The loops below walk only the pools, so a path listed in the file alone would slip past them;
  // equal sizes rule that out. An id missing from the file makes at() throw, which fails the test.
  ASSERT_EQ(file["flyer_paths"].size(), pool.flyers.size());
  ASSERT_EQ(file["fixity_placements"].size(), pool.fixities.size());
  for (const auto& d : pool.flyers)
    expect(file["flyer_paths"].at(std::to_string(d->id)), Shipped().FlyerPathItems(d->id), "path " + std::to_string(d->id));
  for (const auto& d : pool.fixities)
    expect(file["fixity_placements"].at(std::to_string(d->id)), Shipped().FixityPlacementItems(d->id),
           "placement " + std::to_string(d->id));
  // A group holds each of its members' items.
  bool multi = false;
  // Counts are summed over all items, so one item twice and two items once each both give 2 and
  // set multi.
  for (const auto& d : pool.flyers) {
    std::int32_t total = 0;
    for (const auto& [item, n] : Shipped().FlyerPathItems(d->id)) total += n;
    multi |= total > 1;
    EXPECT_GE(total, 1) << d->id;
  }
  EXPECT_TRUE(multi);
}

TEST(ShippedCatalogueTest, TablesAreFilled) {
  const ConfigManager& c = Shipped();
  EXPECT_FALSE(c.slotsRewardConfig->baseConfigs.empty());
  EXPECT_FALSE(c.slotsRewardConfig->configs.empty());
  EXPECT_FALSE(c.collectionsRedeemConfig->configs.empty());
  EXPECT_EQ(c.signInConfig->configs.size(), 7u);
  EXPECT_FALSE(c.signInBoxConfig->box4.empty());
  EXPECT_GT(c.gameConfig->cameraNormalV, c.gameConfig->cameraSlowlyV);
  EXPECT_GT(c.gameConfig->flyerSlowlyDis, 0);
  // ASSERT rather than EXPECT, since the next line indexes the first element.
  ASSERT_FALSE(c.baseLevelConfigs.empty());
  for (std::int32_t id : c.baseLevelConfigs[0]->subsections) EXPECT_TRUE(c.FindSubsectionConfig(id)) << id;

  const auto sprites = SpriteManager::Load(SourceAssets() / "catalogue");
  for (CollectionType t : kAllCollectionTypes) EXPECT_TRUE(sprites->GetCollectionSprite(t)) << static_cast<int>(t);
  EXPECT_EQ(sprites->GetSprite(RewardConfig(RewardType::Chips, 1)), sprites->chipsSprite);
  EXPECT_EQ(sprites->GetSprite(RewardConfig(RewardType::Money, 1)), sprites->moneySprite);
  // A type without a picture gives null instead of an error, so callers have to check.
  EXPECT_EQ(sprites->GetSprite(RewardConfig(1009, 1)), nullptr);
  ASSERT_TRUE(sprites->moneySprite);
  EXPECT_EQ(sprites->moneySprite->texture, "generated:money");

  // Fills static members, so these values stay in place for whatever runs later in the process.
  Constants::Load(SourceAssets() / "catalogue");
  EXPECT_EQ(Constants::WX_APPID.size(), 18u);
  // rfind with position 0 can match only at the very start, so this is a "starts with" test.
  EXPECT_EQ(Constants::WX_APPID.rfind("wx", 0), 0u);
  EXPECT_EQ(Constants::TOPON_VIDEO.size(), 14u);
  EXPECT_EQ(Constants::isource, "ocean");
}

TEST(ShippedCatalogueTest, GeneratesPlayableLevelsFromPoolIds) {
  // A fixed seed makes the random choices repeat, so a failure can be reproduced.
  engine::Random::Seed(5);
  const RandomConfig& pool = *Shipped().randomConfig;
  Game game;
  // The order lists are optional and start out unset; each must be created before ids are pushed
  // into it.
  game.orders.emplace();
  for (const auto& d : pool.flyers) game.orders->push_back(d->id);
  game.fixities = std::make_shared<Fixed>();
  game.fixities->orders.emplace();
  for (const auto& d : pool.fixities) game.fixities->orders->push_back(d->id);
  const LevelConfigPtr level = pool.GenerateLevelConfig(game);
  ASSERT_TRUE(level);
  // Every id the generator put into the level must resolve in the catalogue. A subsection may have
  // no flyers or no fixities, hence the null checks.
  for (const auto& s : level->subsectionConfigs) {
    EXPECT_TRUE(Shipped().FindRoadModelConfig(s->roadId)) << s->roadId;
    if (s->flyers) {
      for (const auto& f : *s->flyers) EXPECT_TRUE(Shipped().FindFlyerModelConfig(f->flyerId));
    }
    if (s->fixities) {
      for (const auto& f : *s->fixities) EXPECT_TRUE(Shipped().FindFixityModelConfig(f->fixityId));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Small catalogues written to a temporary folder, to show what loading refuses.

class CatalogueFolder : public ::testing::Test {
 protected:
  // Writes the smallest catalogue that loads, so a test that spoils one file knows the error comes
  // from that file. Some tests also call this by hand to start over.
  void SetUp() override {
    std::random_device rd;
    // The random suffix keeps test processes running side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("lunaveo-catalogue-" + std::to_string(rd()));
    fs::create_directories(root_ / "catalogue");
    fs::create_directories(root_ / "models" / "roads");
    fs::create_directories(root_ / "models" / "flyers");
    Write("catalogue/game_config.json", R"({"cameraNormalV": 2, "cameraSlowlyV": 0.5})");
    // Path id 1 appears twice on purpose, with flyers 7 and 8, to show which entry wins.
    Write("catalogue/random_config.json",
          R"({"flyers": [{"id": 1, "flyerId": 7, "time": 2}, {"id": 1, "flyerId": 8, "time": 3}], "fixities": []})");
    Write("models/roads/finish.json",
          R"({"kind": "road", "parts": [{"shape": "box", "size": [1, 0.1, 10]}], "endTrigger": {"center": [0, 0, 6], "size": [1, 1, 0.2]}})");
    Write("models/roads/plain.json", R"({"kind": "road", "parts": [{"shape": "box", "size": [1, 0.1, 10]}]})");
    Write("models/flyers/a.json",
          R"({"kind": "flyer", "parts": [{"shape": "sphere", "radius": 0.1, "color": "#FF0000"}], "slicing": {"type": "flyer", "id": 1009}})");
    Write("models/flyers/b.json",
          R"({"kind": "flyer", "parts": [{"shape": "sphere", "radius": 0.1, "color": "#00FF00"}], "slicing": {"type": "flyer", "id": 1010, "direction": 17, "slashCount": 2}})");
    // Id 7 is listed twice as well, and b.json is named by two entries, which lets a test see
    // whether it is read once.
    WriteTables(R"([{"id": 7, "model": "flyers/a.json"}, {"id": 8, "model": "flyers/b.json"}, {"id": 7, "model": "flyers/b.json"}])");
  }
  void TearDown() override {
    // With an error code, remove_all reports a failed delete instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
    // Without this, a catalogue registered by one test would still be the instance in the next.
    ConfigManager::ResetInstance();
  }
  void Write(const std::string& rel, const std::string& text) {
    // Replaces any earlier content. The stream is a temporary, so the file is flushed and closed
    // by the end of the statement, before a load can read it.
    std::ofstream(root_ / rel) << text;
  }
  // Takes the flyer table as JSON array text and splices it in after four valid roads, so only the
  // flyers vary.
  void WriteTables(const std::string& flyers) {
    Write("catalogue/models.json",
          R"({"roadModelConfigs": [{"id": 1, "model": "roads/finish.json"}, {"id": 2, "model": "roads/plain.json"},
              {"id": 3, "model": "roads/plain.json"}, {"id": 4, "model": "roads/plain.json"}],
              "flyerModelConfigs": )" + flyers + "}");
  }
  // The message of the CatalogueError that loading throws, or "" when it loads.
  std::string LoadError() {
    // Only CatalogueError is turned into text; another exception escapes and fails the test. The
    // empty string of a successful load contains none of the expected words, so it fails those
    // checks too.
    try {
      ConfigManager::Load(root_);
    } catch (const CatalogueError& e) {
      return e.what();
    }
    return "";
  }

  fs::path root_;
};

TEST_F(CatalogueFolder, EarlierEntriesWinAndModelsAreReadOnce) {
  const auto c = ConfigManager::Load(root_);
  const auto* seven = c->FindFlyerModelConfig(7);
  ASSERT_TRUE(seven);
  // The table reads 7 to a.json, 8 to b.json, 7 to b.json, and the first 7 wins.
  EXPECT_EQ(seven->modelPath, "flyers/a.json");
  EXPECT_EQ(c->randomConfig->GetFlyerData(1)->flyerId, 7);
  // Index 2 is the second entry for 7: still in the list, though lookup by id passes it over.
  // Equal pointers show that it shares one parsed model with 8.
  EXPECT_EQ(c->FindFlyerModelConfig(8)->model, c->flyerModelConfigs[2].model);  // one read of b.json
  EXPECT_EQ(c->FindFlyerModelConfig(8)->model->flyerConfig->direction, 17);
  EXPECT_EQ(c->FindFlyerModelConfig(99), nullptr);
  EXPECT_EQ(c->FindSubsectionConfig(1), nullptr);
  EXPECT_TRUE(c->slotsRewardConfig->configs.empty());  // optional tables may be left out
}

TEST_F(CatalogueFolder, RegisterKeepsTheFirstCatalogue) {
  const auto first = ConfigManager::Load(root_);
  const auto second = ConfigManager::Load(root_);
  // Both catalogues were read from the same files, so only their addresses tell them apart. The
  // second Register changes nothing and hands back the first.
  EXPECT_EQ(&ConfigManager::Register(first), first.get());
  EXPECT_EQ(&ConfigManager::Register(second), first.get());
  EXPECT_EQ(ConfigManager::Instance(), first.get());
  EXPECT_EQ(&ConfigManager::GameConfig(), first->gameConfig.get());
  EXPECT_EQ(ConfigManager::GetFlyerModelConfig(7), first->FindFlyerModelConfig(7));
}

TEST_F(CatalogueFolder, BrokenDataIsRefusedWithItsPlace) {
  // Each row replaces one file and names words the error must contain, such as the field, the id
  // or the place in a list: flyers[0].id is the id of the first flyer.
  const struct {
    const char* file;
    const char* text;
    const char* mentions;
  } cases[] = {
      {"catalogue/game_config.json", R"({"cameraNormalV": "fast"})", "cameraNormalV"},
      {"catalogue/game_config.json", R"({"cameraNormalV": 2,)", "not valid JSON"},
      {"catalogue/random_config.json", R"({"flyers": [{"id": 1.5, "flyerId": 7}]})", "flyers[0].id"},
      {"catalogue/random_config.json", R"({"flyers": [{"id": 2, "flyerId": 55, "time": 1}]})", "flyer model 55"},
      {"catalogue/random_config.json", R"({"flyers": [{"id": 2, "flyerId": 7, "time": 0}]})", "time"},
      {"models/flyers/a.json", R"({"kind": "flyer", "parts": [{"shape": "blob"}], "slicing": {"type": "flyer"}})", "blob"},
      {"models/flyers/a.json", R"({"kind": "flyer", "parts": [{"shape": "sphere", "color": "red"}], "slicing": {"type": "flyer"}})",
       "colour"},
      {"models/flyers/a.json", R"({"kind": "flyer", "parts": [{"shape": "sphere"}]})", "slicing"},
      {"models/flyers/a.json", R"({"kind": "flyer", "parts": [{"shape": "tube", "path": [[0,0,0],[1,0,0]], "radii": [1]}], "slicing": {"type": "flyer"}})",
       "one radius per path point"},
      {"models/flyers/a.json", R"({"kind": "flyer_group", "members": [{"model": "flyers/a.json"}]})", "contains itself"},
      {"models/flyers/a.json", R"({"kind": "flyer_group", "members": [{"model": "../catalogue/models.json"}]})", "below the models folder"},
      {"models/flyers/a.json", R"({"kind": "flyer_group", "members": [{"model": "roads/plain.json"}]})", "not a member"},
      {"models/roads/finish.json", R"({"kind": "road", "parts": [{"shape": "box"}]})", "finish trigger"},
  };
  for (const auto& c : cases) {
    // A fresh, valid folder for each case.
    TearDown();
    // Must follow TearDown, because it picks a new root_: the other way round, the new folder
    // would be deleted and the old one left behind.
    SetUp();
    Write(c.file, c.text);
    const std::string error = LoadError();
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.file << ": " << c.text << "\n  gave: " << error;
  }
}

TEST_F(CatalogueFolder, MissingModelFileAndMissingRoadAreRefused) {
  // The random config still refers to flyer 8, which this table no longer lists, yet the error
  // must name the model file that is absent.
  WriteTables(R"([{"id": 7, "model": "flyers/nothing.json"}])");
  EXPECT_NE(LoadError().find("nothing.json"), std::string::npos);
  TearDown();
  SetUp();
  // Written out by hand because WriteTables supplies all four roads. Flyers 7 and 8 stay, so the
  // lack of roads is the only thing wrong.
  Write("catalogue/models.json", R"({"roadModelConfigs": [{"id": 1, "model": "roads/finish.json"}],
      "flyerModelConfigs": [{"id": 7, "model": "flyers/a.json"}, {"id": 8, "model": "flyers/b.json"}]})");
  EXPECT_NE(LoadError().find("road 2"), std::string::npos);
}

}  // namespace
