#pragma once
// Spawns the collision effect. Copies go to the top of the scene and end themselves.
#include "core/Handle.h"
#include "core/Quat.h"
#include "core/Vec3.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace clearlot {

class EffectsManager final : public Component {
    CLEARLOT_COMPONENT(EffectsManager)
public:
    static inline Handle<EffectsManager> instance;

    Handle<SceneObject> hitEffect;

    void Describe(FieldVisitor& f) override { f("hitEffect", hitEffect); }
    void OnCreate() override { instance = Handle<EffectsManager>(this); }

    // The copy, or null when there is no effect to copy.
    SceneObject* PlayEffect(SceneObject* effect, Vec3 pos, Quat rot);
};

}  // namespace clearlot
