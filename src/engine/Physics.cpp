// Colliders (their fields, their world box) and the Physics object's
// bookkeeping of them. The work is done in two halves of their own: the
// overlap step in PhysicsStep.cpp, rays and the closest point in
// PhysicsQueries.cpp, over the state both keep in PhysicsImpl.h.
#include "engine/Physics.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/PhysicsImpl.h"
#include "engine/SceneObject.h"

namespace clearlot {

// --- Collider -------------------------------------------------------------------

// Read and written as the plain value; a read that lands assigns, and so counts.
template <class T>
struct FieldCodec<ShapeField<T>> {
    static Json Write(const ShapeField<T>& v, RefCodec& rc) { return FieldCodec<T>::Write(v.get(), rc); }
    static bool Read(const Json& j, ShapeField<T>& v, RefCodec& rc, std::string& err) {
        T value = v.get();
        if (!FieldCodec<T>::Read(j, value, rc, err)) return false;
        v = value;
        return true;
    }
};

template <class T>
struct ImageCodec<ShapeField<T>> {
    static void Pack(const ShapeField<T>& v, ImageWriter& w) { ImageCodec<T>::Pack(v.get(), w); }
    static bool Unpack(ImageReader& r, ShapeField<T>& v) {
        T value = v.get();
        if (!ImageCodec<T>::Unpack(r, value)) return false;
        v = value;
        return true;
    }
};

void Collider::Describe(FieldVisitor& f) {
    f("isTrigger", isTrigger);
    f("center", center);
    f("size", size);
}

void Collider::OnCreate() { engine().physics().Register(this); }

void Collider::OnDestroyed() { engine().physics().Unregister(this); }

bool Collider::IsLive() const { return IsAlive() && created() && enabled() && object().activeInHierarchy(); }

namespace {

Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Inlined where every step takes the boxes: returned through memory from a
// call, the box is stored a float at a time and read back whole, which
// stalls.
[[gnu::always_inline]] inline OrientedBox TakeWorldBox(const Collider& c) {
    const SceneObject& o = c.object();
    OrientedBox b;
    // The object's own position is the same point without a rotation.
    b.center = c.center == Vec3{} ? o.position() : o.TransformPoint(c.center);
    b.rotation = o.rotation();
    b.halfExtents = Abs(Scale(o.lossyScale(), c.size)) * 0.5f;
    return b;
}

}  // namespace

OrientedBox Collider::WorldBox() const { return TakeWorldBox(*this); }

SceneObject* RaycastHit::object() const { return collider ? &collider->object() : nullptr; }

// --- Physics ----------------------------------------------------------------------

Physics::Physics(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>()) {}

Physics::~Physics() = default;

void Physics::Register(Collider* collider) {
    if (!collider) return;
    std::uint64_t id = collider->TrackingId();
    auto it = impl_->Find(id);
    if (it != impl_->entries.end() && it->id == id) return;
    Impl::Entry e;
    e.handle = Handle<Collider>(collider);
    e.id = id;
    impl_->entries.insert(it, std::move(e));
    impl_->sweepStale = true;
}

void Physics::Unregister(Collider* collider) {
    if (!collider) return;
    std::uint64_t id = collider->TrackingId();
    auto it = impl_->Find(id);
    if (it == impl_->entries.end() || it->id != id) return;
    impl_->Forget(*it);
    impl_->entries.erase(it);
    impl_->sweepStale = true;
}

std::size_t Physics::colliderCount() const { return impl_->entries.size(); }

}  // namespace clearlot
