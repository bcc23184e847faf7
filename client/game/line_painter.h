// LinePainter: the blade trail that follows the finger, and the "a swipe is in progress"
// flag the slicing components read every frame.
//
// The trail is a polyline of a fixed number of points, newest last. While the finger moves
// the points shift towards the start; the positions before the oldest point in use sit on
// that point, so a fresh swipe starts collapsed on the finger instead of drawing a line from
// wherever the previous swipe ended. After release the tail is eaten away one point every
// 0.015 s of game time until nothing is left.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class Camera;
class LineRenderer;
}  // namespace engine

class LinePainter : public engine::Behaviour<LinePainter> {
 public:
  static constexpr int32_t kDefaultPositions = 12;
  static constexpr float kHideStep = 0.015f;
  // Distance in front of the UI camera at which the trail is drawn.
  static constexpr float kTrailDistance = 10.0f;
  // Half the blade trail's width at its newest point; it tapers to nothing at the oldest.
  static constexpr float kTrailHalfWidth = 0.06f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnCloned(const engine::CloneMap& map) override;

  bool IsSlashing() const { return mSlashing; }

  // The line as drawn: exactly positionCount() points.
  const std::vector<glm::vec3>& positions() const { return positions_; }
  int32_t positionCount() const { return static_cast<int32_t>(positions_.size()); }
  // Sets n, the trail's number of points (at least 2).
  void SetPositionCount(int32_t n);
  bool IsLineVisible() const { return visible_; }

  engine::Ref<engine::Camera> uiCamera;
  // The line drawn: a camera-facing ribbon on a child of the painter, tapering from
  // nothing at the oldest point to the full blade width at the finger.
  engine::Ref<engine::LineRenderer> lineRenderer;
  int32_t pointCount = 0;
  bool mSlashing = false;

 private:
  void DrawStep();
  void AddPoint(const glm::vec3& p);
  void StartHiding();
  void HideStep();
  void CancelHide();
  void SetVisible(bool visible);
  // Hands the current positions to the line.
  void UpdateLine();

  std::vector<glm::vec3> positions_;
  bool visible_ = false;
  engine::TaskHandle hideTask_;
};
