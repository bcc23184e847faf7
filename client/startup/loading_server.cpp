/*
 * Show raises the wait count and either displays the overlay at once or leaves a countdown for
 * Update to run down; Hide lowers the count and, at zero, cancels the countdown or takes the
 * overlay off. Count and countdown live on the instance behind gInstance, which Show creates on
 * demand and OnDestroy clears.
 */
#include "client/startup/loading_server.h"

#include "client/startup/startup_layouts.h"
#include "client/ui/client_layouts.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/resources.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/ui/ui_layout.h"

namespace {
engine::Ref<LoadingServer> gInstance;
}  // namespace

LoadingServer* LoadingServer::Instance() { return gInstance.Get(); }

void LoadingServer::Awake() {
  if (!gInstance) gInstance = engine::Ref<LoadingServer>(this);
}

void LoadingServer::OnDestroy() {
  if (gInstance.Get() == this) gInstance.Reset();
}

void LoadingServer::OnCloned(const engine::CloneMap& map) {
  map.Remap(loading);
  map.Remap(bg);
  // A copy starts without waits, since the callers counted on the source will not hide this one.
  delay = 0;
  waiting = 0;
}

bool LoadingServer::isShowing() const { return bg && bg->activeSelf(); }

void LoadingServer::Show(float delay) {
  if (!Instance()) {
    // Any scene may wait on the server first, so the layout and its component register here.
    if (!engine::UILayout::IsRegistered("LoadingServer")) StartupLayouts::RegisterComponents();
    if (!engine::Resources::IsRegistered(kResource)) ClientLayouts::RegisterAll();
    engine::GameObject* go = engine::Resources::Instantiate(kResource);
    LoadingServer* created = go ? go->GetComponent<LoadingServer>() : nullptr;
    if (!created) {
      if (go) engine::Destroy(go);
      engine::Log::Warning("loading overlay: no \"{}\" layout", kResource);
      return;
    }
    gInstance = engine::Ref<LoadingServer>(created);
  }
  LoadingServer* self = Instance();
  ++self->waiting;
  if (self->isShowing()) return;
  // While the overlay is still pending, a new call replaces the remaining delay: Show(2) followed
  // 1.5 s later by Show(2) appears 3.5 s after the first call, and Show(0) appears at once.
  self->delay = delay;
  if (delay <= 0) self->ShowNow();
}

void LoadingServer::Hide() {
  LoadingServer* self = Instance();
  if (!self) return;
  // The guard keeps an unmatched Hide from taking the count below zero, which would let a later
  // pair of overlapping waits end early.
  if (self->waiting > 0) --self->waiting;
  if (self->waiting > 0) return;
  self->delay = 0;
  if (!self->isShowing()) return;
  if (self->loading) engine::Tweens::Kill(self->loading.Get());
  self->bg->SetActive(false);
}

void LoadingServer::Update() {
  if (delay <= 0) return;
  delay -= engine::Time::unscaledDeltaTime();
  if (delay <= 0) ShowNow();
}

void LoadingServer::ShowNow() {
  delay = 0;
  if (!bg) return;
  bg->SetActive(true);
  engine::Transform* spinner = loading.Get();
  if (!spinner) return;
  // Ends an earlier spin first, so two endless rotations never drive the same transform.
  engine::Tweens::Kill(spinner);
  engine::Tweens::LocalRotate(spinner, glm::vec3(0, 0, -360), kTurnSeconds, engine::RotateMode::FastBeyond360)
      .SetEase(engine::Ease::Linear)
      .SetLoops(-1)
      .SetUpdate(engine::TimeKind::Unscaled);
}
