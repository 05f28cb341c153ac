#pragma once
// Physics queries: oriented boxes, rays with first hit and distance, trigger
// contacts when an overlap begins, the closest point on a box.
//
// A ray reports the nearest collider it enters, trigger volumes included (the
// default), never a collider that contains its origin. A contact is reported
// when two colliders start to overlap, at least one of them a trigger, both
// enabled and on active objects: both objects' components receive it, each
// with the other's collider, the collider made first being told first. A pair
// that stays overlapping is not reported again; one that separates and meets
// again is. Switched-off or hidden colliders are invisible to both.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/Quat.h"
#include "core/Vec3.h"
#include "engine/Component.h"

namespace clearlot {

class Engine;

struct OrientedBox {
    Vec3 center;
    Quat rotation;
    Vec3 halfExtents;
};

// Exact separating-axis test of two oriented boxes; touching counts as overlapping.
bool BoxesOverlap(const OrientedBox& a, const OrientedBox& b);
// The physics step's own form of BoxesOverlap, which works on several axes
// at once where the machine can; it gives the same answer for every pair.
bool BoxesOverlapInStep(const OrientedBox& a, const OrientedBox& b);
// The distance along a unit direction at which a ray from outside the box
// enters it; false when it misses or when the origin is inside.
bool RayEntersBox(const OrientedBox& box, Vec3 origin, Vec3 unitDirection, float& distance);

// A field that shapes a collider. It reads as its value; every assignment
// bumps one process-wide count, so that a ray can tell with one comparison
// that no collider anywhere changed its shape since the last physics step
// took the boxes (a count bumped by another engine only costs that ray the
// slower scan).
inline std::atomic<std::uint64_t> colliderShapeEdits{0};

template <class T>
class ShapeField {
public:
    constexpr ShapeField(T v = T{}) : v_(v) {}
    ShapeField(const ShapeField& o) : v_(o.v_) {}
    ShapeField& operator=(const ShapeField& o) { return *this = o.v_; }
    ShapeField& operator=(const T& v) {
        v_ = v;
        colliderShapeEdits.fetch_add(1, std::memory_order_relaxed);
        return *this;
    }
    operator const T&() const { return v_; }
    const T& get() const { return v_; }
    const T* operator->() const { return &v_; }
    friend bool operator==(const ShapeField& a, const T& b) { return a.v_ == b; }

private:
    T v_;
};

class Collider : public Component {
public:
    ShapeField<bool> isTrigger = false;
    ShapeField<Vec3> center{};             // local
    ShapeField<Vec3> size{Vec3{1, 1, 1}};  // local

    void Describe(FieldVisitor& f) override;
    void OnCreate() override;
    void OnDestroyed() override;

    OrientedBox WorldBox() const;
    // The point of this collider nearest to a world point (the point itself when inside).
    Vec3 ClosestPoint(Vec3 worldPoint) const;
    // Enabled and on an active object.
    bool IsLive() const;
};

class BoxCollider final : public Collider {
    CLEARLOT_COMPONENT(BoxCollider)
};

struct RaycastHit {
    Collider* collider = nullptr;
    float distance = 0;
    Vec3 point{};
    SceneObject* object() const;
};

class Physics {
public:
    explicit Physics(Engine& engine);
    ~Physics();

    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(), bool includeTriggers = true) const;
    // Reports the overlaps that began since the last call; run once per frame by the engine.
    void Step();

    void Register(Collider* collider);
    void Unregister(Collider* collider);
    std::size_t colliderCount() const;

private:
    struct Impl;
    Engine& engine_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace clearlot
