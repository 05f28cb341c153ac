#pragma once
// One passenger: its colour, its walk to a queue point at level start, and
// the boarding walk into a seat of a parked vehicle of its colour.
#include <string>

#include "core/ColorEnum.h"
#include "core/Handle.h"
#include "core/Vec3.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Renderer.h"
#include "engine/Routine.h"

namespace clearlot {

class Vehicle;

class Player final : public Component {
    CLEARLOT_COMPONENT(Player)
public:
    static inline const std::string Walk = "Walk";

    ColorEnum color = ColorEnum::none;
    Handle<Renderer> meshRenderer;
    Handle<Animator> anim;
    Handle<SceneObject> animGo;

    void Describe(FieldVisitor& f) override {
        f("meshRenderer", meshRenderer);
        f("animGo", animGo);
    }
    void OnCreate() override;

    void ChangeColor(ColorEnum colorEnum);
    Routine MoveToSlot1(Vec3 mid, SceneObject* pickpoint, Vec3 point, float delay);
    Routine MoveToSlot2(Vec3 point, float delay);
    // False, with the passenger left in the queue and a log line, when the
    // vehicle has no free seat after all.
    bool MoveToTruck(Vehicle* vehicle, bool plauSound);

    // Has started to board (out of the queue, in a seat or walking to it).
    bool HasBoarded() const { return boarded_; }
    void SetWalk(bool on);

private:
    static inline const std::string Sit = "Sit";
    Animator* Anim();
    bool boarded_ = false;
};

}  // namespace clearlot
