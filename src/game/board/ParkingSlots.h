#pragma once
// One parking slot beside the road (one object per slot, despite the name).
// Its first child is where vehicles enter and leave, its second where they rest.
#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace clearlot {

class ParkingSlots final : public Component {
    CLEARLOT_COMPONENT(ParkingSlots)
public:
    Handle<SceneObject> enterPoint;
    Handle<SceneObject> stopPoint;
    // Reserved by a driving vehicle or holding a parked one.
    bool isOccupied = false;

    void Describe(FieldVisitor& f) override {
        f("enterPoint", enterPoint);
        f("stopPoint", stopPoint);
        f("normal", normal);
        f("locked", locked);
    }
    void OnFirstFrame() override;
    void OnTapped() override;

    void UnlockSlot_Callback();
    void UnlockSlot_Callback_NoSlot();

    // Locked for taps while the locked look is shown.
    bool IsLockedLookShown() const { return locked && locked->activeInHierarchy(); }
    SceneObject* normalLook() const { return normal.get(); }
    SceneObject* lockedLook() const { return locked.get(); }

private:
    void CheckLockStatus();
    void ShowUnlockedLook();

    Handle<SceneObject> normal;
    Handle<SceneObject> locked;

    friend class ParkingManager;
};

}  // namespace clearlot
