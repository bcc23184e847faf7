/*
 * Mirrors the SDK's full-screen ad as a set of UI objects. Sync polls the SDK each frame: it
 * builds the overlay when an ad appears, rewrites the countdown while it runs and destroys the
 * overlay once the SDK reports no ad. The close button only tells the SDK; the overlay itself goes
 * at the next Sync that finds nothing showing.
 */
#include "engine/platform/ad_viewer.h"

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/object_ops.h"
#include "engine/platform/ad_mediation_sdk.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

RectTransform* FullScreen(GameObject* go) {
  auto* rect = go->AddComponent<RectTransform>();
  // Anchors at opposite corners with a zero size delta make the rectangle follow its parent's
  // size.
  rect->SetAnchors(glm::vec2(0), glm::vec2(1));
  rect->SetSizeDelta(glm::vec2(0));
  return rect;
}

}  // namespace

void AdViewer::Build() {
  GameObject* root = GameObject::Create("AdViewer");
  DontDestroyOnLoad(root);
  FullScreen(root);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->SetOverrideSorting(true);
  canvas->SetSortingOrder(kSortingOrder);
  // The backdrop takes every touch: nothing under the ad can be pressed.
  root->AddComponent<Image>()->SetColor(glm::vec4(0.02f, 0.02f, 0.04f, 0.96f));

  GameObject* label = GameObject::Create("Countdown", root);
  FullScreen(label);
  auto* text = label->AddComponent<Text>();
  text->SetFontSize(56);
  text->SetColor(glm::vec4(1));
  text->SetAlignment(TextAnchor::MiddleCenter);
  text->SetRaycastTarget(false);

  GameObject* close = GameObject::Create("Close", root);
  auto* rect = close->AddComponent<RectTransform>();
  // Both anchors share one corner, so the size delta below is the button's actual size rather than
  // a margin.
  rect->SetAnchors(glm::vec2(1), glm::vec2(1));
  rect->SetAnchoredPosition(glm::vec2(-90, -90));
  rect->SetSizeDelta(glm::vec2(120, 120));
  close->AddComponent<Image>()->SetColor(glm::vec4(1, 1, 1, 0.25f));
  auto* button = close->AddComponent<Button>();
  GameObject* cross = GameObject::Create("Text", close);
  FullScreen(cross);
  auto* crossText = cross->AddComponent<Text>();
  crossText->SetText("关闭");
  crossText->SetFontSize(36);
  crossText->SetColor(glm::vec4(1));
  crossText->SetAlignment(TextAnchor::MiddleCenter);
  // This label covers the whole button, so it must let touches through to it.
  crossText->SetRaycastTarget(false);
  // The listener holds the SDK pointer, not the viewer, so the SDK must outlive the button.
  AdMediationSdk* sdk = &sdk_;
  button->onClick.AddListener([sdk]() { sdk->CloseShowing(); });

  overlay_ = Ref<GameObject>(root);
  close_ = Ref<Button>(button);
  countdown_ = Ref<Text>(text);
  // No count of zero or more equals -1, so the Sync that called Build goes on to write the text.
  shownSeconds_ = -1;
}

void AdViewer::Sync() {
  const std::string kind = sdk_.showingKind();
  if (kind.empty()) {
    if (GameObject* go = overlay_.Get()) Destroy(go);
    overlay_.Reset();
    return;
  }
  if (!overlay_) Build();
  // Rounding up shows 5 for 4.2 seconds left and reaches 0 only when the time is fully up.
  const int seconds = static_cast<int>(std::ceil(sdk_.showingSecondsLeft()));
  if (seconds == shownSeconds_) return;
  shownSeconds_ = seconds;
  const std::string what = kind == "video" ? "视频广告" : "广告";
  countdown_->SetText(seconds > 0 ? what + "  " + std::to_string(seconds) + " 秒" : what + "已结束");
}

}  // namespace engine
