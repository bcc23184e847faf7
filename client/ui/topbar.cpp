// Topbar: level start, cut counter and the boss hand-over of the HUD.
#include "client/ui/topbar.h"

#include <algorithm>
#include <string>

#include "engine/core/object_ops.h"
#include "engine/tween/tweens.h"
#include "engine/ui/text.h"

void Topbar::Start() {
  UpdateHit(0);
  if (hit) hit->SetActive(false);
}

void Topbar::OnCloned(const engine::CloneMap& map) {
  map.Remap(hit);
  map.Remap(hitText);
  map.Remap(redeem);
}

void Topbar::StartGame() {
  if (redeem) redeem->SetActive(false);
}

void Topbar::HitSlice() { UpdateHit(hitCount + 1); }

void Topbar::UpdateHit(int32_t n) {
  if (n == 0) {
    if (hitText) hitText->SetText("0");
  } else if (n != hitCount) {
    if (hit) hit->SetActive(true);
    if (hitText) {
      hitText->SetText(std::to_string(std::min(n, kMaxShownHits)));
      // The pop is a HUD effect: unscaled, so it plays even while a panel pauses the game.
      engine::Transform* t = hitText->transform();
      engine::Tweens::Kill(t);
      t->SetLocalScale(glm::vec3(0.6f, 0.6f, 1.0f));
      engine::Tweens::Sequence()
          .Append(engine::Tweens::Scale(t, glm::vec3(1.1f, 1.1f, 1.0f), 0.2f).SetEase(engine::Ease::Linear))
          .Append(engine::Tweens::Scale(t, glm::vec3(1.0f), 0.05f).SetEase(engine::Ease::Linear))
          .SetUpdate(true);
    }
  }
  hitCount = n;
}
