// Camera: a perspective (or orthographic) view of the scene, and the conversions between
// screen pixels and world points that input and slicing need.
//
// Screen points are in pixels with the origin at the bottom-left, as in Unity; their z is
// the distance in front of the camera along its forward axis. The aspect ratio follows the
// screen unless set.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/component.h"

namespace engine {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};
  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Behaviour<Camera> {
 public:
  // First enabled camera tagged "MainCamera"; nullptr when there is none.
  static Camera* main();
  static const std::vector<Camera*>& allCameras();

  float fieldOfView() const { return fieldOfView_; }  // vertical, degrees
  void SetFieldOfView(float degrees);
  float nearClipPlane() const { return near_; }
  void SetNearClipPlane(float distance);
  float farClipPlane() const { return far_; }
  void SetFarClipPlane(float distance);
  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
  float orthographicSize() const { return orthographicSize_; }  // half the view height
  void SetOrthographicSize(float size);
  float aspect() const;
  // A fixed aspect, or 0 (the default) to follow the screen.
  void SetAspect(float aspect) { aspect_ = aspect > 0 ? aspect : 0; }
  int pixelWidth() const;
  int pixelHeight() const;

  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  uint32_t cullingMask() const { return cullingMask_; }
  void SetCullingMask(uint32_t mask) { cullingMask_ = mask; }
  const glm::vec4& backgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(const glm::vec4& color) { backgroundColor_ = color; }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }

  // Camera space: +z is forward (left-handed, like world space).
  glm::mat4 worldToCameraMatrix() const;
  glm::mat4 cameraToWorldMatrix() const;
  // Maps camera space to clip space, depth near..far to -1..1.
  glm::mat4 projectionMatrix() const;

  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  // Viewport points run 0..1 across the screen.
  glm::vec3 WorldToViewportPoint(const glm::vec3& world) const;
  glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;
  // A ray from the near plane through the screen point.
  Ray ScreenPointToRay(const glm::vec2& screen) const;
  Ray ScreenPointToRay(const glm::vec3& screen) const { return ScreenPointToRay(glm::vec2(screen)); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  float fieldOfView_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  float aspect_ = 0;
  float depth_ = 0;
  uint32_t cullingMask_ = 0xFFFFFFFFu;
  glm::vec4 backgroundColor_{0.19f, 0.30f, 0.47f, 1.0f};
  CameraClearFlags clearFlags_ = CameraClearFlags::Skybox;
};

}  // namespace engine
