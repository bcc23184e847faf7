#include "engine/physics/detail/collider_geometry.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>

namespace engine::physics_detail {
namespace {

// How much of a shape Bullet's margin-free support leaves out: boxes, spheres and capsules
// keep their margin inside the true surface, hulls pad it outside.
btScalar MarginInside(const btCollisionShape* s) {
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
    case SPHERE_SHAPE_PROXYTYPE:
    case CAPSULE_SHAPE_PROXYTYPE: return s->getMargin();
    default: return 0;
  }
}

// Separating-axis test of two oriented boxes (centre, axes as matrix columns, half sizes):
// a cheap exact reject before the convex test.
bool BoxesOverlap(const btVector3& ca, const btMatrix3x3& ra, const btVector3& ha, const btVector3& cb,
                  const btMatrix3x3& rb, const btVector3& hb) {
  const btMatrix3x3 r = ra.transposeTimes(rb);  // b's axes in a's frame
  const btVector3 t = ra.transpose() * (cb - ca);
  btScalar absR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) absR[i][j] = btFabs(r[i][j]) + btScalar(1e-6);
  for (int i = 0; i < 3; ++i) {
    const btScalar rb2 = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
    if (btFabs(t[i]) > ha[i] + rb2) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar ra2 = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j];
    if (btFabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra2 + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const btScalar ra2 = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
      const btScalar rb2 = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
      if (btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra2 + rb2) return false;
    }
  }
  return true;
}

}  // namespace

QueryBox::QueryBox(const btBoxShape& s, const btTransform& p, const btVector3& h)
    : shape(s), pose(p), inverse(p.inverse()), half(h), marginInside(MarginInside(&s)) {}

btScalar QueryBox::Distance(const btVector3& world) const {
  const btVector3 p = inverse * world;
  const btVector3 d(std::max(btFabs(p.x()) - half.x(), btScalar(0)), std::max(btFabs(p.y()) - half.y(), btScalar(0)),
                    std::max(btFabs(p.z()) - half.z(), btScalar(0)));
  return d.length();
}

// The margin-free distance, corrected by the margins each shape keeps inside its surface, is
// at most zero; cheap tests on balls and boxes settle most cases before that.
bool Touches(const QueryBox& q, const ColliderGeometry& e, const btCollisionShape* shape, const btTransform& pose) {
  if (e.kind == ColliderShape::Kind::Sphere) return q.Distance(pose.getOrigin()) <= e.outerRadius;
  btVector3 lo, hi;
  shape->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 localCenter = (lo + hi) * btScalar(0.5);
  // The ball around the shape's bounds rejects most far candidates for the price of a point.
  if (q.Distance(pose * localCenter) > ((hi - lo) * btScalar(0.5)).length()) return false;
  if (e.kind == ColliderShape::Kind::Box) {
    // Two boxes: the separating-axis test is the exact answer.
    const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    return BoxesOverlap(q.pose.getOrigin(), q.pose.getBasis(), q.half, pose.getOrigin(), pose.getBasis(), half);
  }
  if (!BoxesOverlap(q.pose.getOrigin(), q.pose.getBasis(), q.half, pose * localCenter, pose.getBasis(),
                    (hi - lo) * btScalar(0.5)))
    return false;
  if (e.kind == ColliderShape::Kind::ConvexMesh) {
    const btScalar d = q.Distance(pose * ToBt(e.sphereCenter));
    if (d <= e.innerRadius) return true;
    if (d > e.outerRadius) return false;
  }
  if (!shape->isConvex()) return true;
  btGjkEpaSolver2::sResults r;
  const btVector3 guess = pose.getOrigin() - q.pose.getOrigin();
  if (btGjkEpaSolver2::Distance(&q.shape, q.pose, static_cast<const btConvexShape*>(shape), pose, guess, r))
    return r.distance <= q.marginInside + MarginInside(shape) + btScalar(1e-6);
  // Inside: the margin-free cores already overlap. A failed run means touching.
  return true;
}

}  // namespace engine::physics_detail
