// SlashItem: the slicing component of every sliceable object, and of the pieces it leaves.
//
// Each frame, while the player swipes, every object in reach projects the finger onto its
// own depth and tests the segment from the previous projection to this one: so one stroke
// can cut objects at several depths in the same frame, each judged on its own. A cut splits
// the mesh by the plane through the stroke and the camera (the plane the player sees as the
// stroke), throws the halves apart, swings a weapon along the stroke, tells the object's
// flyer or fixity controller, and grants the reward the server-state model decides.
//
// Whole objects stand on layer 8 ("Obstacle"), pieces on layer 9 ("Fragment"); the stroke
// test covers both, so pieces can be cut again after a short pause, without reward.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <glm/vec3.hpp>

#include "client/config/reward_config.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/mesh/material.h"

class LinePainter;
class WeaponController;

namespace engine {
class SlicedHull;
}

// The plane a stroke cuts along: through the stroke's middle, normal to stroke and view.
struct SlashPlane {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

class SlashItem : public engine::Behaviour<SlashItem> {
 public:
  static constexpr int kObstacleLayer = 8;
  static constexpr int kFragmentLayer = 9;
  static constexpr float kMaxSlashDis = 0.01f;
  // How far short of its reach an object cuts itself when auto-cut is on, so it is cut
  // well inside reach and not on the boundary frame.
  static constexpr float kAutoCutMargin = 0.12f;
  // Half length of the automatic stroke.
  static constexpr float kAutoStroke = 0.05f;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Depth ahead of the camera within which this object tests strokes.
  virtual float GetValideDis() const;
  // The slicing config that decides the reward; nullptr for pieces.
  virtual const RewardConfig* GetRewardConfig() const { return nullptr; }
  virtual bool IsSliceSelf(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane);
  virtual void WeaponEffect(const glm::vec3& a, const glm::vec3& b, const SlashPlane& plane);
  // The small hit shown for a stroke that touched but did not cut.
  virtual void SliceEffect();
  virtual void SliceSelf(const glm::vec3& point, const glm::vec3& normal);
  virtual void OnRewarded();
  virtual glm::vec3 GetRewardPosition() const;
  virtual std::shared_ptr<engine::SlicedHull> SliceObject(const glm::vec3& point, const glm::vec3& normal);
  virtual void AddHullComponents(engine::GameObject* piece, const glm::vec3& direction);
  virtual void AddHullExplosiveForce(engine::GameObject* piece);

  // Tests the stroke segment (a, b) of length d against this object.
  void TestSegment(const glm::vec3& a, const glm::vec3& b, float d);

  // The weapon whose blade shows; one at a time in the whole scene.
  static engine::Ref<WeaponController> showing;

  engine::Ref<LinePainter> linePainter;
  engine::MaterialRef material;
  std::optional<glm::vec3> start;
  float minValidSlashDis = kMaxSlashDis;
  float zSlashDis = 2.0f;
  float modelSlashInterval = 0.1f;
  float inValidTime = 0.0f;
  uint32_t obstacleLayerMask = (1u << kObstacleLayer) | (1u << kFragmentLayer);
  std::function<void(int32_t)> SlashCallback;
  bool autoSlice = false;
  bool sliced = false;

 protected:
  void OnAutoCutChanged();
  void TrackFinger();
  void TryAutoCut();
  // Placement, layer, collider, body and lifetime every piece shares.
  void PreparePiece(engine::GameObject* piece, float lifeSeconds);
  void ReportAndReward();

 private:
  bool registered_ = false;
};
