/*
 * Stores a node's position, rotation and scale relative to its parent and derives the world values
 * when they are asked for. Setters change the local fields and call MarkDirty, which flags the
 * subtree; world getters go through UpdateWorld, which refreshes the parent chain first and caches
 * the result. World setters convert their input into parent space and end in the local setters.
 * SetParent and the sibling methods edit the children_ lists, which together with parent_ form the
 * tree. Change stamps, read by hasChanged, are tracked apart from the dirty flag.
 */
#include "engine/core/transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Maps a finite angle into the range from 0 up to but not including 360: -90 gives 270 and 725
// gives 5.
float WrapDegrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  // fmod can round a tiny negative up to exactly 360.
  if (d >= 360.0f) d -= 360.0f;
  return d;
}

}  // namespace

Transform::Transform() { SetName("Transform"); }

Transform::~Transform() = default;

// The rightmost factor acts first: roll about Z, then pitch about X, then yaw about Y. QuatToEuler
// relies on this order.
glm::quat Transform::EulerToQuat(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

glm::vec3 Transform::QuatToEuler(const glm::quat& q) {
  // R = Ry * Rx * Rz; glm matrices are indexed [column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // Rounding can push the sine slightly past 1, where asin would return NaN. Pitch comes out
  // between -90 and 90 before wrapping, so (100, 0, 0) reads back as about (80, 180, 180), the
  // same rotation in other numbers.
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  // 0.99999 is the sine of about 89.74 degrees. Closer to vertical, the atan2 arguments below
  // shrink towards zero and yaw would be mostly rounding noise.
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Looking straight up or down: yaw and roll turn about the same axis, so fold roll in.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return glm::vec3(WrapDegrees(x * 180.0f / kPi), WrapDegrees(y * 180.0f / kPi), WrapDegrees(z * 180.0f / kPi));
}

glm::quat Transform::LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  const glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) {
    // Forward along up: any perpendicular will do; pick one that is stable.
    r = glm::cross(std::abs(f.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0), f);
  }
  r = glm::normalize(r);
  const glm::vec3 u = glm::cross(f, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

namespace {
uint64_t g_changeCounter = 0;
}  // namespace

// Looks for a stamp newer than the last clearing, on this node or an ancestor. If the flag was
// cleared at counter 7, moving the parent stamps the parent 8, and 8 > 7 reports a change here.
bool Transform::hasChanged() const {
  if (forcedChanged_) return true;
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t->changeStamp_ > seenStamp_) return true;
  }
  return false;
}

void Transform::SetHasChanged(bool changed) {
  forcedChanged_ = changed;
  if (!changed) seenStamp_ = g_changeCounter;
}

void Transform::MarkDirty() {
  // Stamped before the early return: a node that is already dirty has still changed again, and
  // hasChanged must see it.
  changeStamp_ = ++g_changeCounter;
  if (dirty_) return;  // descendants of a dirty node are dirty already
  dirty_ = true;
  for (Transform* child : children_) child->MarkDirtyFromParent();
}

// Leaves changeStamp_ alone, since hasChanged finds the moved ancestor by walking up.
void Transform::MarkDirtyFromParent() {
  if (dirty_) return;  // descendants of a dirty node are dirty already
  dirty_ = true;
  for (Transform* child : children_) child->MarkDirtyFromParent();
}

// Brings the cached world values up to date, parent first. A clean node must have clean ancestors;
// the early returns in both marking methods depend on that.
void Transform::UpdateWorld() const {
  if (!dirty_) return;
  // Affine only: compose 3x3 blocks and translations instead of full 4x4 products.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  const glm::mat3 local(r[0] * localScale_.x, r[1] * localScale_.y, r[2] * localScale_.z);
  if (parent_ != nullptr) {
    parent_->UpdateWorld();
    const glm::mat3 p(parent_->world_);
    const glm::mat3 m = p * local;
    const glm::vec3 t = p * localPosition_ + glm::vec3(parent_->world_[3]);
    world_ = glm::mat4(glm::vec4(m[0], 0.0f), glm::vec4(m[1], 0.0f), glm::vec4(m[2], 0.0f), glm::vec4(t, 1.0f));
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    // Multiplied per axis, so it is an approximation when a rotated child sits under a parent with
    // uneven scale; world_ holds the combined, possibly skewed, result.
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    world_ = glm::mat4(glm::vec4(local[0], 0.0f), glm::vec4(local[1], 0.0f), glm::vec4(local[2], 0.0f),
                       glm::vec4(localPosition_, 1.0f));
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  dirty_ = false;
}

glm::vec3 Transform::position() const {
  UpdateWorld();
  return glm::vec3(world_[3]);
}

void Transform::SetPosition(const glm::vec3& position) {
  if (parent_ != nullptr) {
    SetLocalPosition(glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(position, 1.0f)));
  } else {
    SetLocalPosition(position);
  }
}

glm::quat Transform::rotation() const {
  UpdateWorld();
  return worldRotation_;
}

void Transform::SetRotation(const glm::quat& rotation) {
  if (parent_ != nullptr) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(glm::inverse(parent_->rotation()) * rotation);
  } else {
    SetLocalRotation(rotation);
  }
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }

void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }

glm::vec3 Transform::lossyScale() const {
  UpdateWorld();
  return worldScale_;
}

void Transform::SetLocalPosition(const glm::vec3& position) {
  localPosition_ = position;
  MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& rotation) {
  localRotation_ = glm::normalize(rotation);
  MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

void Transform::SetLocalScale(const glm::vec3& scale) {
  localScale_ = scale;
  MarkDirty();
}

void Transform::SetLocalPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  localPosition_ = position;
  localRotation_ = glm::normalize(rotation);
  MarkDirty();
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

glm::vec3 Transform::forward() const { return rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::up() const { return rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::right() const { return rotation() * glm::vec3(1, 0, 0); }

void Transform::SetForward(const glm::vec3& direction) { SetRotation(LookRotation(direction)); }

const glm::mat4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return world_;
}

glm::mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent == this || (newParent != nullptr && newParent->IsChildOf(this))) {
    Log::Error("Transform::SetParent: '{}' cannot be parented under its own descendant", gameObject() ? gameObject()->name() : name());
    return;
  }
  glm::vec3 worldPos{0.0f}, worldScale{1.0f};
  glm::quat worldRot{1, 0, 0, 0};
  // Read before the parent changes, because UpdateWorld would otherwise compute these from the new
  // parent.
  if (worldPositionStays) {
    worldPos = position();
    worldRot = rotation();
    worldScale = lossyScale();
  }
  if (parent_ != nullptr) parent_->RemoveChild(this);
  parent_ = newParent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
  dirty_ = false;  // force the descendants to be marked too
  MarkDirty();
  if (worldPositionStays) {
    if (parent_ != nullptr) {
      localPosition_ = glm::vec3(glm::inverse(parent_->localToWorldMatrix()) * glm::vec4(worldPos, 1.0f));
      localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
      const glm::vec3 ps = parent_->lossyScale();
      // Per-axis division undoes the parent: world scale 6 under a parent scale of 2 gives local
      // 3. A zero parent axis gives 0 instead of a division by zero.
      localScale_ = glm::vec3(ps.x != 0 ? worldScale.x / ps.x : 0.0f, ps.y != 0 ? worldScale.y / ps.y : 0.0f,
                              ps.z != 0 ? worldScale.z / ps.z : 0.0f);
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
    MarkDirty();
  }
  // Comes last, so code reached from here sees the new parent and the final local values.
  if (GameObject* go = gameObject()) go->RefreshActive();
}

void Transform::RemoveChild(Transform* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Log::Error("Transform::GetChild: index {} out of range ({} children)", index, childCount());
    return nullptr;
  }
  return children_[static_cast<size_t>(index)];
}

// Matches one path segment per level among direct children: 'a/b' looks for a child a, then for b
// below it. An empty path returns this transform, and 'a/' finds the same node as 'a'.
Transform* Transform::Find(std::string_view path) const {
  if (path.empty()) return const_cast<Transform*>(this);
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (Transform* child : children_) {
    if (child->gameObject() == nullptr || child->gameObject()->name() != head) continue;
    if (rest.empty()) return child;
    // Siblings may share a name: keep looking when the first one has no such path.
    if (Transform* found = child->Find(rest)) return found;
  }
  return nullptr;
}

// A transform counts as a child of itself. SetParent uses this walk to keep the tree free of
// cycles.
bool Transform::IsChildOf(const Transform* ancestor) const {
  if (ancestor == nullptr) return false;
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == ancestor) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  if (parent_ == nullptr) return 0;
  auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// The index counts positions after this node is taken out: in A B C D, moving A to 2 gives B C A
// D. World values do not depend on sibling order, so nothing is marked dirty.
void Transform::SetSiblingIndex(int index) {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

void Transform::SetAsLastSibling() {
  // With 4 children this passes 4, which SetSiblingIndex clamps to 3, the last place once the node
  // is taken out.
  if (parent_ != nullptr) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Each SetParent call removes the child from children_, which is what ends the loop; the children
// keep their world position.
void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

void Transform::Translate(const glm::vec3& translation, Space relativeTo) {
  if (relativeTo == Space::Self) {
    // TransformDirection leaves scale out, so (1, 0, 0) moves one world unit along the node's X
    // axis whatever its scale.
    SetPosition(position() + TransformDirection(translation));
  } else {
    SetPosition(position() + translation);
  }
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space relativeTo) {
  const glm::quat q = EulerToQuat(eulerDegrees);
  // Multiplying on the right turns about the node's own axes, on the left about the world's.
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space relativeTo) {
  if (glm::length(axis) < 1e-8f) return;
  const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  if (relativeTo == Space::Self) {
    SetLocalRotation(localRotation_ * q);
  } else {
    SetRotation(q * rotation());
  }
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  if (glm::length(axis) < 1e-8f) return;
  const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // The offset from point is turned and added back: about the origin and the Y axis, 90 degrees
  // takes (1, 0, 0) to (0, 0, -1). The next line turns the node itself by the same amount.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}

void Transform::LookAt(const glm::vec3& worldPosition, const glm::vec3& worldUp) {
  const glm::vec3 direction = worldPosition - position();
  // Returning here keeps the current rotation; LookRotation would give identity.
  if (glm::length(direction) < 1e-6f) return;
  SetRotation(LookRotation(direction, worldUp));
}

void Transform::LookAt(const Transform* target, const glm::vec3& worldUp) {
  if (target == nullptr) return;
  LookAt(target->position(), worldUp);
}

// The w of 1 applies translation. With position (5, 0, 0), scale 2 and no rotation, (1, 0, 0)
// becomes (7, 0, 0) here and (2, 0, 0) in TransformVector, where w is 0; TransformDirection leaves
// it at (1, 0, 0).
glm::vec3 Transform::TransformPoint(const glm::vec3& point) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& point) const {
  return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& direction) const { return rotation() * direction; }

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& direction) const {
  return glm::inverse(rotation()) * direction;
}

glm::vec3 Transform::TransformVector(const glm::vec3& vector) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(vector, 0.0f));
}

glm::vec3 Transform::InverseTransformVector(const glm::vec3& vector) const {
  return glm::vec3(glm::inverse(localToWorldMatrix()) * glm::vec4(vector, 0.0f));
}

}  // namespace engine
