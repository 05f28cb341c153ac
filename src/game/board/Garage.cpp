/*
 * Lets a garage's vehicles out one at a time as the space before its door clears. Creation queues
 * the child vehicles and points them and the listed obstacles back at this garage, so that a
 * vehicle driving off can call RemoveObstacle; once no obstacle is left the next one slides out.
 * canMoveNext is held false during that slide, and Vehicle::OnTapped reads it to ignore taps
 * meanwhile.
 */
#include "game/board/Garage.h"

#include <algorithm>

#include "game/board/BoardState.h"
#include "game/board/Vehicle.h"
#include "engine/Engine.h"
#include "engine/Tween.h"

namespace clearlot {

void Garage::Describe(FieldVisitor& f) {
    f("endPoint", endPoint);
    f("obstacle", obstacle);
    f("animator", animator);
    f("text", text);
}

void Garage::OnCreate() {
    BoardState::Add(this);
    vehicles.clear();
    for (Vehicle* v : object().GetComponentsInChildren<Vehicle>(true)) vehicles.emplace_back(v);
    for (auto& v : vehicles)
        if (v) v->garage = Handle<Garage>(this);
    for (auto& v : obstacle)
        if (v) v->garage = Handle<Garage>(this);
}

void Garage::OnDestroyed() { BoardState::Remove(this); }

void Garage::OnFirstFrame() {
    if (obstacle.empty() && !vehicles.empty()) EnableNextVehicle();
    ShowCount(static_cast<int>(vehicles.size()));
}

void Garage::ShowCount(int n) {
    if (text) text->text = std::to_string(n);
}

void Garage::EnableNextVehicle() {
    if (!canMoveNext) return;
    canMoveNext = false;
    if (animator) animator->SetTrigger(Open);
    ++doorOpenings_;
    lastDoorOpenedAt_ = engine().clock().gameTime;
    // The vehicle being released stays queued until its slide ends, hence the minus one: with
    // three queued the sign already shows 2.
    ShowCount(static_cast<int>(vehicles.size()) - 1);
    CallAfter(0.2, [this] {
        if (vehicles.empty()) {
            canMoveNext = true;
            return;
        }
        Vehicle* v = vehicles.front().get();
        if (!v) {
            vehicles.erase(vehicles.begin());
            canMoveNext = true;
            return;
        }
        SceneObject& vo = v->object();
        if (vo.childCount() > 0) tween::ShakeScale(*vo.child(0), 0.3, {0, 0, 0.2f}, 1, 1, true);
        vo.SetActive(true);
        Handle<Vehicle> released(v);
        Vec3 to = endPoint ? endPoint->position() : vo.position();
        tween::MoveTo(vo, to, 0.3).OnComplete([this, released] {
            if (!released) return;
            // The door position becomes the place a bounce returns to; otherwise a blocked vehicle
            // would spring back into the garage.
            released->SetInitialPosition();
            // The released vehicle now blocks the door itself, so the next one waits until it
            // drives off.
            obstacle.push_back(released);
            if (!vehicles.empty()) vehicles.erase(vehicles.begin());
            canMoveNext = true;
        });
    });
}

void Garage::RemoveObstacle(Vehicle* veh) {
    auto it = std::find_if(obstacle.begin(), obstacle.end(), [&](const Handle<Vehicle>& h) { return h.get() == veh; });
    if (it != obstacle.end()) obstacle.erase(it);
    if (obstacle.empty() && !vehicles.empty()) EnableNextVehicle();
}

}  // namespace clearlot
