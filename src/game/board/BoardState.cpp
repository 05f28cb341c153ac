#include "game/board/BoardState.h"

#include <algorithm>

#include "game/board/Garage.h"
#include "game/board/ParkingManager.h"
#include "game/board/Vehicle.h"
#include "engine/Engine.h"
#include "game/passengers/PlayerManager.h"

namespace clearlot {

namespace {

template <class T>
void Drop(std::vector<Handle<T>>& roll, const T* item) {
    // Empty handles go too: a piece torn down without its hook must not linger.
    std::erase_if(roll, [&](const Handle<T>& h) { return !h || h.get() == item; });
}

}  // namespace

std::vector<Handle<Garage>>& BoardState::Garages() {
    static std::vector<Handle<Garage>> roll;
    return roll;
}

std::vector<Handle<Vehicle>>& BoardState::Vehicles() {
    static std::vector<Handle<Vehicle>> roll;
    return roll;
}

void BoardState::Add(Garage* g) {
    Drop(Garages(), g);
    Garages().emplace_back(g);
}
void BoardState::Remove(const Garage* g) { Drop(Garages(), g); }
void BoardState::Add(Vehicle* v) {
    Drop(Vehicles(), v);
    Vehicles().emplace_back(v);
}
void BoardState::Remove(const Vehicle* v) { Drop(Vehicles(), v); }

bool BoardState::AnyShownVehicle(const Engine& engine, const std::function<bool(const Vehicle&)>& test) {
    // A vehicle enters the roll when it is first shown, and a hidden one is
    // skipped, so these are the vehicles active in the world.
    for (const Handle<Vehicle>& h : Vehicles())
        if (const Vehicle* v = h.get(); v && &v->engine() == &engine && v->object().activeInHierarchy() && test(*v))
            return true;
    return false;
}

bool BoardState::AtRest(const Engine& engine) {
    if (Vehicle::isMovingStraight) return false;
    // A loss test still waiting out its three seconds would judge the lot
    // while a full vehicle is about to leave; a patient player lets it end.
    if (PlayerManager* pm = PlayerManager::instance.get(); pm && pm->BoardingOrLossTestPending()) return false;
    // A garage only turns busy once it has been created, so the created ones are all there is to ask.
    for (const Handle<Garage>& h : Garages())
        if (Garage* g = h.get(); g && &g->engine() == &engine && !g->canMoveNext) return false;
    ParkingManager* lot = ParkingManager::Instance();
    for (const Handle<Vehicle>& h : Vehicles()) {
        Vehicle* v = h.get();
        if (!v || !v->isMovingForward || &v->engine() != &engine || !v->object().activeInHierarchy()) continue;
        // Driving, bouncing, full or backing out: only a parked vehicle with seats left is at rest.
        if (!lot || !lot->IsParked(v) || v->isFull) return false;
    }
    return true;
}

}  // namespace clearlot
