/*
 * Runs a slider puzzle in which the player drags a piece sideways until it covers a hole in a
 * picture, and reports the outcome through a callback. Verify creates the one shared object on
 * first use, sets the deadline and passes the target to Init, which lays out the puzzle. Slider
 * changes then move the piece, and the end of a drag either reports success or schedules a fresh
 * layout of the same puzzle. Update watches the deadline and reports failure when it passes. Init
 * needs the sizes measured in Start, so before that it only records the target.
 */
#include "client/startup/verify_controller.h"

#include <cmath>

#include "client/startup/verify_slider.h"
#include "client/ui/client_layouts.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ops.h"
#include "engine/core/resources.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_layout.h"

#include <nlohmann/json.hpp>

namespace Verify {

namespace {

engine::Ref<VerifyController> gInstance;

// A missing root, path or component gives an empty Ref, which the users of these parts test before
// each access.
template <class T>
engine::Ref<T> Part(engine::Transform* root, std::string_view path) {
  engine::Transform* t = root ? root->Find(path) : nullptr;
  return engine::Ref<T>(t ? t->gameObject()->GetComponent<T>() : nullptr);
}

engine::Ref<engine::GameObject> Child(engine::Transform* root, std::string_view path) {
  engine::Transform* t = root ? root->Find(path) : nullptr;
  return engine::Ref<engine::GameObject>(t ? t->gameObject() : nullptr);
}

double Now() { return engine::Time::realtimeSinceStartupAsDouble(); }

}  // namespace

VerifyController* VerifyController::Instance() { return gInstance.Get(); }

void VerifyController::RegisterLayout() {
  using engine::UILayout;
  // The checks let this run again whenever Verify finds no instance.
  if (!UILayout::IsRegistered("VerifyController")) {
    UILayout::RegisterComponent("VerifyController", [](engine::GameObject* go, const nlohmann::json&,
                                                       engine::UILayoutContext&) {
      return go->AddComponent<VerifyController>();
    });
  }
  if (!UILayout::IsRegistered("VerifySlider")) {
    UILayout::RegisterComponent("VerifySlider", [](engine::GameObject* go, const nlohmann::json& j,
                                                   engine::UILayoutContext& ctx) {
      auto* s = go->AddComponent<VerifySlider>();
      engine::Ref<VerifySlider> ref(s);
      const std::string fill = j.value("fillRect", std::string());
      const std::string handle = j.value("handleRect", std::string());
      // Deferred because the fill and handle objects may not be built yet. The paths are copied,
      // while ctx is held by reference and must outlive the call.
      ctx.Defer([ref, go, fill, handle, &ctx]() {
        if (!ref) return;
        if (engine::GameObject* f = fill.empty() ? nullptr : ctx.Find(go, fill))
          ref->SetFillRect(f->GetComponent<engine::RectTransform>());
        if (engine::GameObject* h = handle.empty() ? nullptr : ctx.Find(go, handle))
          ref->SetHandleRect(h->GetComponent<engine::RectTransform>());
      });
      return s;
    });
  }
  if (!engine::Resources::IsRegistered(kResource)) ClientLayouts::RegisterAll();
}

void VerifyController::Verify(float x, float y, float time, std::function<void(bool)> callback) {
  if (!gInstance) {
    RegisterLayout();
    engine::GameObject* go =
        engine::Resources::IsRegistered(kResource) ? engine::Resources::Instantiate(kResource) : nullptr;
    if (go == nullptr) {
      engine::Log::Warning("no {} resource: verification skipped", kResource);
      return;
    }
    // Keeps the object across scene loads, so later calls find it in gInstance.
    engine::DontDestroyOnLoad(go);
    gInstance = engine::Ref<VerifyController>(go->GetComponent<VerifyController>());
    if (!gInstance) return;
  }
  VerifyController* self = gInstance.Get();
  // A new puzzle replaces the old one whole: its pending reset must not land on this one.
  engine::Scheduler::Current().Cancel(self->retry_);
  self->gameObject()->SetActive(true);
  // An absolute time on the realtime clock: at 100 s with a limit of 30 the deadline is 130. 0
  // means that no deadline is running.
  self->verify_time = Now() + time;
  self->callback = std::move(callback);
  self->Init(x, y);
}

// Covers the same references that Awake fills; a part added there belongs here too.
void VerifyController::OnCloned(const engine::CloneMap& map) {
  map.Remap(picImg);
  map.Remap(holeImg);
  map.Remap(holeAnchor);
  map.Remap(holeAnchorBg);
  map.Remap(slider);
  map.Remap(sliderResultBg);
  map.Remap(sliderResult);
  map.Remap(sliderTips);
  map.Remap(mask);
}

void VerifyController::Awake() {
  engine::Transform* root = transform();
  picImg = Part<engine::RectTransform>(root, "Content/Bg");
  holeImg = Part<engine::RectTransform>(root, "Content/Bg/Pos");
  holeAnchor = Part<engine::RectTransform>(root, "Content/Bg/Anchor");
  holeAnchorBg = Part<engine::RectTransform>(root, "Content/Bg/Anchor/Bg");
  slider = Part<VerifySlider>(root, "Content/Slider");
  // Without a slider this is null, and Part and Child then leave the slider's own parts empty.
  engine::Transform* s = slider ? slider->transform() : nullptr;
  sliderResultBg = Part<engine::Image>(s, "Fill Area/Fill/Bg");
  sliderResult = Part<engine::Image>(s, "Handle Slide Area/Handle/Icon");
  sliderTips = Child(s, "Text");
  mask = Child(root, "Content/Mask");
}

void VerifyController::Start() {
  if (slider) {
    slider->onValueChanged.AddListener(this, &VerifyController::onValueChanged);
    slider->onDragEnded.AddListener(this, &VerifyController::onDragEnded);
  }
  // The piece is measured first because its size is subtracted below. What remains is the travel
  // of its centre: a picture 300 wide and a piece 60 wide leave 240.
  if (holeAnchor) {
    anchorWidth = holeAnchor->rect().width;
    anchorHeight = holeAnchor->rect().height;
  }
  if (picImg) {
    width = picImg->rect().width - anchorWidth;
    height = picImg->rect().height - anchorHeight;
  }
  // Must be set before Init, which otherwise returns early and leaves the puzzle without a layout.
  started = true;
  Init(anchorTargetX, anchorPosY);
}

void VerifyController::Init(float x, float y) {
  anchorPosY = y;
  anchorTargetX = x;
  if (!started) return;
  if (mask) mask->SetActive(false);
  // Reset before the tips are shown, since a value change hides them through onValueChanged.
  if (slider) slider->SetValue(0);
  if (sliderTips) sliderTips->SetActive(true);
  if (sliderResultBg) sliderResultBg->SetColor(normalColor);
  if (sliderResult) sliderResult->SetSprite(normal);
  // x and y are fractions of the travel, with 0.5 at the centre: x = 0.75 and a travel of 240 give
  // an offset of 60. With the piece on target its own position equals this offset, so the opposite
  // offset on its background lines the two pictures up.
  const glm::vec3 offset((x - 0.5f) * width, (y - 0.5f) * height, 0);
  if (holeImg) holeImg->transform()->SetLocalPosition(offset);
  // The piece shows the part of the picture that belongs in the hole.
  if (holeAnchorBg) holeAnchorBg->transform()->SetLocalPosition(-offset);
  RefreshAnchorPos(0);
}

void VerifyController::RefreshAnchorPos(float p) {
  anchorProgressX = p;
  if (holeAnchor) {
    holeAnchor->transform()->SetLocalPosition(glm::vec3(width * p - 0.5f * width, height * (anchorPosY - 0.5f), 0));
  }
}

void VerifyController::onValueChanged(float value) {
  if (sliderTips) sliderTips->SetActive(false);
  RefreshAnchorPos(value);
}

void VerifyController::onDragEnded() {
  // Stays up until the next Init takes it down.
  if (mask) mask->SetActive(true);
  // Both values are fractions of the travel, so the tolerance is one too and does not depend on
  // the picture's size in pixels.
  if (std::fabs(anchorProgressX - anchorTargetX) <= kTolerance) {
    if (sliderResultBg) sliderResultBg->SetColor(rightColor);
    if (sliderResult) sliderResult->SetSprite(right);
    // Stops the deadline, so Update cannot report a failure after the success.
    verify_time = 0;
    gameObject()->SetActive(false);
    // Calls a copy, because the callback may call Verify again and replace the member while it is
    // still running. The panel is hidden beforehand so that such a call can show it again.
    if (auto done = callback) done(true);
    return;
  }
  if (sliderResultBg) sliderResultBg->SetColor(errorColor);
  if (sliderResult) sliderResult->SetSprite(error);
  const float x = anchorTargetX;
  const float y = anchorPosY;
  engine::Ref<VerifyController> self(this);
  // The same target comes back after the delay, while verify_time keeps running: tries are
  // unlimited, time is not.
  retry_ = engine::Scheduler::Current().Delay(kRetrySeconds, engine::TimeKind::Realtime, [self, x, y]() {
    if (self) self->Init(x, y);
  }, this);
}

void VerifyController::Update() {
  if (verify_time <= 0 || Now() < verify_time) return;
  // Cleared before the callback, so the timeout is reported once and a new deadline set from
  // inside the callback survives.
  verify_time = 0;
  engine::Scheduler::Current().Cancel(retry_);
  gameObject()->SetActive(false);
  if (auto timedOut = callback) timedOut(false);
}

}  // namespace Verify
