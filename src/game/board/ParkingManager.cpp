#include "game/board/ParkingManager.h"

#include <algorithm>

#include "game/board/ParkingSlots.h"
#include "game/board/Vehicle.h"
#include "engine/Engine.h"
#include "engine/Log.h"

namespace clearlot {

void ParkingManager::Describe(FieldVisitor& f) {
    f("slots", slots);
    f("lockedSlots", lockedSlots);
    f("exitPoint", exitPoint);
}

ParkingSlots* ParkingManager::CheckForFreeSlot() const {
    for (const auto& s : slots)
        if (s && !s->isOccupied) return s.get();
    return nullptr;
}

void ParkingManager::UnlockSlot() {
    for (auto it = lockedSlots.begin(); it != lockedSlots.end(); ++it) {
        ParkingSlots* s = it->get();
        if (!s || SlotsContain(s)) continue;
        s->UnlockSlot_Callback();
        lockedSlots.erase(it);
        engine().log().Info("removed_");
        return;
    }
}

bool ParkingManager::SlotsContain(const ParkingSlots* slot) const {
    return std::any_of(slots.begin(), slots.end(), [&](const Handle<ParkingSlots>& h) { return h.get() == slot; });
}

bool ParkingManager::IsParked(const Vehicle* vehicle) const {
    return std::any_of(parkedVehicles.begin(), parkedVehicles.end(),
                       [&](const Handle<Vehicle>& h) { return h.get() == vehicle; });
}

void ParkingManager::RemoveParked(const Vehicle* vehicle) {
    auto it = std::find_if(parkedVehicles.begin(), parkedVehicles.end(),
                           [&](const Handle<Vehicle>& h) { return h.get() == vehicle; });
    if (it != parkedVehicles.end()) parkedVehicles.erase(it);
}

}  // namespace clearlot
