#include "engine/SceneObject.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace clearlot {

SceneObject::SceneObject(Engine& engine, std::string name_)
    : name(std::move(name_)),
      engine_(&engine),
      structureVersion_(&engine.structureVersion_),
      placementChanges_(&engine.placementChanges_) {}

SceneObject::~SceneObject() {
    // Children first, then components, so that nothing outlives what it points to.
    children_.clear();
    components_.clear();
}

int SceneObject::siblingIndex() const {
    if (!parent_) return 0;
    auto& sibs = parent_->children_;
    for (std::size_t i = 0; i < sibs.size(); ++i)
        if (sibs[i].get() == this) return static_cast<int>(i);
    return 0;
}

void SceneObject::RebuildChildView() {
    childView_.clear();
    childView_.reserve(children_.size());
    for (auto& c : children_) childView_.push_back(c.get());
}

void SceneObject::AdoptChild(std::unique_ptr<SceneObject> child, int index) {
    SceneObject* adopted = child.get();
    child->parent_ = this;
    child->worldDirty_ = false;  // force the walk: the new parent may differ in every way
    child->MarkPlacementChanged();
    if (index < 0 || index > static_cast<int>(children_.size())) {
        // Loaders and copies append child after child: the view grows with them.
        children_.push_back(std::move(child));
        childView_.push_back(adopted);
    } else {
        children_.insert(children_.begin() + index, std::move(child));
        RebuildChildView();
    }
    engine_->MarkSubtreeChanged(*adopted);
}

std::unique_ptr<SceneObject> SceneObject::ReleaseChild(SceneObject* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            auto out = std::move(*it);
            children_.erase(it);
            RebuildChildView();
            engine_->MarkSubtreeChanged(*out);
            out->parent_ = nullptr;
            out->worldDirty_ = false;
            out->MarkPlacementChanged();
            return out;
        }
    }
    return nullptr;
}

void SceneObject::SetParent(SceneObject* newParent, bool keepWorld) {
    SceneObject* target = newParent ? newParent : engine_->TopLevelFor(*this);
    if (target == parent_ || target == this || (target && target->IsDescendantOf(this))) return;
    bool wasActive = activeInHierarchy();
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    auto self = parent_->ReleaseChild(this);
    target->AdoptChild(std::move(self));
    if (keepWorld) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = target->isRoot_ ? Vec3::one() : target->lossyScale();
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale_ = {safeDiv(ws.x, ps.x), safeDiv(ws.y, ps.y), safeDiv(ws.z, ps.z)};
        MarkPlacementChanged();
    }
    engine_->ActivityChanged(*this, wasActive);
}

SceneObject* SceneObject::FindChild(std::string_view childName) const {
    for (auto& c : children_)
        if (c->name == childName) return c.get();
    return nullptr;
}

SceneObject* SceneObject::Find(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        cur = part.empty() ? cur : cur->FindChild(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<SceneObject*>(cur);
}

std::string SceneObject::Path() const {
    if (!parent_ || parent_->isRoot_) return name;
    return parent_->Path() + "/" + name;
}

bool SceneObject::IsDescendantOf(const SceneObject* ancestor) const {
    for (const SceneObject* p = parent_; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

// --- placement -------------------------------------------------------------

void SceneObject::MarkChildrenPlacementChanged() {
    for (auto& c : children_) c->MarkPlacementChanged();
}

void SceneObject::RecomputeWorld() const {
    const float* pm = nullptr;
    if (parent_ && !parent_->isRoot_) {
        parent_->EnsureWorldAxes();
        pm = parent_->world_;
    }
    // The origin column now; the axis columns when first asked for, from the
    // same products in the same order, so they come out as they always did.
    const Vec3 p = localPosition_;
    if (!pm) {
        world_[9] = p.x, world_[10] = p.y, world_[11] = p.z;
    } else {
        for (int row = 0; row < 3; ++row)
            world_[9 + row] = pm[row] * p.x + pm[3 + row] * p.y + pm[6 + row] * p.z + pm[9 + row];
    }
    // Both factors are unit quaternions and the product is rebuilt from them every time, so no drift builds up.
    worldRotation_ = pm ? parent_->worldRotation_ * localRotation_ : localRotation_;
    worldScale_ = Scale(pm ? parent_->worldScale_ : Vec3{1, 1, 1}, localScale_);
    worldDirty_ = false;
    axesDirty_ = true;
    inverseValid_ = false;
    ++placementVersion_;
}

void SceneObject::RecomputeWorldAxes() const {
    // Local matrix: translation * rotation * scale.
    const Vec3 ax = localRotation_ * Vec3{localScale_.x, 0, 0};
    const Vec3 ay = localRotation_ * Vec3{0, localScale_.y, 0};
    const Vec3 az = localRotation_ * Vec3{0, 0, localScale_.z};
    // Written straight into the matrix, a float at a time: gathered in a local
    // array first, the columns are stored piecewise and copied on whole, which stalls.
    if (!parent_ || parent_->isRoot_) {
        world_[0] = ax.x, world_[1] = ax.y, world_[2] = ax.z;
        world_[3] = ay.x, world_[4] = ay.y, world_[5] = ay.z;
        world_[6] = az.x, world_[7] = az.y, world_[8] = az.z;
    } else {
        // The parent's axes were worked out when this object's origin was.
        const float* pm = parent_->world_;
        const Vec3 cols[3] = {ax, ay, az};
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                world_[col * 3 + row] = pm[row] * cols[col].x + pm[3 + row] * cols[col].y + pm[6 + row] * cols[col].z;
    }
    axesDirty_ = false;
}

void SceneObject::SetPosition(Vec3 world) {
    localPosition_ = (!parent_ || parent_->isRoot_) ? world : parent_->InverseTransformPoint(world);
    MarkPlacementChanged();
}

void SceneObject::SetRotation(const Quat& world) {
    // Two calls rather than one on a chosen temporary: at the top of the
    // scene the rotation goes straight from the caller's memory.
    if (!parent_ || parent_->isRoot_) StoreLocalRotation(world);
    else StoreLocalRotation(parent_->rotation().inverse() * world);
    MarkPlacementChanged();
}

void SceneObject::SetPositionAndRotation(Vec3 position, const Quat& rotation) {
    // Neither setting changes the parent, so the order does not matter.
    if (!parent_ || parent_->isRoot_) {
        localPosition_ = position;
        StoreLocalRotation(rotation);
    } else {
        localPosition_ = parent_->InverseTransformPoint(position);
        StoreLocalRotation(parent_->rotation().inverse() * rotation);
    }
    MarkPlacementChanged();
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
    EnsureWorldAxes();
    const float* m = world_;
    return {m[0] * local.x + m[3] * local.y + m[6] * local.z + m[9],
            m[1] * local.x + m[4] * local.y + m[7] * local.z + m[10],
            m[2] * local.x + m[5] * local.y + m[8] * local.z + m[11]};
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
    EnsureWorldAxes();
    if (!inverseValid_) {
        // Inverse of the 3x3 part by cofactors, kept until the placement changes:
        // children moved by animations ask their parent for it every frame.
        const float* m = world_;
        float a = m[0], b = m[3], c = m[6];
        float e = m[1], f = m[4], g = m[7];
        float h = m[2], i = m[5], j = m[8];
        float det = a * (f * j - g * i) - b * (e * j - g * h) + c * (e * i - f * h);
        inverseSingular_ = std::fabs(det) < 1e-20f;
        if (!inverseSingular_) {
            float inv = 1.0f / det;
            float r[9] = {(f * j - g * i) * inv, (c * i - b * j) * inv, (b * g - c * f) * inv,
                          (g * h - e * j) * inv, (a * j - c * h) * inv, (c * e - a * g) * inv,
                          (e * i - f * h) * inv, (b * h - a * i) * inv, (a * f - b * e) * inv};
            for (int k = 0; k < 9; ++k) inverse_[k] = r[k];
        }
        inverseValid_ = true;
    }
    if (inverseSingular_) {
        // A collapsed axis (scale 0): walk the chain of local placements, which maps that axis to 0.
        Vec3 p = (!parent_ || parent_->isRoot_) ? world : parent_->InverseTransformPoint(world);
        Vec3 q = localRotation_.inverse() * (p - localPosition_);
        auto safeDiv = [](float x, float y) { return y != 0 ? x / y : 0.0f; };
        return {safeDiv(q.x, localScale_.x), safeDiv(q.y, localScale_.y), safeDiv(q.z, localScale_.z)};
    }
    const float* m = world_;
    const float* r = inverse_;
    Vec3 d{world.x - m[9], world.y - m[10], world.z - m[11]};
    return {r[0] * d.x + r[1] * d.y + r[2] * d.z, r[3] * d.x + r[4] * d.y + r[5] * d.z,
            r[6] * d.x + r[7] * d.y + r[8] * d.z};
}

// --- activity --------------------------------------------------------------

bool SceneObject::RecomputeActive() const {
    bool active = false;  // detached: not in the world
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!o->activeSelf_) break;
        if (o->isRoot_) {
            active = true;
            break;
        }
    }
    activeCache_ = active;
    activeCacheVersion_ = engine_->structureVersion_;
    return active;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    bool was = activeInHierarchy();
    activeSelf_ = active;
    engine_->ActivityChanged(*this, was);
}

void SceneObject::MarkSurvivesSceneLoad() {
    survives_ = true;
    engine_->MoveToSurvivors(*this);
}

Component& SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    component->object_ = this;
    Component& ref = *component;
    components_.push_back(std::move(component));
    engine_->ComponentAttached(ref);
    return ref;
}

}  // namespace clearlot
