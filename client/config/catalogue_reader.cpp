// JSON to catalogue records. Every accessor checks the kind of the value it reads, so a
// mistyped field names itself in the error instead of surfacing later as odd game behaviour.
#include "client/config/catalogue_reader.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/config/sprite_manager.h"

using nlohmann::json;

namespace {

// The message is the path to the field, a colon and the complaint, for example
// "x.json.parts[0].color: not a colour text". Being noreturn, it lets Shape and Kind end in a call
// to it without returning a value.
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw CatalogueError(where + ": " + what);
}

// An explicit null counts as absent, so "stop": null keeps the default just as leaving the key out
// does. The pointer refers into the JSON value passed in, which must stay alive while the result
// is used.
const json* Find(const json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return nullptr;
  return &*it;
}

// Needed before the fields of a value are read: Find on a list or a number finds no key, so
// without this check a wrongly typed record would pass as one with every field left out.
void Require(const json& o, const std::string& where) {
  if (!o.is_object()) Fail(where, "not an object");
}

// Whole numbers are accepted too, so 2 and 2.0 both give 2.0f.
float Number(const json& v, const std::string& where) {
  if (!v.is_number()) Fail(where, "not a number");
  return v.get<float>();
}

// Judges the way the number is written: 3 is accepted, while 3.0 is a floating-point value in the
// JSON and is refused rather than rounded.
std::int32_t Integer(const json& v, const std::string& where) {
  if (!v.is_number_integer()) Fail(where, "not a whole number");
  // Goes through 64 bits so that a value such as 3000000000 can be compared with the 32-bit limits
  // and refused, where a direct cast would turn it into a negative number.
  const auto value = v.get<std::int64_t>();
  if (value < INT32_MIN || value > INT32_MAX) Fail(where, "out of range");
  return static_cast<std::int32_t>(value);
}

// The Get overloads are chosen by the type of the record's member. An absent key leaves `out`
// untouched, so whatever the caller initialised it with is the default. A present value must have
// the right kind, and errors carry the path `where.key`.
void Get(const json& o, const char* key, float& out, const std::string& where) {
  if (const json* v = Find(o, key)) out = Number(*v, where + "." + key);
}
void Get(const json& o, const char* key, std::int32_t& out, const std::string& where) {
  if (const json* v = Find(o, key)) out = Integer(*v, where + "." + key);
}
// Only true and false count; 0, 1 and "true" are refused instead of being converted.
void Get(const json& o, const char* key, bool& out, const std::string& where) {
  if (const json* v = Find(o, key)) {
    if (!v->is_boolean()) Fail(where + "." + key, "not true or false");
    out = v->get<bool>();
  }
}
// An empty text is a valid value and replaces the default, so callers that need a non-empty name
// test for that themselves after the call.
void Get(const json& o, const char* key, std::string& out, const std::string& where) {
  if (const json* v = Find(o, key)) {
    if (!v->is_string()) Fail(where + "." + key, "not a text");
    out = v->get<std::string>();
  }
}

template <int N>
glm::vec<N, float> Vector(const json& v, const std::string& where) {
  // The length must match exactly: a vec3 field given two numbers fails instead of being padded
  // with zero. A wrong element is reported under the path of the whole list, without its index.
  if (!v.is_array() || v.size() != N) Fail(where, "not a list of " + std::to_string(N) + " numbers");
  glm::vec<N, float> out(0.0f);
  for (int i = 0; i < N; ++i) out[i] = Number(v[static_cast<std::size_t>(i)], where);
  return out;
}

void Get(const json& o, const char* key, glm::vec3& out, const std::string& where) {
  if (const json* v = Find(o, key)) out = Vector<3>(*v, where + "." + key);
}
void Get(const json& o, const char* key, glm::vec2& out, const std::string& where) {
  if (const json* v = Find(o, key)) out = Vector<2>(*v, where + "." + key);
}

// A missing list reads as an empty one, so callers can loop without a null test. The result is a
// reference, either to the static empty array or into `o`; in the second case the parsed document
// must outlive it.
const json& Array(const json& o, const char* key, const std::string& where) {
  static const json kEmpty = json::array();
  const json* v = Find(o, key);
  if (!v) return kEmpty;
  if (!v->is_array()) Fail(where + "." + key, "not a list");
  return *v;
}

// Builds the path of a list element, counted from zero: the third flyer in "x.json" is
// "x.json.flyers[2]". Nested readers extend this path, so an error deep in a file still names its
// exact place.
std::string Item(const std::string& where, const char* key, std::size_t i) {
  return where + "." + key + "[" + std::to_string(i) + "]";
}

glm::vec4 Color(const json& v, const std::string& where) {
  if (!v.is_string()) Fail(where, "not a colour text");
  const std::string text = v.get<std::string>();
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') Fail(where, "colour is not #RRGGBB or #RRGGBBAA");
  // Starting from 1 makes a colour without alpha opaque. "#FF8000" has 7 characters, so (7 - 1) /
  // 2 = 3 channels are read: 255/255 = 1, 128/255 = about 0.502 and 0, while alpha keeps its 1.
  glm::vec4 c(1.0f);
  const std::size_t channels = (text.size() - 1) / 2;
  for (std::size_t i = 0; i < channels; ++i) {
    const std::string pair = text.substr(1 + 2 * i, 2);
    std::size_t used = 0;
    int value = 0;
    // stoi throws when a pair does not begin with a number, as in "GG". The catch turns that into
    // used = 0, so the caller gets a CatalogueError with the field's path instead of a bare
    // standard exception.
    try {
      value = std::stoi(pair, &used, 16);
    } catch (...) {
      used = 0;
    }
    // stoi stops quietly at the first character it cannot use: "1G" yields 1 with used = 1.
    // Comparing the count with 2 catches such half-read pairs.
    if (used != 2) Fail(where, "colour has a digit that is not hexadecimal");
    c[static_cast<int>(i)] = static_cast<float>(value) / 255.0f;
  }
  return c;
}

ShapeKind Shape(const json& v, const std::string& where) {
  static const std::pair<const char*, ShapeKind> kShapes[] = {
      {"sphere", ShapeKind::Sphere},     {"ellipsoid", ShapeKind::Ellipsoid}, {"box", ShapeKind::Box},
      {"rounded_box", ShapeKind::RoundedBox}, {"cylinder", ShapeKind::Cylinder}, {"cone", ShapeKind::Cone},
      {"capsule", ShapeKind::Capsule},   {"torus", ShapeKind::Torus},         {"lathe", ShapeKind::Lathe},
      {"tube", ShapeKind::Tube},         {"extrude", ShapeKind::Extrude},     {"ingot", ShapeKind::Ingot},
  };
  if (!v.is_string()) Fail(where, "shape is not a text");
  // The comparison is exact and case-sensitive, so "Box" is not "box". A new ShapeKind needs a row
  // in this table before a model file can name it.
  for (const auto& [name, kind] : kShapes)
    if (v.get<std::string>() == name) return kind;
  Fail(where, "unknown shape \"" + v.get<std::string>() + "\"");
}

// Only the shape is mandatory; the other general fields keep the ModelPart defaults when left out.
// Those fields are read whatever the shape is, while the blocks further down handle the ones whose
// presence or meaning depends on it, which is why the shape is read first.
ModelPart ReadPart(const json& o, const std::string& where) {
  Require(o, where);
  ModelPart p;
  const json* shape = Find(o, "shape");
  if (!shape) Fail(where, "has no shape");
  p.shape = Shape(*shape, where + ".shape");
  if (const json* c = Find(o, "color")) p.color = Color(*c, where + ".color");
  Get(o, "position", p.position, where);
  Get(o, "rotation", p.rotation, where);
  Get(o, "scale", p.scale, where);
  Get(o, "radius", p.radius, where);
  Get(o, "size", p.size, where);
  Get(o, "height", p.height, where);
  Get(o, "bottomRadius", p.bottomRadius, where);
  Get(o, "topRadius", p.topRadius, where);
  Get(o, "majorRadius", p.majorRadius, where);
  Get(o, "minorRadius", p.minorRadius, where);
  Get(o, "depth", p.depth, where);
  Get(o, "segments", p.segments, where);
  if (p.shape == ShapeKind::Ingot) {
    Get(o, "bottom", p.bottom, where);
    Get(o, "top", p.top, where);
  }
  // The key "radii" has two meanings. For a tube it is a list with one number per path point and
  // fills radii1d; for the other shapes it is a single field that fills p.radii. Reading it
  // without looking at the shape would refuse one of the two forms.
  if (p.shape == ShapeKind::Tube) {
    const json& path = Array(o, "path", where);
    const json& radii = Array(o, "radii", where);
    for (std::size_t i = 0; i < path.size(); ++i) p.path.push_back(Vector<3>(path[i], Item(where, "path", i)));
    for (std::size_t i = 0; i < radii.size(); ++i) p.radii1d.push_back(Number(radii[i], Item(where, "radii", i)));
    if (p.path.size() < 2) Fail(where, "a tube needs at least two path points");
    // Path and radii are matched by index, so their lengths must agree: three path points need
    // exactly three radii. This also refuses a tube whose radii are left out, as the list is then
    // empty.
    if (p.radii1d.size() != p.path.size()) Fail(where, "a tube needs one radius per path point");
  } else {
    Get(o, "radii", p.radii, where);
  }
  // Lathe and extrude points end up in the same member, p.profile, but come from different keys:
  // "profile" for a lathe, "outline" for an extrude. The chosen key is also used in the error
  // texts, so these name what the designer wrote.
  const char* outlineKey = p.shape == ShapeKind::Lathe ? "profile" : "outline";
  if (p.shape == ShapeKind::Lathe || p.shape == ShapeKind::Extrude) {
    const json& points = Array(o, outlineKey, where);
    for (std::size_t i = 0; i < points.size(); ++i) p.profile.push_back(Vector<2>(points[i], Item(where, outlineKey, i)));
    // Two points are enough for a line to be turned round an axis, but an outline needs three to
    // enclose an area. A missing list counts as zero points and fails here as well.
    if (p.profile.size() < (p.shape == ShapeKind::Lathe ? 2u : 3u)) Fail(where, std::string("too few points in ") + outlineKey);
  }
  return p;
}

// The "type" text decides which one of the model's three config pointers is filled; the other two
// are left alone. Agreement with the model's kind is not tested here but at the end of ReadModel:
// a model of kind "boss" with slicing type "fixity" has no bossConfig and is refused there. A
// missing type stays empty and ends in the last branch.
void ReadSlicing(const json& o, ModelDescription& m, const std::string& where) {
  Require(o, where);
  std::string type;
  Get(o, "type", type, where);
  if (type == "flyer") {
    auto c = std::make_shared<FlyerConfig>();
    Get(o, "id", c->id, where);
    Get(o, "direction", c->direction, where);
    Get(o, "slashCount", c->slashCount, where);
    Get(o, "rewardType", c->rewardType, where);
    Get(o, "rewardAmount", c->rewardAmount, where);
    m.flyerConfig = std::move(c);
  } else if (type == "fixity") {
    auto c = std::make_shared<FixityConfig>();
    Get(o, "id", c->id, where);
    Get(o, "stop", c->stop, where);
    Get(o, "rewardType", c->rewardType, where);
    Get(o, "rewardAmount", c->rewardAmount, where);
    m.fixityConfig = std::move(c);
  } else if (type == "boss") {
    // BossConfig is a FixityConfig with a life count added, so the inherited fields are read too.
    // It is stored only in bossConfig, so a boss does not pass the check for a fixity.
    auto c = std::make_shared<BossConfig>();
    Get(o, "id", c->id, where);
    Get(o, "stop", c->stop, where);
    Get(o, "slashCount", c->slashCount, where);
    Get(o, "rewardType", c->rewardType, where);
    Get(o, "rewardAmount", c->rewardAmount, where);
    m.bossConfig = std::move(c);
  } else {
    Fail(where + ".type", "is not flyer, fixity or boss");
  }
}

// Takes the text already read, so a model file without "kind" arrives here as an empty text and
// fails as an unknown kind: there is no default kind.
ModelKind Kind(const std::string& text, const std::string& where) {
  static const std::pair<const char*, ModelKind> kKinds[] = {
      {"flyer", ModelKind::Flyer}, {"flyer_group", ModelKind::FlyerGroup}, {"fixity", ModelKind::Fixity},
      {"fixity_group", ModelKind::FixityGroup}, {"boss", ModelKind::Boss}, {"road", ModelKind::Road},
  };
  for (const auto& [name, kind] : kKinds)
    if (text == name) return kind;
  Fail(where, "unknown kind \"" + text + "\"");
}

// The object passed in is the whole slots entry: the weights stand beside "id" and "limit" in the
// same object, not in one of their own. A weight that is left out keeps its BandWeights default.
BandWeights ReadWeights(const json& o, const std::string& where) {
  BandWeights w;
  Get(o, "ten", w.ten, where);
  Get(o, "ten_40", w.ten_40, where);
  Get(o, "forty_60", w.forty_60, where);
  Get(o, "sixty_70", w.sixty_70, where);
  Get(o, "seventy_80", w.seventy_80, where);
  Get(o, "eighty_90", w.eighty_90, where);
  Get(o, "ninety_95", w.ninety_95, where);
  Get(o, "ninetyfive", w.ninetyfive, where);
  return w;
}

// Keeps the order of the file. A missing list gives an empty result, but a null or otherwise wrong
// element fails, as ReadReward demands an object.
std::vector<RewardConfigPtr> Rewards(const json& o, const char* key, const std::string& where) {
  std::vector<RewardConfigPtr> out;
  const json& list = Array(o, key, where);
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(CatalogueReader::ReadReward(list[i], Item(where, key, i)));
  return out;
}

std::vector<SignInBoxData> Box(const json& o, const char* key, const std::string& where) {
  std::vector<SignInBoxData> out;
  const json& list = Array(o, key, where);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = Item(where, key, i);
    Require(list[i], at);
    SignInBoxData d;
    // The reward may be absent: the entry is then still added, with its weights and the default
    // rewardConfig, so the positions in the box match those in the file.
    if (const json* r = Find(list[i], "rewardConfig")) d.rewardConfig = CatalogueReader::ReadReward(*r, at + ".rewardConfig");
    Get(list[i], "showWeight", d.showWeight, at);
    Get(list[i], "realWeight", d.realWeight, at);
    out.push_back(std::move(d));
  }
  return out;
}

engine::SpriteRef ReadSprite(const json& o, const std::string& where) {
  Require(o, where);
  engine::Sprite s;
  Get(o, "name", s.name, where);
  if (s.name.empty()) Fail(where, "has no name");
  Get(o, "texture", s.texture, where);
  // A sprite without a texture gets a name made from its own, for example "generated:coin" for
  // "coin". This relies on the name having been checked first; an empty one would give sprites the
  // same texture name.
  if (s.texture.empty()) s.texture = "generated:" + s.name;
  Get(o, "shape", s.shape, where);
  Get(o, "radius", s.radius, where);
  if (const json* c = Find(o, "color")) s.color = Color(*c, where + ".color");
  // Without "size" the sprite is 64 by 64. The size is only used to make the rectangle, which
  // starts at 0, 0.
  glm::vec2 size(64.0f);
  Get(o, "size", size, where);
  s.rect = engine::Rect(0, 0, size.x, size.y);
  return std::make_shared<const engine::Sprite>(std::move(s));
}

}  // namespace

// Binary mode hands the bytes to the parser unchanged. The root may be any kind of JSON value, so
// callers that expect a record call Require on it.
json CatalogueReader::ReadJson(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CatalogueError(file.string() + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns off the parser's own exceptions. A syntax error then gives a discarded
  // value, which the next line turns into a CatalogueError with the file's path.
  json root = json::parse(text.str(), nullptr, false);
  if (root.is_discarded()) throw CatalogueError(file.string() + ": not valid JSON");
  return root;
}

RewardConfigPtr CatalogueReader::ReadReward(const json& o, const std::string& where) {
  Require(o, where);
  auto r = std::make_shared<RewardConfig>();
  Get(o, "rewardType", r->rewardType, where);
  Get(o, "rewardAmount", r->rewardAmount, where);
  return r;
}

FlyerDataPtr CatalogueReader::ReadFlyerData(const json& o, const std::string& where) {
  Require(o, where);
  auto d = std::make_shared<FlyerData>();
  Get(o, "id", d->id, where);
  Get(o, "flyerId", d->flyerId, where);
  Get(o, "location", d->location, where);
  Get(o, "scale", d->scale, where);
  Get(o, "flyWay", d->flyWay, where);
  Get(o, "created", d->created, where);
  Get(o, "destroyed", d->destroyed, where);
  Get(o, "time", d->time, where);
  Get(o, "decelerationRatio", d->decelerationRatio, where);
  Get(o, "controlled", d->controlled, where);
  Get(o, "axis", d->axis, where);
  Get(o, "angular", d->angular, where);
  Get(o, "axisDisplacement", d->axisDisplacement, where);
  Get(o, "position", d->position, where);
  // Tests the finished record rather than the JSON, so it covers a default that stayed because the
  // field was left out as well as a zero or negative value in the file.
  if (d->time <= 0) Fail(where + ".time", "must be above 0");
  return d;
}

FixityDataPtr CatalogueReader::ReadFixityData(const json& o, const std::string& where) {
  Require(o, where);
  auto d = std::make_shared<FixityData>();
  Get(o, "id", d->id, where);
  Get(o, "fixityId", d->fixityId, where);
  Get(o, "location", d->location, where);
  Get(o, "xOffset", d->xOffset, where);
  Get(o, "scale", d->scale, where);
  Get(o, "position", d->position, where);
  return d;
}

SubsectionConfigPtr CatalogueReader::ReadSubsection(const json& o, const std::string& where) {
  Require(o, where);
  auto s = std::make_shared<SubsectionConfig>();
  Get(o, "id", s->id, where);
  Get(o, "roadId", s->roadId, where);
  // The two lists are optional members, and absent differs from empty: without the key, or with
  // null, `flyers` holds no value, while "flyers": [] gives a list with no entries. emplace makes
  // that empty list before the loop, which would not run for []. The fixities follow the same
  // rule.
  if (Find(o, "flyers")) {
    const json& list = Array(o, "flyers", where);
    s->flyers.emplace();
    for (std::size_t i = 0; i < list.size(); ++i) s->flyers->push_back(ReadFlyerData(list[i], Item(where, "flyers", i)));
  }
  if (Find(o, "fixities")) {
    const json& list = Array(o, "fixities", where);
    s->fixities.emplace();
    for (std::size_t i = 0; i < list.size(); ++i)
      s->fixities->push_back(ReadFixityData(list[i], Item(where, "fixities", i)));
  }
  return s;
}

LevelConfigPtr CatalogueReader::ReadLevel(const json& o, const std::string& where) {
  Require(o, where);
  auto l = std::make_shared<LevelConfig>();
  Get(o, "id", l->id, where);
  Get(o, "length", l->length, where);
  // The ids and the embedded subsection records are two separate lists. Each may be left out, and
  // nothing is matched between them here.
  const json& ids = Array(o, "subsections", where);
  for (std::size_t i = 0; i < ids.size(); ++i) l->subsections.push_back(Integer(ids[i], Item(where, "subsections", i)));
  const json& sections = Array(o, "subsectionConfigs", where);
  for (std::size_t i = 0; i < sections.size(); ++i)
    l->subsectionConfigs.push_back(ReadSubsection(sections[i], Item(where, "subsectionConfigs", i)));
  return l;
}

std::shared_ptr<GameConfig> CatalogueReader::ReadGameConfig(const std::filesystem::path& file) {
  const json root = ReadJson(file);
  // Errors name the file without its folders. `root` is a local that the references from Array
  // point into, so the record must be complete before the function returns.
  const std::string where = file.filename().string();
  Require(root, where);
  auto g = std::make_shared<GameConfig>();
  Get(root, "cameraNormalV", g->cameraNormalV, where);
  Get(root, "cameraSlowlyV", g->cameraSlowlyV, where);
  Get(root, "flyerSlowlyDis", g->flyerSlowlyDis, where);
  Get(root, "fixitySlowlyDis", g->fixitySlowlyDis, where);
  Get(root, "dayLevelLimit", g->dayLevelLimit, where);
  Get(root, "cashLimit", g->cashLimit, where);
  Get(root, "inter11_40", g->inter11_40, where);
  Get(root, "inter40_", g->inter40_, where);
  Get(root, "dayFailedInterLimit", g->dayFailedInterLimit, where);
  Get(root, "dayPauseInterLimit", g->dayPauseInterLimit, where);
  Get(root, "interPause", g->interPause, where);
  Get(root, "limit1", g->limit1, where);
  Get(root, "limit2", g->limit2, where);
  Get(root, "limit3", g->limit3, where);
  Get(root, "limit4", g->limit4, where);
  Get(root, "limit5", g->limit5, where);
  Get(root, "limit6", g->limit6, where);
  Get(root, "limit7", g->limit7, where);
  // Checked after all fields are read, so the default has to satisfy it too when the file does not
  // set the speed.
  if (g->cameraNormalV <= 0) Fail(where + ".cameraNormalV", "must be above 0");
  return g;
}

RandomConfigPtr CatalogueReader::ReadRandomConfig(const std::filesystem::path& file) {
  const json root = ReadJson(file);
  const std::string where = file.filename().string();
  Require(root, where);
  auto r = std::make_shared<RandomConfig>();
  // Unlike in ReadSubsection, a missing list here cannot be told from an empty one: both leave the
  // vector empty.
  const json& flyers = Array(root, "flyers", where);
  for (std::size_t i = 0; i < flyers.size(); ++i) r->flyers.push_back(ReadFlyerData(flyers[i], Item(where, "flyers", i)));
  const json& fixities = Array(root, "fixities", where);
  for (std::size_t i = 0; i < fixities.size(); ++i)
    r->fixities.push_back(ReadFixityData(fixities[i], Item(where, "fixities", i)));
  return r;
}

SlotsRewardConfigPtr CatalogueReader::ReadSlotsRewardConfig(const std::filesystem::path& file) {
  const json root = ReadJson(file);
  const std::string where = file.filename().string();
  Require(root, where);
  auto s = std::make_shared<SlotsRewardConfig>();
  s->baseConfigs = Rewards(root, "baseConfigs", where);
  const json& list = Array(root, "configs", where);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = Item(where, "configs", i);
    Require(list[i], at);
    auto c = std::make_shared<SlotsConfig>();
    Get(list[i], "id", c->id, at);
    Get(list[i], "limit", c->limit, at);
    Get(list[i], "rewardType", c->rewardType, at);
    Get(list[i], "rewardAmount", c->rewardAmount, at);
    // Gets the same object as the reads above it, as the weights are plain fields of the slots
    // entry.
    c->weights = ReadWeights(list[i], at);
    s->configs.push_back(std::move(c));
  }
  return s;
}

CollectionsRedeemConfigPtr CatalogueReader::ReadCollectionsRedeemConfig(const std::filesystem::path& file) {
  const json root = ReadJson(file);
  const std::string where = file.filename().string();
  Require(root, where);
  auto c = std::make_shared<CollectionsRedeemConfig>();
  const json& list = Array(root, "configs", where);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = Item(where, "configs", i);
    Require(list[i], at);
    CollectionsRedeemData d;
    const json& items = Array(list[i], "items", at);
    for (std::size_t k = 0; k < items.size(); ++k) {
      const std::string itemAt = Item(at, "items", k);
      Require(items[k], itemAt);
      // Zero is the code of None, which IsCollectionType refuses. An item that leaves out
      // "collectionType" therefore fails like one with an unknown code, and the cast below only
      // sees codes of real members.
      std::int32_t type = 0;
      CollectionsRedeemItem item;
      Get(items[k], "collectionType", type, itemAt);
      if (!IsCollectionType(type)) Fail(itemAt + ".collectionType", "is not a collection type code");
      item.collectionType = static_cast<CollectionType>(type);
      Get(items[k], "count", item.count, itemAt);
      d.items.push_back(item);
    }
    if (const json* r = Find(list[i], "rewardConfig")) d.rewardConfig = ReadReward(*r, at + ".rewardConfig");
    c->configs.push_back(std::move(d));
  }
  return c;
}

SignInConfigPtr CatalogueReader::ReadSignInConfig(const std::filesystem::path& file) {
  const json root = ReadJson(file);
  const std::string where = file.filename().string();
  Require(root, where);
  auto s = std::make_shared<SignInConfig>();
  s->configs = Rewards(root, "configs", where);
  return s;
}

SignInBoxConfigPtr CatalogueReader::ReadSignInBoxConfig(const std::filesystem::path& file) {
  const json root = ReadJson(file);
  const std::string where = file.filename().string();
  Require(root, where);
  auto s = std::make_shared<SignInBoxConfig>();
  // The four boxes share one entry format and are read independently; a box missing from the file
  // is simply empty.
  s->box1 = Box(root, "box1", where);
  s->box2 = Box(root, "box2", where);
  s->box3 = Box(root, "box3", where);
  s->box4 = Box(root, "box4", where);
  return s;
}

std::shared_ptr<SpriteManager> CatalogueReader::ReadSprites(const std::filesystem::path& file) {
  const json root = ReadJson(file);
  const std::string where = file.filename().string();
  Require(root, where);
  auto m = std::make_shared<SpriteManager>();
  const json& list = Array(root, "collectionSprites", where);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string at = Item(where, "collectionSprites", i);
    Require(list[i], at);
    std::int32_t type = 0;
    Get(list[i], "type", type, at);
    // The code starts at 0 and 0 is refused, so each entry has to state a type. Entries are added
    // in file order and a repeated type is not merged, so it appears twice in the list.
    if (!IsCollectionType(type)) Fail(at + ".type", "is not a collection type code");
    const json* sprite = Find(list[i], "sprite");
    if (!sprite) Fail(at, "has no sprite");
    m->collectionSprites.push_back({static_cast<CollectionType>(type), ReadSprite(*sprite, at + ".sprite")});
  }
  // The three single sprites are optional and keep the SpriteManager default when absent, whereas
  // an entry of the list above must have its sprite.
  if (const json* s = Find(root, "moneySprite")) m->moneySprite = ReadSprite(*s, where + ".moneySprite");
  if (const json* s = Find(root, "goldenMoneySprite")) m->goldenMoneySprite = ReadSprite(*s, where + ".goldenMoneySprite");
  if (const json* s = Find(root, "chipsSprite")) m->chipsSprite = ReadSprite(*s, where + ".chipsSprite");
  return m;
}

// Reads one model and, by calling itself, the members of a group. The cache entry has three
// states: absent means not read yet, null means being read further up the call chain, and a record
// means finished. The key is the path text as written, so callers and member entries must spell a
// path alike to share one record.
ModelDescriptionPtr CatalogueReader::ReadModel(const std::filesystem::path& modelsFolder, const std::string& relativePath,
                                               ModelCache& cache) {
  if (auto it = cache.find(relativePath); it != cache.end()) {
    // If group A lists B and B lists A, the second request for A finds the null entry set by the
    // first. Without this test the recursion would not end.
    if (!it->second) throw CatalogueError(relativePath + ": a group contains itself");
    return it->second;
  }
  // Model paths are designer data; keep them inside the models folder.
  const std::filesystem::path rel(relativePath);
  // An absolute path would replace the models folder when the two are joined below. The search for
  // ".." covers the whole text, so a file name such as "a..b.json" is refused too. Both tests come
  // before the cache entry is made and before the file is opened.
  if (rel.is_absolute() || relativePath.find("..") != std::string::npos)
    throw CatalogueError(relativePath + ": model paths must stay below the models folder");
  cache[relativePath] = nullptr;  // marks "being read" so a cycle of groups is caught

  const json root = ReadJson(modelsFolder / rel);
  const std::string& where = relativePath;
  Require(root, where);
  auto m = std::make_shared<ModelDescription>();
  Get(root, "name", m->name, where);
  // The fallback is the file name without folder and extension: "fruit/apple.json" becomes
  // "apple".
  if (m->name.empty()) m->name = rel.stem().string();
  Get(root, "title", m->title, where);
  std::string kind;
  Get(root, "kind", kind, where);
  m->kind = Kind(kind, where + ".kind");
  const json& parts = Array(root, "parts", where);
  for (std::size_t i = 0; i < parts.size(); ++i) m->parts.push_back(ReadPart(parts[i], Item(where, "parts", i)));
  if (const json* s = Find(root, "slicing")) ReadSlicing(*s, *m, where + ".slicing");
  if (const json* t = Find(root, "countText")) {
    Require(*t, where + ".countText");
    CountTextLayout layout;
    Get(*t, "position", layout.position, where + ".countText");
    if (const json* c = Find(*t, "color")) layout.color = Color(*c, where + ".countText.color");
    Get(*t, "size", layout.size, where + ".countText");
    m->countText = layout;
  }
  const json& members = Array(root, "members", where);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string at = Item(where, "members", i);
    Require(members[i], at);
    ModelMember member;
    Get(members[i], "model", member.modelPath, at);
    if (member.modelPath.empty()) Fail(at, "names no model");
    Get(members[i], "position", member.position, at);
    // The same cache is passed down, so a model used by several groups or several times in one
    // group is read once and shared. What differs per use, the position, is kept in the
    // ModelMember. The call returns a finished record or throws, so member.model can be used
    // without a null test below.
    member.model = ReadModel(modelsFolder, member.modelPath, cache);
    m->members.push_back(std::move(member));
  }
  Get(root, "stop", m->stop, where);
  Get(root, "depth", m->depth, where);
  if (const json* t = Find(root, "endTrigger")) {
    Require(*t, where + ".endTrigger");
    TriggerBox box;
    Get(*t, "center", box.center, where + ".endTrigger");
    Get(*t, "size", box.size, where + ".endTrigger");
    m->endTrigger = box;
  }

  // What each kind needs to be built at all.
  switch (m->kind) {
    case ModelKind::Flyer:
      if (!m->flyerConfig) Fail(where, "a flyer needs a flyer slicing config");
      break;
    case ModelKind::Fixity:
      if (!m->fixityConfig) Fail(where, "a fixity needs a fixity slicing config");
      break;
    case ModelKind::Boss:
      if (!m->bossConfig) Fail(where, "the boss needs a boss slicing config");
      break;
    case ModelKind::FlyerGroup:
    case ModelKind::FixityGroup: {
      // A group takes only single models of its own sort: flyers in a flyer group, fixities in a
      // fixity group. As a group's kind is neither Flyer nor Fixity, a group inside a group fails
      // here as well.
      const ModelKind memberKind = m->kind == ModelKind::FlyerGroup ? ModelKind::Flyer : ModelKind::Fixity;
      if (m->members.empty()) Fail(where, "a group needs members");
      for (const ModelMember& member : m->members)
        if (member.model->kind != memberKind) Fail(where, member.modelPath + " is not a member of the group's kind");
      break;
    }
    case ModelKind::Road:
      if (m->parts.empty()) Fail(where, "a road needs parts");
      break;
  }
  // Covers flyer, fixity and boss. Groups may have no parts of their own because their members
  // bring them, and a road was already checked in the switch.
  if (m->kind != ModelKind::FlyerGroup && m->kind != ModelKind::FixityGroup && m->kind != ModelKind::Road &&
      m->parts.empty())
    Fail(where, "a sliceable model needs parts to be cut");

  // Replaces the null marker only now, so a record found in the cache has passed every check
  // above.
  cache[relativePath] = m;
  return m;
}
