/*
 * Hands out, unlocks and looks up the lot's slots, and keeps the list of parked vehicles. Vehicles
 * ask CheckForFreeSlot for a place and mark it occupied themselves.
 */
#include "game/board/ParkingManager.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "game/board/ParkingSlots.h"
#include "game/board/TurnRules.h"
#include "game/board/Vehicle.h"

namespace clearlot {

void ParkingManager::Describe(FieldVisitor& f) {
    f("slots", slots);
    f("lockedSlots", lockedSlots);
    f("exitPoint", exitPoint);
}

ParkingSlots* ParkingManager::CheckForFreeSlot() const {
    std::vector<std::uint8_t> occupied(slots.size());
    // A slot whose object is gone counts as occupied, so its null handle is not handed out: taken,
    // gone, free gives index 2.
    for (std::size_t i = 0; i < slots.size(); ++i) occupied[i] = !slots[i] || slots[i]->isOccupied;
    const int free = turn_rules::FirstFreeSlot(occupied.data(), static_cast<int>(occupied.size()));
    return free < 0 ? nullptr : slots[static_cast<std::size_t>(free)].get();
}

void ParkingManager::UnlockSlot() {
    for (auto it = lockedSlots.begin(); it != lockedSlots.end(); ++it) {
        ParkingSlots* s = it->get();
        // Entries that are gone or already usable are passed over and stay in the list, so one
        // call opens at most one slot.
        if (!s || SlotsContain(s)) continue;
        s->UnlockSlot_Callback();
        // Erasing invalidates the iterator, so the loop must end here.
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
    // Erasing in place keeps the others in order of arrival; an unlisted vehicle changes nothing.
    if (it != parkedVehicles.end()) parkedVehicles.erase(it);
}

}  // namespace clearlot
