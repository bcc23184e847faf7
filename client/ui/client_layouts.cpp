/*
 * Teaches the layout loader to build the client's components from JSON. A factory adds its
 * component and copies the plain fields at once, with a fallback for missing keys. References to
 * other objects go through Link, which defers the lookup because the target may not have been
 * created yet. The deferred steps write through Ref handles, so a component destroyed in the
 * meantime is skipped. Registration has to come before any layout that uses these component names
 * is built.
 */
#include "client/ui/client_layouts.h"

#include "client/ui/button_click_effect.h"
#include "client/ui/cell_child_click_event.h"
#include "client/ui/hole_mask.h"
#include "client/ui/localization_image.h"
#include "client/ui/localization_text.h"
#include "client/ui/page_view.h"
#include "client/ui/prompt_panel.h"
#include "client/ui/real_time_particle.h"
#include "client/ui/switch_view.h"
#include "client/ui/ui_custom_gradient.h"
#include "client/ui/toast.h"
#include "client/ui/ui_manager.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_layout.h"

#include <nlohmann/json.hpp>

#include "engine/anim/skeleton_animation.h"

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;

// Resolves a path field of a component once the tree exists.
template <class T, class Apply>
void Link(GameObject* go, const json& j, const char* key, UILayoutContext& ctx, Apply apply) {
  // A missing key or a value that is not a string is not an error; the field just keeps what it
  // had.
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return;
  const std::string path = it->get<std::string>();
  // The path is captured by value because the JSON may be gone when this runs. The context is
  // captured by reference, so it must outlive its deferred steps.
  ctx.Defer([go, path, &ctx, apply]() {
    // A path that leads nowhere, or to an object without a T, leaves the field unset and reports
    // nothing.
    if (GameObject* target = ctx.Find(go, path)) {
      if (T* c = target->GetComponent<T>()) apply(c);
    }
  });
}

// Declared early because RegisterComponents calls it, while its definition stands after ColorOr,
// which it needs.
void RegisterWidgets();

// Reads the fields that panels share through UIBase; a panel's factory calls it first and then
// links its own fields.
void ReadPanel(UIBase* p, GameObject* go, const json& j, UILayoutContext& ctx) {
  // value() falls back only when the key is missing; a key holding an incompatible type throws.
  p->titleStr = j.value("title", std::string());
  p->backable = j.value("backable", false);
  p->noStack = j.value("noStack", false);
  p->Right = j.value("right", false);
  engine::Ref<UIBase> ref(p);
  Link<engine::RectTransform>(go, j, "aniRect", ctx, [ref](engine::RectTransform* r) {
    if (ref) ref->aniRect = engine::Ref<engine::RectTransform>(r);
  });
}

}  // namespace

void ClientLayouts::RegisterComponents() {
  RegisterWidgets();
  engine::UILayout::RegisterComponent("Toast", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* t = go->AddComponent<Toast>();
    engine::Ref<Toast> ref(t);
    Link<engine::Image>(go, j, "bg", ctx, [ref](engine::Image* i) {
      if (ref) ref->bg = engine::Ref<engine::Image>(i);
    });
    Link<engine::Text>(go, j, "text", ctx, [ref](engine::Text* x) {
      if (ref) ref->text = engine::Ref<engine::Text>(x);
    });
    return t;
  });
  engine::UILayout::RegisterComponent("PromptPanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<PromptPanel>();
    // The panel converts to its UIBase here, so "title", "backable" and the other shared keys work
    // in its layout entry too.
    ReadPanel(p, go, j, ctx);
    engine::Ref<PromptPanel> ref(p);
    Link<engine::RectTransform>(go, j, "content", ctx, [ref](engine::RectTransform* r) {
      if (ref) ref->content = engine::Ref<engine::RectTransform>(r);
    });
    Link<engine::Text>(go, j, "text", ctx, [ref](engine::Text* x) {
      if (ref) ref->text = engine::Ref<engine::Text>(x);
    });
    Link<engine::Button>(go, j, "okButton", ctx, [ref](engine::Button* b) {
      if (ref) ref->SetOkButton(b);
    });
    return p;
  });
}

namespace {

glm::vec4 ColorOr(const json& j, const char* key, glm::vec4 fallback) {
  float c[4];
  // The array has no initial values, so it is read only after Color reports success.
  return engine::layout_json::Color(j, key, c) ? glm::vec4(c[0], c[1], c[2], c[3]) : fallback;
}

void RegisterWidgets() {
  using engine::UILayout;
  UILayout::RegisterComponent("UIManager", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* m = go->AddComponent<UIManager>();
    engine::Ref<UIManager> ref(m);
    Link<engine::Text>(go, j, "title", ctx, [ref](engine::Text* t) {
      if (ref) ref->title = engine::Ref<engine::Text>(t);
    });
    Link<engine::Image>(go, j, "back", ctx, [ref](engine::Image* b) {
      if (ref) ref->back = engine::Ref<engine::Image>(b);
    });
    // "panels": { "wxCashPanel": "Panels/WXCash", ... }
    if (auto panels = j.find("panels"); panels != j.end() && panels->is_object()) {
      for (const auto& [field, path] : panels->items()) {
        // Entries that are not strings are skipped one by one, so a bad entry doesn't stop the
        // rest.
        if (!path.is_string()) continue;
        // The deferred step runs after this loop, so it needs its own copy of the field name.
        const std::string f = field;
        // Link reads its path from a key, so the path is wrapped in a small object:
        // "Panels/WXCash" becomes {"p": "Panels/WXCash"}. Once found, the panel is passed on as
        // SetPanel("wxCashPanel", panel). The temporary object may die after the call because Link
        // has copied the path.
        Link<UIBase>(go, json{{"p", path}}, "p", ctx, [ref, f](UIBase* p) {
          if (ref) ref->SetPanel(f, p);
        });
      }
    }
    return m;
  });
  UILayout::RegisterComponent("SwitchView", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* sw = go->AddComponent<SwitchView>();
    sw->select = j.value("select", false);
    // Falls back to the value the new component already has, so the defaults stay in SwitchView
    // and a layout names only what differs.
    sw->selectPos = j.value("selectPos", sw->selectPos);
    sw->normalPos = j.value("normalPos", sw->normalPos);
    sw->bgSelect = ColorOr(j, "bgSelect", sw->bgSelect);
    sw->bgNormal = ColorOr(j, "bgNormal", sw->bgNormal);
    sw->handleSelect = ColorOr(j, "handleSelect", sw->handleSelect);
    sw->handleNormal = ColorOr(j, "handleNormal", sw->handleNormal);
    engine::Ref<SwitchView> ref(sw);
    Link<engine::Image>(go, j, "bg", ctx, [ref](engine::Image* i) {
      if (ref) ref->bg = engine::Ref<engine::Image>(i);
    });
    Link<engine::Image>(go, j, "handle", ctx, [ref](engine::Image* i) {
      if (ref) ref->handle = engine::Ref<engine::Image>(i);
    });
    return sw;
  });
  UILayout::RegisterComponent("HoleMask", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* m = go->AddComponent<HoleMask>();
    // Without a colour in the layout the mask is black at 60 percent opacity.
    m->SetColor(ColorOr(j, "color", {0, 0, 0, 0.6f}));
    return m;
  });
  UILayout::RegisterComponent("UICustomGradient", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* g = go->AddComponent<UICustomGradient>();
    g->topColor = ColorOr(j, "topColor", g->topColor);
    g->bottomColor = ColorOr(j, "bottomColor", g->bottomColor);
    g->center = j.value("center", 0.5f);
    return g;
  });
  UILayout::RegisterComponent("LocalizationText", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* t = go->AddComponent<LocalizationText>();
    t->SetFontSize(j.value("fontSize", 14));
    // Uses the component's own colour as the fallback, whereas the font size falls back to a fixed
    // 14.
    t->SetColor(ColorOr(j, "color", t->color()));
    t->SetPlainText(j.value("text", std::string()));
    t->SetKey(j.value("key", std::string()));
    return t;
  });
  UILayout::RegisterComponent("LocalizationImage", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* i = go->AddComponent<LocalizationImage>();
    // Set before the sprite name, so that a lookup made by SetSpriteName can already use it.
    i->m_SearchPath = j.value("searchPath", std::string());
    i->SetSpriteName(j.value("sprite", std::string()));
    return i;
  });
  UILayout::RegisterComponent("ButtonClickEffect", [](GameObject* go, const json&, UILayoutContext&) {
    // There are no fields to read: the effect looks for its button in Start, so the button has to
    // be on the same object by then.
    return go->AddComponent<ButtonClickEffect>();
  });
  UILayout::RegisterComponent("PageView", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* p = go->AddComponent<PageView>();
    p->smooting = j.value("smooting", p->smooting);
    p->sensitivity = j.value("sensitivity", p->sensitivity);
    return p;
  });
  UILayout::RegisterComponent("CellChildClickEvent", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* c = go->AddComponent<CellChildClickEvent>();
    // The layout supplies just the two strings; callback must be set from code, and clicks do
    // nothing until it is.
    c->ReuseIdentifier = j.value("reuseIdentifier", std::string());
    c->Path = j.value("path", std::string());
    return c;
  });
  UILayout::RegisterComponent("RealTimeParticle", [](GameObject* go, const json&, UILayoutContext&) {
    return go->AddComponent<RealTimeParticle>();
  });
  // Armatures: a clip table, the clip a reset plays, and the clock they run on.
  UILayout::RegisterComponent("SkeletonAnimation", [](GameObject* go, const json& j, UILayoutContext&) {
    auto* anim = go->AddComponent<engine::SkeletonAnimation>();
    // LoadJson is given text, so the whole entry is written back to a string, including keys such
    // as "unscaled" that are read separately below.
    anim->player().LoadJson(j.dump());
    anim->SetUseUnscaledTime(j.value("unscaled", false));
    return anim;
  });
}

}  // namespace

// Components go first, so their names are known before the layout folder is made available.
void ClientLayouts::RegisterAll() {
  RegisterComponents();
  engine::SpriteAtlas::LoadDefault();
  engine::UILayout::RegisterDefaultFolder();
}
