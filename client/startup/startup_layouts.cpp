/*
 * Teaches the layout loader to build the start-up components from JSON nodes. Each builder adds
 * its component at once and returns it, but links to other objects are queued with ctx.Defer,
 * because those objects may not exist until the whole tree is built. When the queue runs, a path
 * is looked up, narrowed to the wanted type and stored in the component. A missing key, a path
 * that finds nothing or an object without the wanted component leaves the field as it was.
 */
#include "client/startup/startup_layouts.h"

#include "client/startup/loading_server.h"
#include "client/startup/splash.h"
#include "client/startup/upgrade_panel.h"
#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_layout.h"

#include <nlohmann/json.hpp>

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;

// Resolves a path field once the tree exists and hands the object found to `apply`.
template <class Apply>
void LinkObject(GameObject* go, const json& j, const char* key, UILayoutContext& ctx, Apply apply) {
  // An absent key or a value that is not a string queues nothing, so a layout may omit a link.
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return;
  const std::string path = it->get<std::string>();
  // The path is copied but ctx is held by reference, so the context must live until its deferred
  // calls have run.
  ctx.Defer([go, path, &ctx, apply]() {
    if (GameObject* target = ctx.Find(go, path)) apply(target);
  });
}

// Narrows LinkObject to the component T on the object found; apply is never handed null.
template <class T, class Apply>
void Link(GameObject* go, const json& j, const char* key, UILayoutContext& ctx, Apply apply) {
  LinkObject(go, j, key, ctx, [apply](GameObject* target) {
    if (T* c = target->GetComponent<T>()) apply(c);
  });
}

// Looked up at once, since a sprite name refers to the atlas and not to the tree being built.
engine::SpriteRef SpriteOf(const json& j, const char* key) {
  auto it = j.find(key);
  return (it != j.end() && it->is_string()) ? engine::SpriteAtlas::Get(it->get<std::string>()) : nullptr;
}

}  // namespace

void StartupLayouts::RegisterComponents() {
  engine::UILayout::RegisterComponent("Splash", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* s = go->AddComponent<Splash>();
    // The deferred calls hold this Ref instead of s and test it before writing, so a component
    // destroyed in between is skipped.
    engine::Ref<Splash> ref(s);
    s->doselect = SpriteOf(j, "doselect");
    s->unselect = SpriteOf(j, "unselect");
    Link<engine::Image>(go, j, "loading", ctx, [ref](engine::Image* i) {
      if (ref) ref->loading = engine::Ref<engine::Image>(i);
    });
    LinkObject(go, j, "login", ctx, [ref](GameObject* o) {
      if (ref) ref->login = engine::Ref<GameObject>(o);
    });
    LinkObject(go, j, "group", ctx, [ref](GameObject* o) {
      if (ref) ref->group = engine::Ref<GameObject>(o);
    });
    Link<engine::Button>(go, j, "wxLogin", ctx, [ref](engine::Button* b) {
      if (ref) ref->wxLogin = engine::Ref<engine::Button>(b);
    });
    Link<engine::Image>(go, j, "select", ctx, [ref](engine::Image* i) {
      if (ref) ref->select = engine::Ref<engine::Image>(i);
    });
    Link<engine::RectTransform>(go, j, "download", ctx, [ref](engine::RectTransform* r) {
      if (ref) ref->download = engine::Ref<engine::RectTransform>(r);
    });
    Link<engine::RectTransform>(go, j, "cancel", ctx, [ref](engine::RectTransform* r) {
      if (ref) ref->cancel = engine::Ref<engine::RectTransform>(r);
    });
    // Linked by its base type, the only one the splash knows the panel by.
    Link<UIBase>(go, j, "upgrade", ctx, [ref](UIBase* p) {
      if (ref) ref->upgrade = engine::Ref<UIBase>(p);
    });
    Link<engine::Button>(go, j, "terms", ctx, [ref](engine::Button* b) {
      if (ref) ref->terms = engine::Ref<engine::Button>(b);
    });
    Link<engine::Button>(go, j, "privacy", ctx, [ref](engine::Button* b) {
      if (ref) ref->privacy = engine::Ref<engine::Button>(b);
    });
    return s;
  });
  engine::UILayout::RegisterComponent("UpgradePanel", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* p = go->AddComponent<UpgradePanel>();
    p->noStack = true;
    engine::Ref<UpgradePanel> ref(p);
    Link<engine::RectTransform>(go, j, "aniRect", ctx, [ref](engine::RectTransform* r) {
      if (ref) ref->aniRect = engine::Ref<engine::RectTransform>(r);
    });
    return p;
  });
  engine::UILayout::RegisterComponent("LoadingServer", [](GameObject* go, const json& j, UILayoutContext& ctx) {
    auto* l = go->AddComponent<LoadingServer>();
    engine::Ref<LoadingServer> ref(l);
    LinkObject(go, j, "bg", ctx, [ref](GameObject* o) {
      if (ref) ref->bg = engine::Ref<GameObject>(o);
    });
    // Any object will do here, since only its transform is kept.
    LinkObject(go, j, "loading", ctx, [ref](GameObject* o) {
      if (ref) ref->loading = engine::Ref<engine::Transform>(o->transform());
    });
    return l;
  });
}
