// LinePainter: swipe state machine and the trail's point buffer.
#include "client/game/line_painter.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "client/game/game_controller.h"
#include "engine/core/camera.h"
#include "engine/core/object_ops.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "engine/render/line_renderer.h"
#include "client/game/first_touch.h"
#include "engine/input/input.h"

void LinePainter::Awake() {
  if (positions_.empty()) SetPositionCount(kDefaultPositions);
  // The line lives on a child of its own (a copy of the painter already brought its copy
  // of that child along).
  if (!lineRenderer || lineRenderer->transform()->parent() != transform()) {
    engine::GameObject* trail = engine::GameObject::Create("Trail", gameObject());
    auto* line = trail->AddComponent<engine::LineRenderer>();
    // The blade is the finger's: it shows over whatever it crosses.
    line->alwaysOnTop = true;
    line->style.startWidth = 0.0f;
    line->style.endWidth = 2.0f * kTrailHalfWidth;
    line->style.startColor = glm::vec4(0.75f, 0.9f, 1.0f, 0.0f);
    line->style.endColor = glm::vec4(1.0f, 1.0f, 1.0f, 0.9f);
    lineRenderer = line;
  }
  SetVisible(false);
}

void LinePainter::OnCloned(const engine::CloneMap& map) {
  map.Remap(uiCamera);
  map.Remap(lineRenderer);
}

// Resets every point to the origin, so resizing in mid-swipe drops the trail drawn so far. A
// request for 1 still gives 2 points, and pointCount is cut to fit the new size.
void LinePainter::SetPositionCount(int32_t n) {
  positions_.assign(static_cast<size_t>(std::max<int32_t>(n, 2)), glm::vec3(0.0f));
  pointCount = std::min(pointCount, positionCount());
}

// The pending hide step captures a bare this, so it must not outlive the painter.
void LinePainter::OnDestroy() { CancelHide(); }

void LinePainter::Update() {
  if (!GameController::IsGameStarted()) return;

  if (first_touch::Pressed() && !engine::Input::IsPointerOverUI()) {
    // The previous trail may still be fading, and a leftover hide step would eat points of the new
    // swipe.
    CancelHide();
    pointCount = 0;
    mSlashing = true;
  }
  // Drawing comes before the release check, so a press and release seen in one frame still get a
  // draw step before hiding starts.
  if (mSlashing && engine::Time::timeScale() > 0.0f) DrawStep();
  if (mSlashing && first_touch::Released()) {
    mSlashing = false;
    StartHiding();
  }
  // A pause mid-swipe hides the trail but keeps the swipe, so it draws again on resume.
  if (engine::Time::timeScale() <= 0.0f && mSlashing && visible_) {
    CancelHide();
    SetVisible(false);
  }
}

void LinePainter::DrawStep() {
  const int32_t n = positionCount();
  pointCount = std::min(n, pointCount + 1);
  if (engine::Input::touchCount() <= 0) return;
  engine::Camera* camera = uiCamera ? uiCamera.Get() : engine::Camera::main();
  if (camera == nullptr) return;
  const glm::vec2 screen = engine::Input::GetTouch(0).position;
  AddPoint(camera->ScreenToWorldPoint(glm::vec3(screen, kTrailDistance)));
  SetVisible(true);
}

void LinePainter::AddPoint(const glm::vec3& p) {
  const int32_t n = positionCount();
  // The points in use fill the end of the buffer from index first. With n = 12 and pointCount = 3,
  // first is 9: indices 9 and 10 take the values of 10 and 11, 0 to 8 take the fill, and p lands
  // in 11. At pointCount = 12, first is 0, so the fill goes unused and the oldest point drops out.
  const int32_t first = std::max(n - pointCount, 0);
  const glm::vec3 fill = pointCount < 2 ? p : positions_[static_cast<size_t>(std::min(first, n - 1))];
  for (int32_t i = 1; i < n; ++i) {
    positions_[static_cast<size_t>(i - 1)] = i > first ? positions_[static_cast<size_t>(i)] : fill;
  }
  positions_[static_cast<size_t>(n - 1)] = p;
  UpdateLine();
}

void LinePainter::StartHiding() {
  CancelHide();
  HideStep();
}

void LinePainter::HideStep() {
  hideTask_ = {};
  if (!visible_) return;
  const int32_t n = positionCount();
  pointCount -= 1;
  // With 12 points in use, the first call leaves 11 and copies point 1 over point 0. The eleventh
  // call leaves 1, so first reaches 11 and the line is hidden. The clamp to n - 1 covers a
  // one-point swipe, whose count falls to 0 and which hides at once.
  const int32_t first = std::min(std::max(n - pointCount, 0), n - 1);
  for (int32_t i = 0; i < first; ++i) positions_[static_cast<size_t>(i)] = positions_[static_cast<size_t>(first)];
  UpdateLine();
  if (first < n - 1) {
    hideTask_ = engine::Scheduler::Current().Delay(kHideStep, engine::TimeKind::Scaled, [this]() { HideStep(); }, this);
  } else {
    SetVisible(false);
  }
}

void LinePainter::CancelHide() {
  if (hideTask_) engine::Scheduler::Current().Cancel(hideTask_);
  hideTask_ = {};
}

void LinePainter::SetVisible(bool visible) {
  visible_ = visible;
  // Only the line's child object is switched off; the painter stays active, so Update keeps
  // running.
  if (lineRenderer) lineRenderer->gameObject()->SetActive(visible);
}

void LinePainter::UpdateLine() {
  if (lineRenderer) lineRenderer->SetPositions(positions_);
}
