/*
 * Shows a rising "+amount" text and a particle burst where a reward was gained. Inactive model
 * objects serve as templates, and BuildPools gives each one a pool that clones it on demand. A
 * hint takes an object with Offer, activates and places it, and ReturnLater hides it after a delay
 * and puts it back with Into. The text tweens run on unscaled time, so they still move while the
 * game's time scale is zero.
 */
#include "client/ui/gain_hint.h"

#include "client/ui/real_time_particle.h"
#include "client/ui/ui_utils.h"
#include "client/util/format_utils.h"
#include "engine/core/object_ops.h"
#include "engine/core/random_tool.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/text.h"

namespace {

engine::GameObject* MakeTextModel(engine::Transform* parent, const char* name, glm::vec4 color, glm::vec4 outline) {
  auto* go = engine::GameObject::Create(name, parent);
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->SetSizeDelta({300, 80});
  auto* text = go->AddComponent<engine::Text>();
  text->SetFontSize(56);
  text->SetFontStyle(engine::Text::FontStyle::Bold);
  text->SetAlignment(engine::TextAnchor::MiddleCenter);
  text->SetHorizontalOverflow(engine::Text::Overflow::Overflow);
  text->SetColor(color);
  text->SetRaycastTarget(false);
  auto* o = go->AddComponent<engine::Outline>();
  o->SetEffectColor(outline);
  o->SetEffectDistance({2, -2});
  // The template stays inactive so it is never seen itself; ShowText activates the copies.
  go->SetActive(false);
  return go;
}

engine::GameObject* MakeEffectModel(engine::Transform* parent, const char* name, int burst) {
  auto* go = engine::GameObject::Create(name, parent);
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->burstCount = burst;
  ps->duration = 0.5f;
  ps->startLifetime = 0.8f;
  auto* sparks = engine::GameObject::Create("Sparks", go);
  auto* child = sparks->AddComponent<engine::ParticleSystem>();
  // The child bursts half as many particles, with a shorter life: a burst of 24 adds 12 sparks
  // that last 0.5 seconds instead of 0.8.
  child->burstCount = burst / 2;
  child->duration = 0.5f;
  child->startLifetime = 0.5f;
  go->AddComponent<RealTimeParticle>();
  go->SetActive(false);
  return go;
}

}  // namespace

// The pools are not copied: their factories hold the original layer and models, so a clone has to
// build its own.
GainHint::GainHint(const GainHint& other)
    : engine::Behaviour<GainHint>(other),
      uiCamera(other.uiCamera),
      moneyHintModel(other.moneyHintModel),
      chipsHintModel(other.chipsHintModel),
      moneyEffectModel(other.moneyEffectModel),
      chipsEffectModel(other.chipsEffectModel),
      regularEffectModel(other.regularEffectModel) {}

// Moves the copied model references through the clone map; uiCamera is not remapped and stays as
// copied.
void GainHint::OnCloned(const engine::CloneMap& map) {
  map.Remap(moneyHintModel);
  map.Remap(chipsHintModel);
  map.Remap(moneyEffectModel);
  map.Remap(chipsEffectModel);
  map.Remap(regularEffectModel);
}

void GainHint::Start() { BuildPools(); }

void GainHint::BuildPools() {
  engine::Transform* layer = transform();
  // Models supplied by the scene are kept, and a default is made only for a missing one.
  if (!moneyHintModel) {
    moneyHintModel = engine::Ref<engine::GameObject>(
        MakeTextModel(layer, "MoneyHintModel", {1, 0.86f, 0.2f, 1}, {0.6f, 0.1f, 0, 1}));
  }
  if (!chipsHintModel) {
    chipsHintModel = engine::Ref<engine::GameObject>(
        MakeTextModel(layer, "ChipsHintModel", {0.55f, 0.9f, 1, 1}, {0.1f, 0.2f, 0.6f, 1}));
  }
  if (!moneyEffectModel) moneyEffectModel = engine::Ref<engine::GameObject>(MakeEffectModel(layer, "MoneyEffectModel", 24));
  if (!chipsEffectModel) chipsEffectModel = engine::Ref<engine::GameObject>(MakeEffectModel(layer, "ChipsEffectModel", 16));
  if (!regularEffectModel) {
    regularEffectModel = engine::Ref<engine::GameObject>(MakeEffectModel(layer, "RegularEffectModel", 8));
  }

  // The factories hold Ref handles instead of raw pointers, so once the layer or model is gone
  // they return an empty reference. The Show methods check for that.
  engine::Ref<GainHint> self(this);
  auto factory = [self](engine::Ref<engine::GameObject> model, bool underLayer) {
    return [self, model, underLayer]() -> engine::Ref<engine::GameObject> {
      GainHint* h = self.Get();
      if (!h || !model) return {};
      // Text copies live under this layer, because their positions are local to it. Effects get no
      // parent and are placed in world space.
      return engine::Ref<engine::GameObject>(engine::Instantiate(model.Get(), underLayer ? h->transform() : nullptr));
    };
  };
  auto release = [](engine::Ref<engine::GameObject> go) {
    if (go) engine::Destroy(go.Get());
  };
  // Held by shared_ptr so that ReturnLater can keep a weak reference and notice when a pool is
  // gone.
  moneyHintPool_ = std::make_shared<Pool>(factory(moneyHintModel, true), release, kHintPoolSize);
  chipsHintPool_ = std::make_shared<Pool>(factory(chipsHintModel, true), release, kHintPoolSize);
  moneyEffectPool_ = std::make_shared<Pool>(factory(moneyEffectModel, false), release, kHintPoolSize);
  chipsEffectPool_ = std::make_shared<Pool>(factory(chipsEffectModel, false), release, kHintPoolSize);
  regularEffectPool_ = std::make_shared<Pool>(factory(regularEffectModel, false), release, kRegularPoolSize);
}

// Other reward types show nothing here; callers use OtherHint for a plain effect.
void GainHint::Hint(const RewardConfig& reward, glm::vec3 worldPosition) {
  if (reward.Is(RewardType::Chips)) {
    ChipsHint(reward, worldPosition);
  } else if (reward.Is(RewardType::Money)) {
    MoneyHint(reward, worldPosition);
  }
}

void GainHint::MoneyHint(const RewardConfig& reward, glm::vec3 worldPosition) {
  // A hint can arrive before Start. BuildPools creates the whole set, so testing one pool also
  // covers the effect pool used below.
  if (!moneyHintPool_) BuildPools();
  ShowText(*moneyHintPool_, reward, worldPosition);
  ShowEffect(*moneyEffectPool_, worldPosition, false);
}

void GainHint::ChipsHint(const RewardConfig& reward, glm::vec3 worldPosition) {
  if (!chipsHintPool_) BuildPools();
  ShowText(*chipsHintPool_, reward, worldPosition);
  ShowEffect(*chipsEffectPool_, worldPosition, false);
}

void GainHint::OtherHint(glm::vec3 worldPosition) {
  if (!regularEffectPool_) BuildPools();
  ShowEffect(*regularEffectPool_, worldPosition, true);
}

void GainHint::ShowText(Pool& pool, const RewardConfig& reward, glm::vec3 worldPosition) {
  // Without a main camera this stays zero, and the text appears around the layer's origin.
  glm::vec2 local(0);
  if (engine::Camera* cam = engine::Camera::main()) {
    // Two conversions are needed: the main camera takes the world point to the screen, then
    // uiCamera takes it into this layer's coordinates.
    const glm::vec2 screen(cam->WorldToScreenPoint(worldPosition));
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(GetComponent<engine::RectTransform>(), screen,
                                                                     uiCamera.Get(), local);
  }
  engine::GameObject* go = pool.Offer().Get();
  if (go == nullptr) return;
  go->SetActive(true);
  if (auto* text = go->GetComponentInChildren<engine::Text>(true)) {
    text->SetText(FormatUtils::Format("+{0}", reward.rewardAmount));
  }
  go->transform()->SetParent(transform(), false);
  // A reused object still has the scale and position its last run ended with, so both are reset
  // before the tweens start.
  go->transform()->SetLocalScale(glm::vec3(0.1f, 0.1f, 1));
  // Scatters the start so that hints close together don't overlap, while the move below ends
  // straight above the point. With local (100, 50), an offset of (-150, 30) and a rise of 100, the
  // text goes from (-50, 80) to (100, 150).
  const glm::vec2 start = local + glm::vec2(RandomTool::Get(-200, 200), RandomTool::Get(0, 120));
  go->transform()->SetLocalPosition(glm::vec3(start, 0));
  const float rise = static_cast<float>(RandomTool::Get(80, 120));
  // Stops tweens left from an earlier use, which would otherwise fight the new ones over the same
  // transform.
  engine::Tweens::Kill(go->transform());
  engine::Tweens::Scale(go->transform(), glm::vec3(1), 0.5f).SetUpdate(engine::TimeKind::Unscaled);
  engine::Tweens::LocalMove(go->transform(), glm::vec3(local.x, local.y + rise, 0), 1.0f)
      .SetUpdate(engine::TimeKind::Unscaled);
  ReturnLater(&pool, go);
}

void GainHint::ShowEffect(Pool& pool, glm::vec3 worldPosition, bool small) {
  engine::GameObject* go = pool.Offer().Get();
  if (go == nullptr) return;
  go->SetActive(true);
  go->transform()->SetPosition(worldPosition);
  // Nothing sets the scale back, so a pool must be used with the same flag each time; here just
  // the regular pool passes true.
  if (small) go->transform()->SetLocalScale(glm::vec3(0.1f));
  // Systems below the root are restarted one by one only when the root has none of its own.
  if (auto* ps = go->GetComponent<engine::ParticleSystem>()) {
    ps->Restart();
  } else {
    for (auto* p : go->GetComponentsInChildren<engine::ParticleSystem>()) p->Restart();
  }
  ReturnLater(&pool, go);
}

// Finds the shared_ptr that owns the raw pool pointer so that it can be held weakly. A pool that
// matches none of the first four is taken to be the regular one, so a new pool needs its own case
// here.
void GainHint::ReturnLater(Pool* pool, engine::GameObject* go) {
  engine::Ref<GainHint> self(this);
  engine::Ref<engine::GameObject> obj(go);
  // The pool belongs to this layer: if the layer is gone (a scene change), nothing returns.
  std::weak_ptr<Pool> weak = pool == moneyHintPool_.get()     ? moneyHintPool_
                             : pool == chipsHintPool_.get()   ? chipsHintPool_
                             : pool == moneyEffectPool_.get() ? moneyEffectPool_
                             : pool == chipsEffectPool_.get() ? chipsEffectPool_
                                                              : regularEffectPool_;
  UIUtils::DelayAction([self, obj, weak]() {
    // The layer or the object may have been destroyed during the delay.
    if (!self || !obj) return;
    auto p = weak.lock();
    if (!p) return;
    // Hidden before it goes back, so objects waiting in the pool are not drawn.
    obj->SetActive(false);
    p->Into(obj);
  }, kReturnSeconds);
}
