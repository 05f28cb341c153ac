// STUB: replaced by the physics implementation.
#include "engine/Physics.h"
#include "engine/Fields.h"
namespace clearlot {
struct Physics::Impl {};
Physics::Physics(Engine& e) : engine_(e) {}
Physics::~Physics() = default;
void Physics::Step() {}
void Collider::Describe(FieldVisitor&) {}
void Collider::OnCreate() {}
void Collider::OnDestroyed() {}
}  // namespace clearlot
