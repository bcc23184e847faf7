// Transform: position, rotation and scale of a GameObject, local to its parent, and the
// hierarchy itself (parent, ordered children).
//
// Conventions are Unity's: Y up, left-handed, forward is +Z, right is +X; euler angles are
// degrees applied Z, then X, then Y. World values are cached and recomputed lazily, so
// reading position() in a loop costs nothing after the first read.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <string_view>
#include <vector>

#define ENGINE_CORE_TRANSFORM_INCLUDING_COMPONENT
#include "engine/core/component.h"
#undef ENGINE_CORE_TRANSFORM_INCLUDING_COMPONENT

namespace engine {

enum class Space { World, Self };

class Transform : public Component {
 public:
  Transform();
  ~Transform() override;

  // World space.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& position);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& rotation);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  // Product of the scales up the hierarchy; exact unless a parent is both rotated and
  // non-uniformly scaled, as in Unity.
  glm::vec3 lossyScale() const;

  // Parent space.
  const glm::vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const glm::vec3& position);
  const glm::quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const glm::quat& rotation);
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  const glm::vec3& localScale() const { return localScale_; }
  void SetLocalScale(const glm::vec3& scale);
  void SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
  void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

  glm::vec3 forward() const;
  glm::vec3 up() const;
  glm::vec3 right() const;
  // Turns the object so that its forward axis points along `direction`.
  void SetForward(const glm::vec3& direction);

  const glm::mat4& localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // Keeps the world pose by default; with worldPositionStays false the local values are
  // kept instead. Refuses to make an object its own ancestor.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  // Path of child names separated by "/" ("Content/Bg/Pos"); nullptr when absent.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling();
  void SetAsLastSibling();
  void DetachChildren();

  // Motion.
  void Translate(const glm::vec3& translation, Space relativeTo = Space::Self);
  void Rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
  void Rotate(const glm::vec3& axis, float degrees, Space relativeTo = Space::Self);
  void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
  void LookAt(const glm::vec3& worldPosition, const glm::vec3& worldUp = glm::vec3(0, 1, 0));
  void LookAt(const Transform* target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Point and direction conversions.
  glm::vec3 TransformPoint(const glm::vec3& point) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& point) const;
  // Rotation only.
  glm::vec3 TransformDirection(const glm::vec3& direction) const;
  glm::vec3 InverseTransformDirection(const glm::vec3& direction) const;
  // Rotation and scale, no translation.
  glm::vec3 TransformVector(const glm::vec3& vector) const;
  glm::vec3 InverseTransformVector(const glm::vec3& vector) const;

  // True when the transform or an ancestor moved (or was reparented) since the watcher
  // last cleared it with SetHasChanged(false).
  bool hasChanged() const;
  void SetHasChanged(bool changed);

  std::unique_ptr<Component> Clone() const override { return nullptr; }
  uint32_t UpdatePhases() const override { return 0; }

  // Unity's euler conventions, exposed for other modules.
  static glm::quat EulerToQuat(const glm::vec3& degrees);
  static glm::vec3 QuatToEuler(const glm::quat& rotation);
  // Rotation whose forward is `forward` and whose up is as close to `up` as possible.
  static glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));

 private:
  friend class GameObject;
  friend class World;
  void MarkDirty();
  void MarkDirtyFromParent();
  void UpdateWorld() const;
  void RemoveChild(Transform* child);

  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;

  mutable glm::mat4 world_{1.0f};
  mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable glm::vec3 worldScale_{1.0f};
  mutable bool dirty_ = true;
  // Change stamps from one counter: an ancestor's move after the watcher's reset shows as a
  // larger stamp somewhere up the chain, whatever the dirty flags say.
  uint64_t changeStamp_ = 0;
  uint64_t seenStamp_ = 0;
  bool forcedChanged_ = true;
};

}  // namespace engine

#include "engine/core/game_object.h"
