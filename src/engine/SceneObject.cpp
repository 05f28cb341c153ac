#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/Engine.h"

namespace clearlot {

SceneObject::SceneObject(Engine& engine, std::string name_) : name(std::move(name_)), engine_(&engine) {}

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
    child->parent_ = this;
    if (index < 0 || index > static_cast<int>(children_.size()))
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
    RebuildChildView();
}

std::unique_ptr<SceneObject> SceneObject::ReleaseChild(SceneObject* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            auto out = std::move(*it);
            children_.erase(it);
            RebuildChildView();
            out->parent_ = nullptr;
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

Vec3 SceneObject::position() const {
    if (!parent_ || parent_->isRoot_) return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

Quat SceneObject::rotation() const {
    if (!parent_ || parent_->isRoot_) return localRotation_;
    return (parent_->rotation() * localRotation_).normalized();
}

Vec3 SceneObject::lossyScale() const {
    if (!parent_ || parent_->isRoot_) return localScale_;
    return Scale(parent_->lossyScale(), localScale_);
}

void SceneObject::SetPosition(Vec3 world) {
    localPosition_ = (!parent_ || parent_->isRoot_) ? world : parent_->InverseTransformPoint(world);
}

void SceneObject::SetRotation(Quat world) {
    localRotation_ = ((!parent_ || parent_->isRoot_) ? world : parent_->rotation().inverse() * world).normalized();
}

Vec3 SceneObject::TransformPoint(Vec3 local) const {
    Vec3 p = localPosition_ + localRotation_ * Scale(localScale_, local);
    return (!parent_ || parent_->isRoot_) ? p : parent_->TransformPoint(p);
}

Vec3 SceneObject::InverseTransformPoint(Vec3 world) const {
    Vec3 p = (!parent_ || parent_->isRoot_) ? world : parent_->InverseTransformPoint(world);
    Vec3 q = localRotation_.inverse() * (p - localPosition_);
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(q.x, localScale_.x), safeDiv(q.y, localScale_.y), safeDiv(q.z, localScale_.z)};
}

// --- activity --------------------------------------------------------------

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
        if (!o->activeSelf_) return false;
        if (o->isRoot_) return true;
    }
    return false;  // detached: not in the world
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
