#pragma once
// The level's owner of the power-up offer. Only what the board reads or calls
// lives here so far; the panel, payments and effects come with the power-ups work.
#include "core/Handle.h"
#include "engine/Fields.h"
#include "engine/Singleton.h"
#include "powerups/PowerUp.h"

namespace clearlot {

class PowerUps final : public Singleton<PowerUps> {
    CLEARLOT_COMPONENT(PowerUps)
public:
    PowerUp currentPowerUp = PowerUp::None;
    // Vehicle and slot taps are refused while it is shown.
    Handle<SceneObject> panel;

    void Describe(FieldVisitor& f) override { f("panel", panel); }

    void PlayerSort_CallBack();
};

}  // namespace clearlot
