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

// On an effect's template: when its copy was born, in game time, so that a
// drawing of it at any moment (a window frame or a screenshot taken later)
// shows the effect as old as it is; after `lifetime` the copy ends itself.
class EffectClock final : public Component {
    CLEARLOT_COMPONENT(EffectClock)
public:
    float lifetime = 0.6f;  // seconds of game time

    void Describe(FieldVisitor& f) override { f("lifetime", lifetime); }
    void OnCreate() override;
    void OnFrame() override;

    double born() const { return born_; }
    // Seconds of game time since the copy was born.
    double Age() const;

private:
    double born_ = 0;
};

}  // namespace clearlot
