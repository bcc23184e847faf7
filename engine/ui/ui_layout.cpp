/*
 * Builds object trees from JSON through a registry that maps a component's type name to a factory.
 * BuildFromText parses the text, and BuildNode then creates each object depth first: its rect, its
 * components, then its children. Factories that refer to other objects queue that work on the
 * UILayoutContext, and it runs once the tree is complete; only after that are inactive nodes
 * switched off. Wrongly typed values mostly surface as JSON exceptions, which abandon the whole
 * tree, while unknown component types are logged and skipped.
 */
#include "engine/ui/ui_layout.h"

#include "engine/core/assets_folder.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace engine {

using nlohmann::json;

namespace layout_json {

// Needs exactly two numbers. On any other input it returns false and leaves out untouched, so
// callers must not read out after a failure.
bool Vec2(const json& j, const char* key, float out[2]) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
    return false;
  }
  out[0] = (*it)[0].get<float>();
  out[1] = (*it)[1].get<float>();
  return true;
}

// Takes only a string that RichText::ParseColor accepts; a numeric array is refused. As with Vec2,
// out is written only on success.
bool Color(const json& j, const char* key, float out[4]) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return false;
  auto c = RichText::ParseColor(it->get<std::string>());
  if (!c) return false;
  for (int i = 0; i < 4; ++i) out[i] = (*c)[i];
  return true;
}

}  // namespace layout_json

namespace {

// A malformed value gets the fallback just as a missing key does, without a log line. This is more
// lenient than json::value, which throws when the key exists with the wrong type.
glm::vec2 V2(const json& j, const char* key, glm::vec2 fallback) {
  float v[2];
  return layout_json::Vec2(j, key, v) ? glm::vec2(v[0], v[1]) : fallback;
}

glm::vec4 Col(const json& j, const char* key, glm::vec4 fallback) {
  float v[4];
  return layout_json::Color(j, key, v) ? glm::vec4(v[0], v[1], v[2], v[3]) : fallback;
}

// Names must match exactly, including case: "middleCenter" is not found and silently yields the
// fallback.
TextAnchor Anchor(const json& j, const char* key, TextAnchor fallback) {
  static const std::map<std::string, TextAnchor> kNames = {
      {"UpperLeft", TextAnchor::UpperLeft},   {"UpperCenter", TextAnchor::UpperCenter},
      {"UpperRight", TextAnchor::UpperRight}, {"MiddleLeft", TextAnchor::MiddleLeft},
      {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
      {"LowerLeft", TextAnchor::LowerLeft},   {"LowerCenter", TextAnchor::LowerCenter},
      {"LowerRight", TextAnchor::LowerRight}};
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return fallback;
  auto n = kNames.find(it->get<std::string>());
  return n == kNames.end() ? fallback : n->second;
}

std::map<std::string, UILayout::Factory>& Registry();

// The graphic's current values serve as the defaults, so keys left out of the JSON change nothing.
void ApplyGraphic(Graphic* g, const json& j) {
  g->SetColor(Col(j, "color", g->color()));
  g->SetRaycastTarget(j.value("raycastTarget", g->raycastTarget()));
}

// Unlike ApplyGraphic, this overwrites every field it handles except padding: a missing key resets
// the field to the default given here, whatever the group had before.
void ApplyGroup(HorizontalOrVerticalLayoutGroup* g, const json& j) {
  g->spacing = j.value("spacing", 0.0f);
  g->childControlWidth = j.value("childControlWidth", false);
  g->childControlHeight = j.value("childControlHeight", false);
  g->childForceExpandWidth = j.value("childForceExpandWidth", true);
  g->childForceExpandHeight = j.value("childForceExpandHeight", true);
  g->reverseArrangement = j.value("reverseArrangement", false);
  g->childAlignment = Anchor(j, "childAlignment", TextAnchor::UpperLeft);
  // Padding is filled in the order of its members, and an array of another length is ignored. Four
  // entries that include a non-number throw and so fail the build.
  if (auto p = j.find("padding"); p != j.end() && p->is_array() && p->size() == 4) {
    g->padding = {(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>(), (*p)[3].get<float>()};
  }
}

ContentSizeFitter::FitMode Fit(const json& j, const char* key) {
  const std::string v = j.value(key, std::string("Unconstrained"));
  if (v == "PreferredSize") return ContentSizeFitter::FitMode::PreferredSize;
  if (v == "MinSize") return ContentSizeFitter::FitMode::MinSize;
  return ContentSizeFitter::FitMode::Unconstrained;
}

// A factory adds its component to the object, configures it from the component's own JSON entry
// and returns it so that BuildNode can apply "enabled". It runs before the object's children
// exist, so any lookup of other objects has to go through ctx.Defer.
void RegisterBuiltins(std::map<std::string, UILayout::Factory>& r) {
  r["Canvas"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* c = go->AddComponent<Canvas>();
    c->SetSortingOrder(j.value("sortingOrder", 0));
    c->SetOverrideSorting(j.value("overrideSorting", false));
    return c;
  };
  r["CanvasScaler"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* s = go->AddComponent<CanvasScaler>();
    s->referenceResolution = V2(j, "referenceResolution", s->referenceResolution);
    s->matchWidthOrHeight = j.value("match", 0.0f);
    return s;
  };
  r["CanvasGroup"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* g = go->AddComponent<CanvasGroup>();
    g->SetAlpha(j.value("alpha", 1.0f));
    g->interactable = j.value("interactable", true);
    g->blocksRaycasts = j.value("blocksRaycasts", true);
    return g;
  };
  r["RectMask2D"] = [](GameObject* go, const json&, UILayoutContext&) -> Component* {
    return go->AddComponent<RectMask2D>();
  };
  r["Image"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* img = go->AddComponent<Image>();
    ApplyGraphic(img, j);
    if (auto s = j.find("sprite"); s != j.end() && s->is_string()) {
      SpriteAtlas::LoadDefault();
      img->SetSprite(s->get<std::string>());
    }
    const std::string type = j.value("imageType", std::string("Simple"));
    // An unrecognised name matches no branch and leaves the type the image was created with; the
    // fill method below works the same way.
    if (type == "Sliced") img->SetType(Image::Type::Sliced);
    if (type == "Filled") img->SetType(Image::Type::Filled);
    const std::string method = j.value("fillMethod", std::string("Horizontal"));
    if (method == "Vertical") img->SetFillMethod(Image::FillMethod::Vertical);
    if (method == "Radial360") img->SetFillMethod(Image::FillMethod::Radial360);
    img->SetFillAmount(j.value("fillAmount", 1.0f));
    img->SetFillOrigin(j.value("fillOrigin", 0));
    img->SetPreserveAspect(j.value("preserveAspect", false));
    return img;
  };
  r["Text"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* t = go->AddComponent<Text>();
    ApplyGraphic(t, j);
    t->SetText(j.value("text", std::string()));
    t->SetFontSize(j.value("fontSize", 14));
    if (j.value("bold", false)) t->SetFontStyle(Text::FontStyle::Bold);
    t->SetLineSpacing(j.value("lineSpacing", 1.0f));
    t->SetSupportRichText(j.value("richText", true));
    t->SetAlignment(Anchor(j, "alignment", TextAnchor::UpperLeft));
    if (j.value("overflow", false)) t->SetHorizontalOverflow(Text::Overflow::Overflow);
    // ApplyGraphic has kept the component's own flag when the key is missing. Text is then taken
    // out of raycasts, so a label does not catch the pointer ahead of the button it sits on; an
    // explicit "raycastTarget": true still holds.
    if (!j.contains("raycastTarget")) t->SetRaycastTarget(false);
    return t;
  };
  // Shared by Shadow and Outline. The two factories capture it by value because they live on in
  // the registry after this function returns.
  auto shadow = [](Shadow* s, const json& j) {
    s->SetEffectColor(Col(j, "effectColor", s->effectColor()));
    s->SetEffectDistance(V2(j, "effectDistance", s->effectDistance()));
    s->useGraphicAlpha = j.value("useGraphicAlpha", true);
    return s;
  };
  r["Shadow"] = [shadow](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    return shadow(go->AddComponent<Shadow>(), j);
  };
  r["Outline"] = [shadow](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    return shadow(go->AddComponent<Outline>(), j);
  };
  r["Button"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* b = go->AddComponent<Button>();
    b->SetInteractable(j.value("interactable", true));
    return b;
  };
  r["Toggle"] = [](GameObject* go, const json& j, UILayoutContext& ctx) -> Component* {
    auto* t = go->AddComponent<Toggle>();
    // Sets the state before any graphic is attached; the deferred SetGraphic shows it on the
    // graphic later.
    t->SetIsOnWithoutNotify(j.value("isOn", true));
    if (auto g = j.find("graphic"); g != j.end() && g->is_string()) {
      const std::string path = g->get<std::string>();
      Ref<Toggle> ref(t);
      // The graphic is often a child, which is not built yet. The Ref lets the callback skip a
      // toggle that has gone by then, and capturing ctx by reference works because BuildFromText
      // runs the callbacks while its context is still alive.
      ctx.Defer([ref, go, path, &ctx] {
        if (GameObject* target = ctx.Find(go, path); target && ref) ref->SetGraphic(target->GetComponent<Graphic>());
      });
    }
    return t;
  };
  r["ScrollRect"] = [](GameObject* go, const json& j, UILayoutContext& ctx) -> Component* {
    auto* s = go->AddComponent<ScrollRect>();
    s->horizontal = j.value("horizontal", true);
    s->vertical = j.value("vertical", true);
    s->inertia = j.value("inertia", true);
    s->elasticity = j.value("elasticity", 0.1f);
    s->decelerationRate = j.value("decelerationRate", 0.135f);
    const std::string movement = j.value("movementType", std::string("Elastic"));
    if (movement == "Clamped") s->movementType = ScrollRect::MovementType::Clamped;
    if (movement == "Unrestricted") s->movementType = ScrollRect::MovementType::Unrestricted;
    const std::string content = j.value("content", std::string());
    const std::string viewport = j.value("viewport", std::string());
    Ref<ScrollRect> ref(s);
    ctx.Defer([ref, go, content, viewport, &ctx] {
      if (!ref) return;
      // The empty case must be tested here, since Find returns the starting object for an empty
      // path and the scroll view would become its own content.
      if (!content.empty()) {
        if (GameObject* c = ctx.Find(go, content)) ref->SetContent(c->GetComponent<RectTransform>());
      }
      if (!viewport.empty()) {
        if (GameObject* v = ctx.Find(go, viewport)) ref->SetViewport(v->GetComponent<RectTransform>());
      }
    });
    return s;
  };
  r["LayoutElement"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* e = go->AddComponent<LayoutElement>();
    e->ignoreLayout = j.value("ignoreLayout", false);
    e->minWidthValue = j.value("minWidth", -1.0f);
    e->minHeightValue = j.value("minHeight", -1.0f);
    e->preferredWidthValue = j.value("preferredWidth", -1.0f);
    e->preferredHeightValue = j.value("preferredHeight", -1.0f);
    e->flexibleWidthValue = j.value("flexibleWidth", -1.0f);
    e->flexibleHeightValue = j.value("flexibleHeight", -1.0f);
    return e;
  };
  r["HorizontalLayoutGroup"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* g = go->AddComponent<HorizontalLayoutGroup>();
    ApplyGroup(g, j);
    return g;
  };
  r["VerticalLayoutGroup"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* g = go->AddComponent<VerticalLayoutGroup>();
    ApplyGroup(g, j);
    return g;
  };
  r["GridLayoutGroup"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* g = go->AddComponent<GridLayoutGroup>();
    g->cellSize = V2(j, "cellSize", g->cellSize);
    g->spacing = V2(j, "spacing", g->spacing);
    g->childAlignment = Anchor(j, "childAlignment", TextAnchor::UpperLeft);
    const std::string constraint = j.value("constraint", std::string("Flexible"));
    if (constraint == "FixedColumnCount") g->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    if (constraint == "FixedRowCount") g->constraint = GridLayoutGroup::Constraint::FixedRowCount;
    g->constraintCount = j.value("constraintCount", 2);
    return g;
  };
  r["ContentSizeFitter"] = [](GameObject* go, const json& j, UILayoutContext&) -> Component* {
    auto* f = go->AddComponent<ContentSizeFitter>();
    f->horizontalFit = Fit(j, "horizontalFit");
    f->verticalFit = Fit(j, "verticalFit");
    return f;
  };
}

// Filled on first use, so the built-in types are present before the first lookup or registration,
// whatever the start-up order of other code.
std::map<std::string, UILayout::Factory>& Registry() {
  static std::map<std::string, UILayout::Factory> registry = [] {
    std::map<std::string, UILayout::Factory> r;
    RegisterBuiltins(r);
    return r;
  }();
  return registry;
}

// Creates one node and, recursively, everything below it. Only the outermost call passes rootOut;
// children pass nullptr. Errors are thrown, and cleaning up the partial tree is left to
// BuildFromText.
GameObject* BuildNode(const json& node, Transform* parent, UILayoutContext* ctx, GameObject** rootOut,
                      std::vector<std::pair<GameObject*, bool>>& activity) {
  // Applies to entries of "children" too, so one stray string among them fails the whole tree.
  if (!node.is_object()) throw std::runtime_error("a node is not an object");
  const std::string name = node.value("name", std::string("GameObject"));
  GameObject* go = parent ? GameObject::Create(name, parent) : GameObject::Create(name);
  // Built active so that components wake in order; inactive nodes switch off at the end.
  activity.emplace_back(go, node.value("active", true));
  if (rootOut && !*rootOut) {
    *rootOut = go;
    // The root is handed out before its components and children are built. That gives
    // BuildFromText something to destroy if one of them throws, and gives paths starting with "/"
    // their base.
    ctx->SetRoot(go);
  }
  // Added ahead of the listed components, so their factories find a RectTransform already on the
  // object.
  auto* rt = go->AddComponent<RectTransform>();
  // Without "rect" each reader below falls back: anchors and pivot at 0.5, size 100 by 100,
  // position 0. Keys can also be left out one by one.
  const json rect = node.value("rect", json::object());
  rt->SetAnchors(V2(rect, "anchorMin", glm::vec2(0.5f)), V2(rect, "anchorMax", glm::vec2(0.5f)));
  rt->SetPivot(V2(rect, "pivot", glm::vec2(0.5f)));
  rt->SetSizeDelta(V2(rect, "size", glm::vec2(100)));
  rt->SetAnchoredPosition(V2(rect, "pos", glm::vec2(0)));
  if (auto s = rect.find("scale"); s != rect.end() && s->is_array() && s->size() == 3) {
    go->transform()->SetLocalScale({(*s)[0].get<float>(), (*s)[1].get<float>(), (*s)[2].get<float>()});
  }
  // Degrees about the screen's normal, counter-clockwise: the slices of a disc, a tilted badge.
  if (auto r = rect.find("rotation"); r != rect.end() && r->is_number()) {
    go->transform()->SetLocalEulerAngles({0.0f, 0.0f, r->get<float>()});
  }
  if (auto tag = node.find("tag"); tag != node.end() && tag->is_string()) go->SetTag(tag->get<std::string>());
  UILayoutContext& c = *ctx;
  if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
    for (const auto& comp : *comps) {
      // An entry that is not an object makes value() throw and ends the build. An object without
      // "type" gives an empty name, which takes the path for unknown types below.
      const std::string type = comp.value("type", std::string());
      auto& reg = Registry();
      auto f = reg.find(type);
      if (f == reg.end()) {
        Log::Warning("ui: {}: unknown component type \"{}\" on {}", c.source(), type, name);
        continue;
      }
      Component* made = f->second(go, comp, c);
      // Applied after the factory has configured the component, and only when the key is present,
      // so a factory's own choice stands otherwise.
      if (made && comp.contains("enabled")) made->SetEnabled(comp.value("enabled", true));
    }
  }
  if (auto kids = node.find("children"); kids != node.end() && kids->is_array()) {
    for (const auto& kid : *kids) BuildNode(kid, go->transform(), ctx, nullptr, activity);
  }
  return go;
}

}  // namespace

// For "/Bg/Text" the slash is dropped and "Bg/Text" is looked up below the root; "Bg/Text" alone
// is looked up below from. An empty path means from itself and "/" means the root, neither needing
// a lookup.
GameObject* UILayoutContext::Find(GameObject* from, const std::string& path) const {
  if (path.empty()) return from;
  GameObject* base = path[0] == '/' ? root_ : from;
  const std::string rel = path[0] == '/' ? path.substr(1) : path;
  if (rel.empty()) return base;
  Transform* t = base ? base->transform()->Find(rel) : nullptr;
  if (!t) Log::Warning("ui: {}: no object at \"{}\"", source_, path);
  return t ? t->gameObject() : nullptr;
}

void UILayoutContext::RunDeferred() {
  // The list is moved out first, so a callback that calls Defer adds to a fresh list instead of
  // the one being walked. Such late additions wait for another RunDeferred.
  auto fns = std::move(deferred_);
  deferred_.clear();
  for (auto& fn : fns) fn();
}

// A name already in use is replaced, built-in types included; trees built earlier keep their
// components.
void UILayout::RegisterComponent(const std::string& type, Factory factory) { Registry()[type] = std::move(factory); }

bool UILayout::IsRegistered(const std::string& type) { return Registry().count(type) != 0; }

GameObject* UILayout::BuildFromText(const std::string& text, Transform* parent, const std::string& source) {
  // With the last argument false, a syntax error yields a discarded value instead of an exception,
  // and the check below handles it together with valid JSON that is not an object.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    Log::Error("ui: {} is not a JSON object", source);
    return nullptr;
  }
  UILayoutContext ctx(nullptr);
  ctx.SetSource(source);
  GameObject* root = nullptr;
  // Holds the nodes in build order, parents before children. For a root with child A, grandchild B
  // and child C the list is root, A, B, C, and walking it backwards gives C, B, A, root.
  std::vector<std::pair<GameObject*, bool>> activity;
  try {
    BuildNode(doc, parent, &ctx, &root, activity);
  } catch (const std::exception& e) {
    Log::Error("ui: {}: {}", source, e.what());
    if (root) DestroyImmediate(root);
    return nullptr;
  }
  // Comes before the nodes are switched off, because setting a toggle's graphic also sets that
  // object's active state. A graphic node marked "active": false therefore ends up inactive even
  // when its toggle is on.
  ctx.RunDeferred();
  // Children first, so a parent switching off does not hide a child's own flag.
  for (auto it = activity.rbegin(); it != activity.rend(); ++it) {
    if (!it->second) it->first->SetActive(false);
  }
  return root;
}

GameObject* UILayout::BuildFromFile(const std::string& path, Transform* parent) {
  std::ifstream in(path);
  if (!in) {
    Log::Error("ui: cannot open layout {}", path);
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return BuildFromText(ss.str(), parent, path);
}

// Registers loaders only; a file is read and parsed when its loader runs, so a malformed one still
// counts here. "Toast.json" becomes "Toast". Subfolders are not entered, and a folder that cannot
// be opened gives a warning and 0.
int UILayout::RegisterFolder(const std::string& folder) {
  std::error_code ec;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    const std::string path = entry.path().string();
    Resources::Register(entry.path().stem().string(), [path] { return BuildFromFile(path); });
    ++count;
  }
  if (ec) Log::Warning("ui: cannot list layouts in {}: {}", folder, ec.message());
  return count;
}

// The engine:: prefix is required: inside the class the bare name means this member, which would
// call itself.
std::string UILayout::AssetsFolder() { return engine::AssetsFolder().string(); }

int UILayout::RegisterDefaultFolder() { return RegisterFolder(AssetsFolder() + "/ui"); }

}  // namespace engine
