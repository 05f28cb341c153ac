#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Handle.h"
#include "core/Quat.h"
#include "core/Vec3.h"
#include "engine/Component.h"

namespace clearlot {

class Engine;

// A node of the scene: placement relative to its parent, children in sibling
// order, an active flag, a name, a tag and components. Objects are owned by
// their parent; create them through Engine::CreateObject and remove them with
// Engine::Destroy, which takes effect at the end of the frame.
class SceneObject : public Tracked {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    std::string name;
    std::string tag;

    Engine& engine() const { return *engine_; }

    // --- hierarchy -------------------------------------------------------
    SceneObject* parent() const { return (parent_ && !parent_->isRoot_) ? parent_ : nullptr; }
    const std::vector<SceneObject*>& children() const { return childView_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    SceneObject* child(int i) const { return childView_.at(i); }
    int siblingIndex() const;
    // Keeps the world placement unless told otherwise. A null parent puts the
    // object at the top of its scene.
    void SetParent(SceneObject* newParent, bool keepWorldPlacement = true);
    // A descendant by slash-separated names ("Lot/Vehicles/Car_3").
    SceneObject* Find(std::string_view path) const;
    SceneObject* FindChild(std::string_view childName) const;
    // Slash-separated names from the top of the scene down to this object.
    std::string Path() const;
    bool IsDescendantOf(const SceneObject* ancestor) const;

    // --- placement -------------------------------------------------------
    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        MarkPlacementChanged();
    }
    void SetLocalRotation(const Quat& q) {
        StoreLocalRotation(q);
        MarkPlacementChanged();
    }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        MarkPlacementChanged();
    }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

    // Inline: the physics step reads all three for every collider that moved.
    Vec3 position() const {
        EnsureWorld();
        return {world_[9], world_[10], world_[11]};
    }
    Quat rotation() const {
        EnsureWorld();
        return worldRotation_;
    }
    Vec3 lossyScale() const {
        EnsureWorld();
        return worldScale_;
    }
    void SetPosition(Vec3 world);
    void SetRotation(const Quat& world);
    // SetPosition and then SetRotation, to the same placement bit for bit,
    // in one call that marks the object once.
    void SetPositionAndRotation(Vec3 position, const Quat& rotation);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 localDir) const { return rotation() * localDir; }
    Vec3 InverseTransformDirection(Vec3 worldDir) const { return rotation().inverse() * worldDir; }
    // Bumped whenever this object's world placement may have changed (its own or an ancestor's).
    std::uint64_t placementVersion() const {
        EnsureWorld();
        return placementVersion_;
    }
    // Parent space to world space (the world itself at the top of the scene).
    Vec3 ParentToWorld(Vec3 parentLocal) const { return parent_ ? parent_->TransformPoint(parentLocal) : parentLocal; }

    // --- activity --------------------------------------------------------
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const {
        // Every change of activity or parentage bumps the engine's structure version.
        return activeCacheVersion_ == *structureVersion_ ? activeCache_ : RecomputeActive();
    }
    // Showing an object that was never active creates it (its components' OnCreate runs then).
    void SetActive(bool active);
    // Lives on across scene loads. Only top-level objects can survive; a child is moved to the top.
    void MarkSurvivesSceneLoad();
    bool survivesSceneLoad() const { return survives_; }
    bool destroyPending() const { return destroyPending_; }

    // --- components ------------------------------------------------------
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        AttachComponent(std::move(c));
        return ref;
    }
    // Adds a component made elsewhere (a factory); it is created at once when the object is active.
    Component& AttachComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        return out;
    }
    // This object and its descendants in hierarchy order (depth-first, children
    // in sibling order); hidden ones only when asked.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeHidden = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeHidden);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeHidden = false) const {
        auto all = GetComponentsInChildren<T>(includeHidden);
        return all.empty() ? nullptr : all.front();
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls fn(object) for this object and every descendant in hierarchy order.
    template <class F>
    void ForEachInHierarchy(F&& fn) {
        fn(*this);
        for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->ForEachInHierarchy(fn);
    }

private:
    friend class Engine;
    friend class SceneImage;  // bakes and restores the exact local placement

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeHidden) const {
        if (!includeHidden && !activeSelf_) return;
        for (auto& c : components_)
            if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->CollectInChildren(out, includeHidden);
    }

    // World placement is cached: a change marks the object and its subtree,
    // and a read recomputes only what is marked. Anything marked has all its
    // descendants marked too, so marking can stop at a marked object.
    // Inline: a vehicle's position and rotation are set one after the other,
    // and the second finds the object already marked; most moved objects
    // have no children to mark.
    void MarkPlacementChanged() {
        if (worldDirty_) return;
        worldDirty_ = true;
        ++*placementChanges_;
        if (!children_.empty()) MarkChildrenPlacementChanged();
    }
    void MarkChildrenPlacementChanged();
    // localRotation_ = q.normalized(). Rotations are taken by reference: a
    // rotation passed by value arrives in two registers, which g++ spills and
    // reads back whole, a stall on every rotation set.
    void StoreLocalRotation(const Quat& q) {
        const float sq = q.squaredLength();
        localRotation_ = Quat::NearlyUnit(sq) ? q : q.NormalizedSlow(sq);
    }
    void EnsureWorld() const {
        if (worldDirty_) RecomputeWorld();
    }
    // The 3x3 part of world_ as well, which only points moved through this
    // object (its children's among them) need: the physics step reads a
    // moving object's position, rotation and scale and nothing more.
    void EnsureWorldAxes() const {
        EnsureWorld();
        if (axesDirty_) RecomputeWorldAxes();
    }
    void RecomputeWorld() const;
    void RecomputeWorldAxes() const;
    bool RecomputeActive() const;

    void AdoptChild(std::unique_ptr<SceneObject> child, int index = -1);
    std::unique_ptr<SceneObject> ReleaseChild(SceneObject* child);
    void RebuildChildView();

    // Members are grouped by use: what every placement or activity read checks
    // comes first and shares a cache line with the links to parent and children.
    Engine* engine_;
    const std::uint64_t* structureVersion_;  // the engine's
    std::uint64_t* placementChanges_;        // the engine's count of placement changes
    mutable std::uint64_t placementVersion_ = 0;
    mutable std::uint64_t activeCacheVersion_ = 0;  // the engine's structure version it was taken at
    mutable bool worldDirty_ = true;
    mutable bool axesDirty_ = true;  // world_[0..8] not yet worked out for the current placement
    mutable bool activeCache_ = false;
    mutable bool inverseValid_ = false;
    mutable bool inverseSingular_ = false;
    bool activeSelf_ = true;
    bool created_ = false;  // its components' OnCreate has run
    bool survives_ = false;
    bool destroyPending_ = false;
    bool isRoot_ = false;    // one of the engine's invisible scene roots
    bool deferred_ = false;  // being built by a loader or a copy: no hooks yet
    SceneObject* parent_ = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<SceneObject*> childView_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};

    // Cached world placement: a 3x4 affine matrix (columns are the world images
    // of the local axes, then the origin; the first three only once
    // EnsureWorldAxes has run), the world rotation and the lossy scale.
    mutable float world_[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    mutable Quat worldRotation_{};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable float inverse_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows of the inverse 3x3 part
};

}  // namespace clearlot
