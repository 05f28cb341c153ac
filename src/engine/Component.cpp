/*
 * Links a component to its object and the engine: SetEnabled runs the enable hooks, and routines
 * and delayed calls are passed on to the engine under the owning object.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace clearlot {

Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (object_) engine().ComponentSwitched(*this);
    // Before creation or under a hidden object only the flag changes and no hook runs here.
    if (!created_ || !object_->activeInHierarchy()) return;
    if (on && !enableHookActive_) {
        // Set before the hook runs, so an OnEnable that switches its own component off still gets
        // its OnDisable.
        enableHookActive_ = true;
        OnEnable();
    } else if (!on && enableHookActive_) {
        enableHookActive_ = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) { return engine().StartRoutine(*object_, std::move(routine)); }

void Component::StopRoutine(const RoutineHandle& handle) { engine().StopRoutine(handle); }

// Works per object, so routines started by other components of the same object stop too.
void Component::StopAllRoutines() { engine().StopRoutinesOf(*object_); }

void Component::CallAfter(double realSeconds, std::function<void()> call) {
    engine().CallAfter(object_, realSeconds, std::move(call));
}

}  // namespace clearlot
