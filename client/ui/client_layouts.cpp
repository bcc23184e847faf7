#include "client/ui/client_layouts.h"

#include "client/ui/prompt_panel.h"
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

namespace {

using engine::GameObject;
using engine::UILayoutContext;
using nlohmann::json;

// Resolves a path field of a component once the tree exists.
template <class T, class Apply>
void Link(GameObject* go, const json& j, const char* key, UILayoutContext& ctx, Apply apply) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return;
  const std::string path = it->get<std::string>();
  ctx.Defer([go, path, &ctx, apply]() {
    if (GameObject* target = ctx.Find(go, path)) {
      if (T* c = target->GetComponent<T>()) apply(c);
    }
  });
}

void ReadPanel(UIBase* p, GameObject* go, const json& j, UILayoutContext& ctx) {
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

void ClientLayouts::RegisterAll() {
  RegisterComponents();
  engine::SpriteAtlas::LoadDefault();
  engine::UILayout::RegisterDefaultFolder();
}
