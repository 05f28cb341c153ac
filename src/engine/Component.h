#pragma once
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "core/Handle.h"
#include "engine/Routine.h"

namespace clearlot {

class SceneObject;
class Engine;
class Collider;
class FieldVisitor;

// Declares a component kind's name, used by scene files, copies and dumps,
// and tells the engine whether the kind has a frame hook of its own.
#define CLEARLOT_COMPONENT(TypeName_)                                                 \
public:                                                                               \
    static constexpr const char* kTypeName = #TypeName_;                              \
    const char* TypeName() const override { return kTypeName; }                       \
    bool HasFrameHook() const override {                                              \
        return !std::is_same_v<decltype(&TypeName_::OnFrame), void (Component::*)()>; \
    }                                                                                 \
                                                                                      \
private:

// A piece of behaviour on a scene object. The engine calls the hooks below in
// the order documented in Engine.h; every hook has an empty default.
class Component : public Tracked {
public:
    ~Component() override = default;

    virtual const char* TypeName() const = 0;
    // The designer-set fields, by name. One description serves scene loading,
    // template copies and state dumps.
    virtual void Describe(FieldVisitor&) {}

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    // False when the kind keeps the empty OnFrame (declared by CLEARLOT_COMPONENT);
    // such components never enter the frame pass, so starting, showing or
    // switching them leaves its list alone.
    virtual bool HasFrameHook() const = 0;
    virtual void OnTapped() {}
    virtual void OnTriggerEntered(Collider& /*other*/) {}
    virtual void OnDestroyed() {}

    SceneObject& object() const { return *object_; }
    Engine& engine() const;

    // A disabled component keeps its object but gets no hooks except OnDisable/OnEnable.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Routines and delayed calls started here belong to this component's object.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();
    void CallAfter(double realSeconds, std::function<void()> call);

    bool created() const { return created_; }
    bool started() const { return started_; }

private:
    friend class SceneObject;
    friend class Engine;
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool enableHookActive_ = false;  // OnEnable ran and OnDisable has not
    bool noFrameHook_ = false;       // !HasFrameHook(), kept from the start on for the frame pass
};

// `component` as a T, or null. A kind nothing can derive from is known by its
// exact type, a comparison where dynamic_cast walks the class tree: the scene
// graph's lookups make that test on every component they pass.
template <class T>
T* ComponentAs(Component* component) {
    if constexpr (std::is_final_v<T>)
        return component && typeid(*component) == typeid(T) ? static_cast<T*>(component) : nullptr;
    else return dynamic_cast<T*>(component);
}

}  // namespace clearlot
