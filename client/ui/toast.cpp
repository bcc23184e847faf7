/*
 * Shows a short message on one shared toast, created when none exists. Message finds or
 * instantiates it; Show then sizes the background around the text and schedules the hiding.
 */
#include "client/ui/toast.h"

#include "client/ui/client_layouts.h"
#include "client/ui/ui_utils.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {
engine::Ref<Toast> gToast;
bool layoutsTried = false;
constexpr float kPadding = 80;
}  // namespace

Toast* Toast::Instance() { return gToast.Get(); }

void Toast::Awake() {
  if (!gToast) gToast = engine::Ref<Toast>(this);
}

void Toast::OnDestroy() {
  if (gToast.Get() == this) gToast.Reset();
}

void Toast::OnCloned(const engine::CloneMap& map) {
  map.Remap(bg);
  map.Remap(text);
  // Pending hide timers refer to the source, so a copied count would never get back to zero.
  mToastCount = 0;
}

void Toast::Message(const std::string& msg) {
  Toast* toast = Instance();
  if (toast == nullptr) {
    // The layouts register themselves on first need, so a toast works however early it comes.
    if (!engine::Resources::IsRegistered("Toast") && !layoutsTried) {
      layoutsTried = true;
      ClientLayouts::RegisterAll();
    }
    if (!engine::Resources::IsRegistered("Toast")) {
      engine::Log::Warning("toast: no \"Toast\" layout; message dropped: {}", msg);
      return;
    }
    engine::GameObject* go = engine::Resources::Instantiate("Toast");
    toast = go ? go->GetComponent<Toast>() : nullptr;
    if (toast == nullptr) {
      if (go) engine::Destroy(go);
      return;
    }
    // Set here too, so the next message finds this toast whether or not its Awake has run.
    gToast = engine::Ref<Toast>(toast);
  }
  toast->Show(msg);
}

bool Toast::isShowing() const {
  engine::Image* b = bg.Get();
  return b && b->gameObject()->activeInHierarchy();
}

void Toast::Show(const std::string& msg) {
  engine::Image* b = bg.Get();
  engine::Text* t = text.Get();
  if (!b || !t) return;
  b->gameObject()->SetActive(true);
  ++mToastCount;
  t->SetText(msg);
  auto* textRect = t->GetComponent<engine::RectTransform>();
  // Laid out now, so that the size read below belongs to the new text.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(textRect);
  const glm::vec2 size = textRect ? textRect->rect().size() : glm::vec2(0);
  UIUtils::SetRectTransformSize(b->GetComponent<engine::RectTransform>(), size.x + kPadding, size.y + kPadding);
  engine::Ref<Toast> self(this);
  UIUtils::DelayAction([self]() {
    Toast* toast = self.Get();
    if (!toast) return;
    // Each message starts its own timer and only the last one hides. With messages at 0 s and 1 s,
    // the count drops to 1 at 1.8 s and to 0 at 2.8 s.
    --toast->mToastCount;
    if (toast->mToastCount <= 0) {
      if (engine::Image* img = toast->bg.Get()) img->gameObject()->SetActive(false);
    }
  }, kShowSeconds);
}
