#pragma once
// The lot beside the road: the usable slots in hand-out order, the slots that
// start locked, and the vehicles resting in a slot in order of arrival.
#include <vector>

#include "core/Handle.h"
#include "engine/Fields.h"
#include "engine/Singleton.h"

namespace clearlot {

class ParkingSlots;
class Vehicle;

class ParkingManager final : public Singleton<ParkingManager> {
    CLEARLOT_COMPONENT(ParkingManager)
public:
    std::vector<Handle<ParkingSlots>> slots;
    std::vector<Handle<ParkingSlots>> lockedSlots;
    std::vector<Handle<Vehicle>> parkedVehicles;
    Handle<ParkingSlots> parkingSlot_Rv;
    Handle<SceneObject> exitPoint;

    void Describe(FieldVisitor& f) override;

    // The first slot of `slots` that is neither reserved nor taken, or null.
    ParkingSlots* CheckForFreeSlot() const;
    void UnlockSlot();

    bool SlotsContain(const ParkingSlots* slot) const;
    bool IsParked(const Vehicle* vehicle) const;
    void RemoveParked(const Vehicle* vehicle);
};

}  // namespace clearlot
