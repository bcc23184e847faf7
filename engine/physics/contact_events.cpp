/*
 * Turns one contact into messages for the components on both sides. Deliver serves collider a
 * first, then b, choosing trigger or collision messages by the contact's flag. Handlers can
 * destroy objects along the way, so references are resolved again between steps.
 */
#include "engine/physics/detail/contact_events.h"

#include "engine/core/game_object.h"
#include "engine/physics/rigidbody.h"

namespace engine::physics_detail {
namespace {

// Every component of the collider's object, and of its body's object when that differs;
// taken as refs first, since a handler may destroy or add components.
std::vector<Ref<Component>> Receivers(Collider* c) {
  std::vector<Ref<Component>> out;
  std::vector<GameObject*> objects{c->gameObject()};
  // A collider on a child of its body's object reaches both objects; when they are the same, it is
  // listed once so no component hears twice.
  if (Rigidbody* rb = c->attachedRigidbody(); rb && rb->gameObject() != c->gameObject())
    objects.push_back(rb->gameObject());
  for (GameObject* go : objects) {
    if (!go->activeInHierarchy()) continue;
    for (const auto& comp : go->components()) out.emplace_back(comp.get());
  }
  return out;
}

void SendTrigger(Collider* self, Collider* other, ContactPhase phase) {
  for (const Ref<Component>& r : Receivers(self)) {
    Component* comp = r.Get();
    // Tested for each receiver, because an earlier handler in this loop may have destroyed this
    // component or the other collider.
    if (!comp || !other || other->IsDestroyed()) continue;
    if (phase == ContactPhase::Enter) comp->OnTriggerEnter(other);
    else if (phase == ContactPhase::Stay) comp->OnTriggerStay(other);
    else comp->OnTriggerExit(other);
  }
}

void SendCollision(Collider* self, const Collision& c, ContactPhase phase) {
  // Without this return, a stay would fall into the else branch below and be reported as an exit.
  if (phase == ContactPhase::Stay) return;
  for (const Ref<Component>& r : Receivers(self)) {
    Component* comp = r.Get();
    if (!comp) continue;
    if (phase == ContactPhase::Enter) comp->OnCollisionEnter(c);
    else comp->OnCollisionExit(c);
  }
}

Collision MakeCollision(Collider* other, const glm::vec3& relativeVelocity, std::vector<ContactPoint> points) {
  Collision c;
  c.collider = other;
  c.gameObject = other->gameObject();
  // Null when the other collider has no enabled body on its object or above.
  c.rigidbody = other->attachedRigidbody();
  c.relativeVelocity = relativeVelocity;
  c.contacts = std::move(points);
  return c;
}

}  // namespace

void Deliver(const Contact& c, ContactPhase phase) {
  Collider* a = c.a.Get();
  Collider* b = c.b.Get();
  if (!a || !b) return;
  if (c.trigger) {
    SendTrigger(a, b, phase);
    // Resolved afresh, since a's handlers may have destroyed either collider.
    if (c.b.Get() && c.a.Get()) SendTrigger(b, a, phase);
    return;
  }
  SendCollision(a, MakeCollision(b, c.relativeVelocity, c.points), phase);
  if (!c.a.Get() || !c.b.Get()) return;
  std::vector<ContactPoint> flipped = c.points;
  // Each side sees normals pointing towards itself: a normal of (0, 1, 0) with relative velocity
  // (0, -3, 0) for a reaches b as (0, -1, 0) and (0, 3, 0).
  for (auto& p : flipped) p.normal = -p.normal;
  SendCollision(b, MakeCollision(a, -c.relativeVelocity, std::move(flipped)), phase);
}


}  // namespace engine::physics_detail
