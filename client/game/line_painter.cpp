// LinePainter: swipe state machine and the trail's point buffer.
#include "client/game/line_painter.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "client/game/game_controller.h"
#include "engine/core/camera.h"
#include "engine/core/object_ops.h"
#include "engine/core/scheduler.h"
#include "engine/core/time.h"
#include "engine/mesh/material.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_filter.h"
#include "engine/mesh/mesh_renderer.h"
#include "client/game/first_touch.h"
#include "engine/input/input.h"

void LinePainter::Awake() {
  if (positions_.empty()) SetPositionCount(kDefaultPositions);
  // The trail is drawn as a camera-facing ribbon on a child of its own (a copy of the
  // painter already brought its copy of that child along).
  if (!ribbon_ || ribbon_->transform()->parent() != transform()) {
    engine::GameObject* ribbon = engine::GameObject::Create("Trail", gameObject());
    ribbonMesh_ = std::make_shared<engine::Mesh>("Trail");
    ribbon->AddComponent<engine::MeshFilter>()->SetSharedMesh(ribbonMesh_);
    ribbon->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
        engine::MakeMaterial("Trail", glm::vec4(1.0f, 1.0f, 1.0f, 0.85f)));
    ribbon_ = ribbon;
  }
  SetVisible(false);
}

void LinePainter::OnCloned(const engine::CloneMap& map) {
  map.Remap(uiCamera);
  map.Remap(ribbon_);
  // The copy draws its own trail, not into the original's mesh.
  ribbonMesh_ = std::make_shared<engine::Mesh>("Trail");
  if (ribbon_) {
    if (auto* filter = ribbon_->GetComponent<engine::MeshFilter>()) filter->SetSharedMesh(ribbonMesh_);
  }
}

void LinePainter::SetPositionCount(int32_t n) {
  positions_.assign(static_cast<size_t>(std::max<int32_t>(n, 2)), glm::vec3(0.0f));
  pointCount = std::min(pointCount, positionCount());
}

void LinePainter::OnDestroy() { CancelHide(); }

void LinePainter::Update() {
  if (!GameController::IsGameStarted()) return;

  if (first_touch::Pressed() && !engine::Input::IsPointerOverUI()) {
    CancelHide();
    pointCount = 0;
    mSlashing = true;
  }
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
  const int32_t first = std::max(n - pointCount, 0);
  const glm::vec3 fill = pointCount < 2 ? p : positions_[static_cast<size_t>(std::min(first, n - 1))];
  for (int32_t i = 1; i < n; ++i) {
    positions_[static_cast<size_t>(i - 1)] = i > first ? positions_[static_cast<size_t>(i)] : fill;
  }
  positions_[static_cast<size_t>(n - 1)] = p;
  RebuildRibbon();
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
  const int32_t first = std::min(std::max(n - pointCount, 0), n - 1);
  for (int32_t i = 0; i < first; ++i) positions_[static_cast<size_t>(i)] = positions_[static_cast<size_t>(first)];
  RebuildRibbon();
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
  if (ribbon_) ribbon_->SetActive(visible);
}

void LinePainter::RebuildRibbon() {
  if (!ribbonMesh_ || !ribbon_) return;
  engine::Camera* camera = uiCamera ? uiCamera.Get() : engine::Camera::main();
  const glm::vec3 forward = camera != nullptr ? camera->transform()->forward() : glm::vec3(0.0f, 0.0f, 1.0f);
  const engine::Transform* space = ribbon_->transform();
  const size_t n = positions_.size();
  std::vector<glm::vec3> vertices;
  std::vector<glm::vec4> colours;
  std::vector<uint32_t> triangles;
  vertices.reserve(2 * n);
  colours.reserve(2 * n);
  glm::vec3 side(0.0f);
  for (size_t i = 0; i < n; ++i) {
    const glm::vec3 along = positions_[std::min(i + 1, n - 1)] - positions_[i == 0 ? 0 : i - 1];
    const glm::vec3 across = glm::cross(along, forward);
    // Collapsed stretches (the part of the buffer not yet in use) keep the last good side.
    if (glm::length(across) > 1e-6f) side = glm::normalize(across);
    const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 1.0f;
    const glm::vec3 offset = side * (kTrailHalfWidth * t);
    vertices.push_back(space->InverseTransformPoint(positions_[i] + offset));
    vertices.push_back(space->InverseTransformPoint(positions_[i] - offset));
    colours.emplace_back(1.0f, 1.0f, 1.0f, t);
    colours.emplace_back(1.0f, 1.0f, 1.0f, t);
    if (i + 1 < n) {
      const auto k = static_cast<uint32_t>(2 * i);
      triangles.insert(triangles.end(), {k, k + 2, k + 1, k + 1, k + 2, k + 3});
    }
  }
  ribbonMesh_->Clear();
  ribbonMesh_->SetVertices(std::move(vertices));
  ribbonMesh_->SetColors(std::move(colours));
  ribbonMesh_->SetTriangles(std::move(triangles), 0);
  ribbonMesh_->RecalculateBounds();
}
