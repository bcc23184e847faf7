// LineRenderer and TrailRenderer: ribbons drawn facing the camera.
//
// A LineRenderer draws the polyline its owner sets (positions in world space, or in the
// object's space when useWorldSpace is off). A TrailRenderer records where its object has
// been: a point whenever the object moved minVertexDistance from the last one, each living
// `time` seconds, so the ribbon fades out behind a moving object. Width and colour run from
// the style's start values at the first point (a trail's oldest) to its end values at the
// last; a trail's points also fade with age. Clear() forgets a trail's points; disabling
// either stops its drawing (a disabled trail records nothing either).
#pragma once

#include "engine/core/component.h"
#include "engine/mesh/mesh.h"

#include <glm/glm.hpp>

#include <vector>

namespace engine {

class Camera;

// Width and colour along a ribbon, t = 0 at its start.
struct RibbonStyle {
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  glm::vec4 startColor{1.0f};
  glm::vec4 endColor{1.0f};
  float WidthAt(float t) const { return startWidth + (endWidth - startWidth) * t; }
  glm::vec4 ColorAt(float t) const { return startColor + (endColor - startColor) * t; }
};

// Builds a camera-facing ribbon through world points; alpha[i] scales point i's colour.
void BuildRibbon(const std::vector<glm::vec3>& points, const std::vector<float>& alpha, const RibbonStyle& style,
                 const glm::vec3& eye, Mesh& out);

class LineRenderer : public Behaviour<LineRenderer> {
 public:
  RibbonStyle style;
  bool useWorldSpace = true;
  // Drawn over the scene instead of in it: nothing in the world hides the line.
  bool alwaysOnTop = false;

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n);
  void SetPosition(int index, const glm::vec3& p);
  glm::vec3 GetPosition(int index) const;
  void SetPositions(std::vector<glm::vec3> positions) { positions_ = std::move(positions); }
  const std::vector<glm::vec3>& positions() const { return positions_; }

  // The ribbon as seen from `eye`, in world space; empty with fewer than two points.
  void BuildMesh(const glm::vec3& eye, Mesh& out) const;
  uint32_t UpdatePhases() const override { return 0; }

 private:
  std::vector<glm::vec3> positions_;
};

class TrailRenderer : public Behaviour<TrailRenderer> {
 public:
  RibbonStyle style;
  float time = 0.3f;               // seconds a point lives
  float minVertexDistance = 0.02f;
  bool emitting = true;
  bool useUnscaledTime = false;

  // Forgets every recorded point: the trail restarts at the object's next position.
  void Clear();
  int pointCount() const { return static_cast<int>(points_.size()); }
  std::vector<glm::vec3> points() const;

  void OnEnable() override;
  void LateUpdate() override;
  uint32_t UpdatePhases() const override { return kPhaseLateUpdate; }

  void BuildMesh(const glm::vec3& eye, Mesh& out) const;

 private:
  struct Point {
    glm::vec3 position;
    double born;
  };
  double Now() const;
  std::vector<Point> points_;
};

}  // namespace engine
