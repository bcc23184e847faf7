/*
 * Converts points between world, camera, viewport and screen space, and keeps a list of enabled
 * cameras for each engine. Screen conversions go through viewport space, which goes through camera
 * space using the transform's position and rotation. The projection settings are read afresh on
 * each call, so nothing needs rebuilding after a change. Setters with a limited range log an error
 * and keep the old value when given a bad one.
 */
#include "engine/core/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"

namespace engine {

namespace {

// Enabled cameras of one engine, in the order they were enabled.
struct CameraRegistry final : Subsystem {
  explicit CameraRegistry(Engine&) {}
  // Not owned; a camera adds itself in OnEnable and removes itself in OnDisable.
  std::vector<Camera*> cameras;
};

std::vector<Camera*>& Cameras() { return Engine::Current().GetSubsystem<CameraRegistry>().cameras; }

}  // namespace

Camera* Camera::main() {
  for (Camera* c : Cameras()) {
    if (c->CompareTag("MainCamera")) return c;
  }
  return nullptr;
}

const std::vector<Camera*>& Camera::allCameras() { return Cameras(); }

void Camera::OnEnable() {
  auto& cams = Cameras();
  if (std::find(cams.begin(), cams.end(), this) == cams.end()) cams.push_back(this);
}

void Camera::OnDisable() {
  auto& cams = Cameras();
  cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
}

void Camera::SetFieldOfView(float degrees) {
  // Written as a negated range test so that NaN is refused too; the other setters here do the
  // same.
  if (!(degrees > 0.01f && degrees < 179.0f)) {
    Log::Error("Camera::SetFieldOfView: {} degrees is not a usable field of view", degrees);
    return;
  }
  fieldOfView_ = degrees;
}

void Camera::SetNearClipPlane(float distance) {
  if (!(distance > 0)) {
    Log::Error("Camera::SetNearClipPlane: {} is not positive", distance);
    return;
  }
  near_ = distance;
}

void Camera::SetFarClipPlane(float distance) {
  if (!(distance > near_)) {
    Log::Error("Camera::SetFarClipPlane: {} is not beyond the near plane", distance);
    return;
  }
  far_ = distance;
}

void Camera::SetOrthographicSize(float size) {
  if (!(size > 0)) {
    Log::Error("Camera::SetOrthographicSize: {} is not positive", size);
    return;
  }
  orthographicSize_ = size;
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

float Camera::aspect() const {
  if (aspect_ > 0) return aspect_;
  // A 1920 by 1080 screen gives about 1.78. The floor of 1 avoids dividing by a zero height.
  return static_cast<float>(pixelWidth()) / static_cast<float>(std::max(1, pixelHeight()));
}

// Leaves out the transform's scale, so a scaled object does not stretch the view. Without a
// transform the camera sits at the world origin.
glm::mat4 Camera::cameraToWorldMatrix() const {
  const Transform* t = transform();
  if (t == nullptr) return glm::mat4(1.0f);
  return glm::translate(glm::mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
}

glm::mat4 Camera::worldToCameraMatrix() const { return glm::inverse(cameraToWorldMatrix()); }

glm::mat4 Camera::projectionMatrix() const {
  if (orthographic_) {
    // The size is half the height: size 5 at aspect 2 shows 20 by 10 units.
    const float h = orthographicSize_, w = orthographicSize_ * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, near_, far_);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView_), aspect(), near_, far_);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& world) const {
  const glm::vec3 view = glm::vec3(worldToCameraMatrix() * glm::vec4(world, 1.0f));
  glm::vec2 ndc;
  if (orthographic_) {
    ndc = glm::vec2(view.x / (orthographicSize_ * aspect()), view.y / orthographicSize_);
  } else {
    const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
    // A point behind the camera keeps a finite (mirrored) position rather than dividing by 0.
    const float z = std::abs(view.z) < 1e-6f ? 1e-6f : view.z;
    // Half the view height at depth z is z * tanHalf. With a 90 degree view and aspect 1,
    // camera-space (2, 0, 4) gives ndc (0.5, 0) and viewport (0.75, 0.5).
    ndc = glm::vec2(view.x / (z * tanHalf * aspect()), view.y / (z * tanHalf));
  }
  // z stays the distance along the forward axis, not a normalised depth, because
  // ViewportToWorldPoint needs it to undo the perspective.
  return glm::vec3((ndc.x + 1.0f) * 0.5f, (ndc.y + 1.0f) * 0.5f, view.z);
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
  const glm::vec2 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f);
  glm::vec3 view;
  if (orthographic_) {
    view = glm::vec3(ndc.x * orthographicSize_ * aspect(), ndc.y * orthographicSize_, viewport.z);
  } else {
    const float tanHalf = std::tan(glm::radians(fieldOfView_) * 0.5f);
    // Viewport (0.75, 0.5, 4) with a 90 degree view and aspect 1 returns to camera-space (2, 0,
    // 4). At z 0 every viewport point lands on the camera itself.
    view = glm::vec3(ndc.x * viewport.z * tanHalf * aspect(), ndc.y * viewport.z * tanHalf, viewport.z);
  }
  return glm::vec3(cameraToWorldMatrix() * glm::vec4(view, 1.0f));
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  const glm::vec3 v = WorldToViewportPoint(world);
  return glm::vec3(v.x * pixelWidth(), v.y * pixelHeight(), v.z);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return ViewportToWorldPoint(glm::vec3(screen.x / std::max(1, pixelWidth()), screen.y / std::max(1, pixelHeight()), screen.z));
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  const glm::vec3 nearPoint = ScreenToWorldPoint(glm::vec3(screen, near_));
  // Orthographic rays are parallel, so only the origin depends on the pixel.
  if (orthographic_) return Ray{nearPoint, transform()->forward()};
  // Any second depth beyond the near plane lies on the same line through the pixel, so one unit
  // further is enough to give the direction.
  const glm::vec3 farPoint = ScreenToWorldPoint(glm::vec3(screen, near_ + 1.0f));
  return Ray{nearPoint, glm::normalize(farPoint - nearPoint)};
}

}  // namespace engine
