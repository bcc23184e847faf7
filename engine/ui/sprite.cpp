/*
 * Keeps a program-wide table of sprites by name, fills it from JSON descriptions, and paints plain
 * shapes for sprites that have no picture file. LoadDefault reads the asset list and then the
 * built atlas through LoadDescription, which passes each named entry to Add. Add settles which
 * sprite holds a name, and its first call registers the picture source for "generated:" textures.
 * When such a texture is requested, that source finds the sprite by name again and calls
 * GeneratePixels, so the sprite must still be in the table at that moment.
 */
#include "engine/ui/sprite.h"

#include "engine/core/log.h"
#include "engine/render/picture.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/ui_layout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace engine {

namespace {

// Built on first use, so callers don't depend on the order in which static objects are
// initialised.
std::map<std::string, SpriteRef>& Registry() {
  static std::map<std::string, SpriteRef> sprites;
  return sprites;
}

}  // namespace

void SpriteAtlas::Add(Sprite sprite) {
  // The renderer asks for generated pictures by texture name; they are made here.
  static const bool registered = [] {
    SetPictureSource("generated:", [](const std::string& texture, Picture& out) {
      // sizeof counts the closing null, hence the minus one: "generated:panel" is looked up as
      // "panel".
      SpriteRef sp = Get(texture.substr(sizeof("generated:") - 1));
      if (!sp) return false;
      std::vector<uint8_t> bottomUp = GeneratePixels(*sp);
      if (bottomUp.empty()) return false;
      // Must repeat the size rule of GeneratePixels, or the row length used below would not match
      // the buffer.
      out.width = std::max(1, static_cast<int>(sp->rect.width));
      out.height = std::max(1, static_cast<int>(sp->rect.height));
      out.rgba.resize(bottomUp.size());
      const size_t row = static_cast<size_t>(out.width) * 4;
      for (int y = 0; y < out.height; ++y) {
        // GeneratePixels puts the bottom row first and the picture wants the top row first, so
        // rows are swapped: with height 3, output row 0 comes from row 2.
        std::copy_n(&bottomUp[static_cast<size_t>(out.height - 1 - y) * row], row,
                    &out.rgba[static_cast<size_t>(y) * row]);
      }
      return true;
    });
    return true;
  }();
  (void)registered;
  std::string name = sprite.name;
  auto& slot = Registry()[name];
  const bool generated = sprite.texture.rfind("generated:", 0) == 0;
  // This makes load order irrelevant between the two kinds: a picture replaces a generated sprite,
  // and a later generated one is dropped. Between two of the same kind the last one added wins.
  if (generated && slot && slot->texture.rfind("generated:", 0) != 0) return;
  // A new object goes into the slot, so a SpriteRef handed out earlier keeps the old sprite
  // unchanged.
  slot = std::make_shared<const Sprite>(std::move(sprite));
}

SpriteRef SpriteAtlas::Get(const std::string& name) {
  auto& r = Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second;
}

std::vector<std::string> SpriteAtlas::Names() {
  std::vector<std::string> out;
  for (const auto& [name, _] : Registry()) out.push_back(name);
  return out;
}

void SpriteAtlas::Clear() { Registry().clear(); }

bool SpriteAtlas::LoadDescription(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    Log::Warning("ui: sprite atlas {} not found", path);
    return false;
  }
  // With exceptions turned off, a syntax error yields a discarded document, which the next check
  // catches.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("sprites") || !doc["sprites"].is_array()) {
    Log::Warning("ui: sprite atlas {} is not a sprite list", path);
    return false;
  }
  for (const auto& s : doc["sprites"]) {
    // A nameless entry is skipped and the rest still load, so a true result does not mean that
    // every entry was added.
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) continue;
    Sprite sp;
    sp.name = s["name"].get<std::string>();
    sp.texture = s.value("texture", "generated:" + sp.name);
    // A picture named beside its description is found there, wherever that is.
    if (sp.texture.rfind("generated:", 0) != 0) {
      // If no file exists there, the texture text stays as written in the description.
      const std::filesystem::path beside = std::filesystem::path(path).parent_path() / sp.texture;
      std::error_code ec;
      if (std::filesystem::exists(beside, ec)) sp.texture = std::filesystem::absolute(beside, ec).string();
    }
    if (auto ts = s.find("textureSize"); ts != s.end() && ts->is_array() && ts->size() == 2) {
      sp.textureSize = glm::vec2((*ts)[0].get<float>(), (*ts)[1].get<float>());
    }
    if (auto size = s.find("size"); size != s.end() && size->is_array() && size->size() == 2) {
      sp.rect = Rect(0, 0, (*size)[0].get<float>(), (*size)[1].get<float>());
    }
    // Read after "size", so an entry that gives both ends up with "rect".
    if (auto rect = s.find("rect"); rect != s.end() && rect->is_array() && rect->size() == 4) {
      sp.rect = Rect((*rect)[0].get<float>(), (*rect)[1].get<float>(), (*rect)[2].get<float>(), (*rect)[3].get<float>());
    }
    if (auto b = s.find("border"); b != s.end() && b->is_array() && b->size() == 4) {
      sp.border = glm::vec4((*b)[0].get<float>(), (*b)[1].get<float>(), (*b)[2].get<float>(), (*b)[3].get<float>());
    }
    sp.shape = s.value("shape", std::string("rect"));
    sp.radius = s.value("radius", 0.0f);
    if (auto c = RichText::ParseColor(s.value("color", std::string("#FFFFFF")))) sp.color = *c;
    Add(std::move(sp));
  }
  return true;
}

void SpriteAtlas::LoadDefault() {
  static bool loaded = false;
  if (loaded) return;
  // Set before loading, so a failed load is not retried and a call after Clear does not refill the
  // table.
  loaded = true;
  LoadDescription(UILayout::AssetsFolder() + "/sprites/atlas.json");
  const char* env = std::getenv("LUNAVEO_UI_ATLAS");
  // An empty variable counts as unset, which lets the path compiled into the build apply.
  std::string built = env != nullptr && *env != '\0' ? env : "";
#ifdef LUNAVEO_BUILT_ATLAS
  if (built.empty()) built = LUNAVEO_BUILT_ATLAS;
#endif
  std::error_code ec;
  if (!built.empty() && std::filesystem::exists(built, ec)) LoadDescription(built);
}

std::vector<uint8_t> SpriteAtlas::GeneratePixels(const Sprite& sp) {
  if (sp.texture.rfind("generated:", 0) != 0) return {};
  const int w = std::max(1, static_cast<int>(sp.rect.width));
  const int h = std::max(1, static_cast<int>(sp.rect.height));
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  // A circle ignores the radius field and uses half the shorter side. A larger radius is cut to
  // that half too, which keeps the clamp bounds below in order: 64 by 32 with radius 40 gives 16.
  const float r = sp.shape == "circle" ? std::min(w, h) * 0.5f : std::min(sp.radius, std::min(w, h) * 0.5f);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float coverage = 1;
      // A round shape with radius 0 must skip this step: its distance would be 0 everywhere and
      // the whole sprite would get coverage 0.5.
      if (sp.shape == "circle" || (sp.shape == "round" && r > 0)) {
        // Distance from the nearest inner corner circle; inside the straight parts it is 0.
        const float cx = std::clamp(x + 0.5f, r, w - r);
        const float cy = std::clamp(y + 0.5f, r, h - r);
        const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
        // Fades the edge over one pixel: with r = 16, a pixel centre at distance 15.5 gets 1, at
        // 16 gets 0.5 and at 16.5 gets 0.
        coverage = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
      }
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(sp.color.r * 255);
      p[1] = static_cast<uint8_t>(sp.color.g * 255);
      p[2] = static_cast<uint8_t>(sp.color.b * 255);
      // Coverage goes into alpha alone; the colour channels keep their full value up to the edge.
      p[3] = static_cast<uint8_t>(sp.color.a * coverage * 255);
    }
  }
  return px;
}

}  // namespace engine
