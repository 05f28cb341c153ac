/*
 * Takes one vehicle from a tap through driving out, parking, filling and departing, mostly as
 * tweens whose completion callbacks start the next stage. OnTapped chooses between a lunge at a
 * standing vehicle and a drive toward a reserved slot. OnTriggerEntered then either sends the
 * vehicle back through BounceBack or out over an edge, and the side and far edges lead on to
 * MoveToSlot. Handing out the last seat schedules VehicleGoing. isMovingForward belongs to this
 * vehicle, but isMovingStraight is shared between vehicles, so a stage that leaves it set keeps
 * the others from being tapped.
 */
#include "game/board/Vehicle.h"

#include <algorithm>

#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "game/board/BoardHooks.h"
#include "game/board/BoardState.h"
#include "game/board/EventManager.h"
#include "game/board/ExitVolumes.h"
#include "game/board/GameManager.h"
#include "game/board/Garage.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "game/board/VehicleController.h"
#include "game/feedback/EffectsManager.h"
#include "game/feedback/Feedback.h"
#include "game/feedback/FeelEffects.h"
#include "game/feedback/Helper.h"
#include "game/feedback/SoundController.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"

namespace clearlot {

namespace {

void Pulse(Engine& e) { feedback::Haptic(e, 40); }

void PlayClip(const std::string SoundController::*clip, float volume) {
    if (SoundController* s = SoundController::Instance.get()) s->PlayOneShot(s->*clip, volume);
}

// A vehicle still driving straight inside the lot, lunging or bouncing back
// holds the shared isMovingStraight. A vehicle coming to rest in a slot or
// shown by a garage must not release it for that one: the next tap would set
// a second vehicle moving through the first.
bool AnotherVehicleMovesInTheLot(const Engine& e, const Vehicle* self) {
    // A vehicle counts only while it can still hit others: crossing an edge clears its collision
    // flag, so one on its way to a slot no longer holds up the lot.
    return BoardState::AnyShownVehicle(e, [self](const Vehicle& v) {
        return &v != self && v.isMovingForward && v.CanCollideWitOtherVehicle() && !v.GetIsCollided();
    });
}

void SwitchAudio(SceneObject& o, bool on) {
    if (auto* a = o.GetComponent<AudioSource>()) a->SetEnabled(on);
}

}  // namespace

// --- colour -------------------------------------------------------------------------

void Vehicle::ChangeColor(ColorEnum colorEnum) {
    // Set before any lookup, so matching with passengers works even when no material is found and
    // the meshes keep their look.
    vehicleColor = colorEnum;
    VehicleController* vc = VehicleController::instance.get();
    if (!vc || !vc->VehiclesMaterialHolder) {
        engine().log().Info("Material Not Found With the color " + std::string(ColorName(colorEnum)));
        return;
    }
    const std::string* material = vc->VehiclesMaterialHolder->FindMaterialByName(colorEnum, &engine());
    if (!material) return;
    for (auto& r : vehMesh)
        if (r) r->material = *material;
}

// --- first frame and tap ----------------------------------------------------------

void Vehicle::OnCreate() { BoardState::Add(this); }

void Vehicle::OnDestroyed() { BoardState::Remove(this); }

void Vehicle::OnFirstFrame() {
    SceneObject& o = object();
    Vec3 p = o.position();
    // The height is fixed before SetInitialPosition records the place, so a later bounce returns
    // to the same height.
    o.SetPosition({p.x, 1.0f, p.z});
    SetInitialPosition();
    ogScale = o.localScale();
    if (!AnotherVehicleMovesInTheLot(engine(), this)) isMovingStraight = false;
    // The latch guards one bounce; a level left in the middle of one must not
    // silence the next level's first hit.
    counter = 0;
    // Keeps the heading and drops any tilt, so that the forward ray and the drive stay level.
    o.SetRotation(Quat::Euler(0, o.eulerAngles().y, 0));
}

// Called on the first frame and again by Garage after the slide to the door; BounceBack returns to
// whichever place was recorded last.
void Vehicle::SetInitialPosition() { originalPosition = object().position(); }

void Vehicle::EmitTap(const char* result) {
    engine().events().Emit("vehicle_tapped", {{"vehicle", object().Path()}, {"result", result}});
}

// The tests run from cheapest refusal to commitment: locks, then the Helper's choice, the
// helicopter, a blocked path, and last the search for a slot. Each outcome emits one result, and a
// slot is reserved only when the vehicle really drives.
void Vehicle::OnTapped() {
    GameManager* gm = GameManager::instance.get();
    bool panelShown = BoardHooks::powerUpPanelOpen();
    bool garageBusy = garage && !garage->canMoveNext;
    // Because isMovingStraight is shared, one vehicle driving in the lot makes taps on the others
    // be ignored too.
    if (isLifted || isMovingForward || isMovingStraight || (gm && gm->gameOver) || engine().input().IsPointerOverUI() ||
        panelShown || garageBusy) {
        EmitTap("ignored");
        return;
    }
    if (Helper* hand = Helper::instance.get()) {
        if (!hand->Wants(object())) {
            EmitTap("not_yet");
            hand->Refuse(object());
            return;
        }
        hand->MoveHand();
    }

    // Handled before the path and slot checks, so a lift works for a boxed-in vehicle and with a
    // full lot.
    if (BoardHooks::helicopterArmed()) {
        EmitTap("helicopter");
        // Blocks further taps on the vehicle, while the disabled collider takes it out of the way
        // of the others.
        isLifted = true;
        if (auto* c = object().GetComponent<BoxCollider>()) c->SetEnabled(false);
        if (VehicleController* vc = VehicleController::instance.get()) vc->RemoveVehicle(this);
        BoardHooks::helicopterPickUp(*this);
        return;
    }

    RaycastHit hit;
    if (CheckForVehicleInFront(hit)) {
        EmitTap("blocked");
        isMovingForward = true;
        isMovingStraight = true;
        Pulse(engine());
        SceneObject& o = object();
        // Aims one unit past the hit so that the colliders really touch: a hit at distance 3 gives
        // a lunge of 4.
        Vec3 target = o.position() + o.forward() * (hit.distance + 1.0f);
        // A lunge normally ends in a contact, which pauses it and bounces the
        // vehicle back. The blocker may have moved off in the meantime (a
        // garage vehicle sliding to its door, say); a lunge that runs its full
        // course then bounces back all the same, or the vehicle would keep
        // isMovingForward and never take a tap again.
        movingZdir = tween::MoveTo(o, target, 0.2).SetEase(Ease::InQuad).OnComplete([this] {
            engine().events().Emit("vehicle_lunge_missed", {{"vehicle", object().Path()}});
            BounceBack();
        });
        return;
    }

    ParkingManager* pm = ParkingManager::Instance();
    ParkingSlots* free = pm ? pm->CheckForFreeSlot() : nullptr;
    // Stored even when null, which drops the slot named by an earlier drive that ended in a
    // bounce.
    slot = Handle<ParkingSlots>(free);
    if (!free) {
        EmitTap("no_slot");
        feedback::Denied(engine(), object());
        return;
    }
    EmitTap("drive");
    // Reached only when the vehicle really leaves. If it was the last obstacle, the garage starts
    // sliding out its next vehicle at once.
    if (garage) garage->RemoveObstacle(this);
    MoveCarStraight();
}

bool Vehicle::IsStandingVehicle(const RaycastHit& hit) {
    SceneObject* o = hit.object();
    Vehicle* v = o ? o->GetComponent<Vehicle>() : nullptr;
    // Only a vehicle at rest in the lot blocks the way; one that is driving, or has already
    // crossed an edge, does not.
    return v && v->canCollideWitOtherVehicle && !v->isMovingForward;
}

bool Vehicle::CheckForVehicleInFront(RaycastHit& hit) const {
    const SceneObject& o = object();
    // The hit is left filled for the caller, which takes the lunge's length from it. A hit on
    // something other than a standing vehicle counts as a clear path.
    if (!engine().physics().Raycast(o.position(), o.forward(), hit)) return false;
    return IsStandingVehicle(hit);
}

bool Vehicle::CheckForObstacles() const {
    const SceneObject& o = object();
    RaycastHit a, b;
    if (!engine().physics().Raycast(o.position(), o.TransformDirection({-1, 0, 1}).normalized(), a)) return false;
    if (!engine().physics().Raycast(o.position(), o.TransformDirection({1, 0, 1}).normalized(), b)) return false;
    return IsStandingVehicle(a) || IsStandingVehicle(b);
}

void Vehicle::MoveCarStraight() {
    Pulse(engine());
    PlayClip(&SoundController::tapSound, 0.5f);
    // Reserved before the drive starts, so that a tap on another vehicle cannot be given the same
    // slot while this one is under way.
    if (slot) slot->isOccupied = true;
    reservationHeld_ = static_cast<bool>(slot);
    isMovingForward = true;
    isMovingStraight = true;
    SceneObject& o = object();
    // The step is taken along the vehicle's forward in its parent's space and then turned into a
    // world position, so a rotated or scaled parent is respected.
    Vec3 local = o.localPosition() + (o.localRotation() * Vec3::forward()) * distance;
    Vec3 target = o.ParentToWorld(local);
    // Speed based, so 12 is units per second and not a duration: a target 24 units away takes 2
    // seconds. The drive is meant to be cut short by a contact, through this handle.
    movingZdir = tween::MoveTo(o, target, 12).SetSpeedBased();
    SwitchAudio(o, true);
}

// --- contacts -----------------------------------------------------------------------

void Vehicle::ReleaseReservedSlot() {
    // A vehicle that bounced earlier still names its old slot, which another
    // vehicle may have reserved since; only this vehicle's own standing
    // reservation is given back.
    if (reservationHeld_ && slot) slot->isOccupied = false;
    // Cleared so that a second contact cannot free the slot after another vehicle has reserved it.
    reservationHeld_ = false;
}

// Sorts a contact by what was touched. The road side is dealt with first and returns; a hit
// between two vehicles still in the lot bounces; the side and far edges lead out. isCollided lets
// only the first of those two edges act, so a vehicle touching both at a corner does not start two
// routes.
void Vehicle::OnTriggerEntered(Collider& other) {
    SceneObject& otherObject = other.object();
    SceneObject& o = object();
    const ExitVolume exit = ExitVolumeOf(otherObject);
    if (exit == ExitVolume::RoadSide) {
        canCollideWitOtherVehicle = false;
        movingZdir.Pause();
        VehicleController* vc = VehicleController::instance.get();
        // isCollided is left false here, so that reaching a side edge afterwards still starts the
        // route to the slot.
        MoveToSideBorder(vc ? vc->leftCollider.get() : nullptr, -20);
        return;
    }
    Vehicle* otherVehicle = otherObject.GetComponent<Vehicle>();
    // Both vehicles must still be in the lot; one that has crossed an edge passes others without a
    // bounce.
    if (canCollideWitOtherVehicle && otherVehicle && otherVehicle->canCollideWitOtherVehicle) {
        ReleaseReservedSlot();
        movingZdir.Pause();
        if (!isCollided) {
            // Only a vehicle that is itself driving makes the sound and effect, and counter limits
            // them to once until BounceBack completes.
            if (isMovingStraight && counter == 0 && isMovingForward) {
                counter = 1;
                SwitchAudio(o, false);
                PlayClip(&SoundController::hitSound, 1.0f);
                if (EffectsManager* fx = EffectsManager::instance.get()) {
                    Vec3 at = other.ClosestPoint(o.position() + Vec3{0, 0.25f, 0});
                    fx->PlayEffect(fx->hitEffect.get(), at, Quat::identity());
                }
            }
            otherVehicle->ShakeVehicle();
            BounceBack();
        }
    }
    if (exit == ExitVolume::Side && !isCollided) {
        isCollided = true;
        canCollideWitOtherVehicle = false;
        // Releases the lot as soon as the edge is crossed, so the next vehicle can be tapped while
        // this one is still on its way to the slot.
        isMovingStraight = false;
        MoveToTargetFromBorder();
        if (VehicleController* vc = VehicleController::instance.get()) vc->RemoveVehicle(this);
        // The handle still names the straight drive, not the route just started, so this stops the
        // old movement from pulling against the new one.
        movingZdir.Pause();
    }
    if (exit == ExitVolume::Far && !isCollided) {
        isCollided = true;
        canCollideWitOtherVehicle = false;
        isMovingStraight = false;
        MoveToTargetFromUpBorder();
        if (VehicleController* vc = VehicleController::instance.get()) vc->RemoveVehicle(this);
        movingZdir.Pause();
    }
}

void Vehicle::BounceBack() {
    // The flags are cleared only on arrival, so taps stay ignored for the 0.3 seconds of the
    // return and cannot start a drive from halfway.
    tween::MoveTo(object(), originalPosition, 0.3).SetEase(Ease::OutBack).OnComplete([this] {
        isMovingForward = false;
        counter = 0;
        isMovingStraight = false;
    });
}

void Vehicle::ShakeVehicle() {
    SceneObject& o = object();
    // Only the rotation is shaken, so the standing vehicle's position and its recorded starting
    // place are unaffected.
    tween::ShakeRotation(o, 0.2, o.forward() * 2.0f, 10, 90, true).SetEase(Ease::InBounce);
    // The turn above is a couple of degrees; the drawn shake and flash are what a player sees.
    engine().services().stores.Get<FeelEffects>().Shaken(engine().clock().gameTime, o, true);
}

// --- leaving the lot -----------------------------------------------------------------

void Vehicle::MoveToSideBorder(SceneObject* collider, float toX) {
    canCollideWitOtherVehicle = false;
    isMovingStraight = false;
    SceneObject& o = object();
    if (collider) {
        // Only the difference in x is kept, so the vehicle turns squarely left or right however
        // far the collider lies along z.
        Vec3 dir{collider->position().x - o.position().x, 0, 0};
        tween::RotateTo(o, Quat::LookRotation(dir, Vec3::up()), 0.1);
    } else {
        engine().log().Error("vehicle \"" + o.Path() + "\": no leftCollider to turn towards");
    }
    tween::LocalMoveX(o, toX, 0.8);
    if (VehicleController* vc = VehicleController::instance.get()) vc->RemoveVehicle(this);
}

void Vehicle::MoveToTargetFromBorder() {
    SceneObject& o = object();
    VehicleController* vc = VehicleController::instance.get();
    SceneObject* road = vc ? vc->Road.get() : nullptr;
    if (!road) engine().log().Error("vehicle \"" + o.Path() + "\": no Road to drive to");
    Vec3 r = road ? road->position() : o.position();
    Vec3 p = o.position();
    // Drives along z until level with the road, keeping x and height: from (-9, 1, -4) with the
    // road at z 12 it goes to (-9, 1, 12). Without a road the path has no length, and the callback
    // still sends the vehicle to its slot.
    std::vector<Vec3> waypoints{p, {p.x, p.y, r.z}};
    tween::RotateTo(o, Vec3{0, 0, 0}, 0.1);
    tween::Path(o, waypoints, 0.3, PathType::Linear).SetEase(Ease::Linear).OnComplete([this, r] {
        tween::LookAt(object(), r, 0.1);
        MoveToSlot();
        DeactivateRoof();
    });
}

void Vehicle::MoveToTargetFromUpBorder() {
    // The far edge needs no first leg to the road, so the vehicle turns to its slot and goes there
    // directly.
    if (slot) tween::LookAt(object(), slot->object().position(), 0.1);
    MoveToSlot();
    DeactivateRoof();
}

void Vehicle::DeactivateRoof() {
    for (auto& part : removableParts)
        if (part) part->SetActive(false);
}

// --- parking ------------------------------------------------------------------------

void Vehicle::MoveToSlot() {
    SceneObject& o = object();
    // Relies on the slot chosen in OnTapped; either anchor, when missing, is replaced by the slot
    // object itself.
    ParkingSlots* s = slot.get();
    if (!s) {
        engine().log().Error("vehicle \"" + o.Path() + "\": left the lot without a reserved slot");
        return;
    }
    SceneObject* enter = s->enterPoint ? s->enterPoint.get() : &s->object();
    SceneObject* stop = s->stopPoint ? s->stopPoint.get() : &s->object();
    float y = o.position().y;
    // Only x and z come from the anchors, so the vehicle keeps its own height along the curve.
    Vec3 w1{enter->position().x, y, enter->position().z};
    Vec3 w2{stop->position().x, y, stop->position().z};
    ChangeScale(true);
    Handle<SceneObject> stopHandle(stop);
    tween::Path(o, {w1, w2}, 0.5, PathType::CatmullRom, 10)
        .OnWaypoint([this, stopHandle](int index) {
            // The turn to the slot's angle waits for this waypoint, so the vehicle does not swing
            // round while still approaching. The handle guards against the anchor being gone by
            // then.
            if (index == 1 && stopHandle) tween::RotateTo(object(), stopHandle->rotation(), 0.2);
        })
        .OnComplete([this] {
            SceneObject& self = object();
            if (!AnotherVehicleMovesInTheLot(engine(), this)) isMovingStraight = false;
            ParkingManager* pm = ParkingManager::Instance();
            // Must come before the event below is raised, so that its listeners find this vehicle
            // among the parked ones.
            if (pm) pm->parkedVehicles.push_back(Handle<Vehicle>(this));
            if (slot) self.SetParent(&slot->object());
            if (auto* c = self.GetComponent<BoxCollider>()) c->SetEnabled(false);
            engine().events().Emit("vehicle_parked",
                                   {{"vehicle", self.Path()}, {"slot", slot ? slot->object().Path() : ""}});
            // Looks for the manager when the delay ends instead of holding on to it, and asks with
            // true because only the hint is wanted here.
            CallAfter(0.2, [] {
                if (GameManager* gm = GameManager::instance.get()) gm->ChekIfSlotFull(true);
            });
            PlayerManager* players = PlayerManager::instance.get();
            // Not raised while isColormatched is set; without a PlayerManager it is raised
            // regardless.
            if (!players || !players->isColormatched) EventManager::OnNewVehArrived.Raise();
            SwitchAudio(self, false);
        });
}

// Searches from the last seat to the first, taking a seat with a child as used: of four seats with
// only the last filled, it returns the third. Calling it commits the seat, since the count rises
// now and may start the departure, so it must not be used just to ask whether there is room.
SceneObject* Vehicle::GetFreeSeat() {
    for (auto it = seats.rbegin(); it != seats.rend(); ++it) {
        SceneObject* seat = it->get();
        if (!seat || seat->childCount() > 0) continue;
        ++playersInSeat;
        IsVehicleFull();
        return seat;
    }
    return nullptr;
}

void Vehicle::IsVehicleFull() {
    // Equality lets only the seat that completes the count act: with four seats, the fourth
    // hand-out schedules a single departure one second later.
    if (playersInSeat != SeatCount()) return;
    isFull = true;
    CallAfter(1.0, [this] {
        // The departure is announced before the win is counted, so the last vehicle's own event
        // precedes the end of the level.
        VehicleGoing();
        if (GameManager* gm = GameManager::instance.get()) gm->CheckGameWin();
    });
}

void Vehicle::FillUpVehicle() {
    PlayerManager* pm = PlayerManager::instance.get();
    if (pm) {
        std::size_t i = 0;
        // The index moves only past passengers that do not fit. One who boards leaves the list and
        // the next slides into the place: for a red vehicle and red, blue, red, the first boards,
        // blue is skipped at 0, and the last red boards from 1.
        while (i < pm->playersInScene.size()) {
            if (playersInSeat >= SeatCount()) break;
            Player* p = pm->playersInScene[i].get();
            if (!p || p->color != vehicleColor) {
                ++i;
                continue;
            }
            // A seat that cannot be handed out would leave the passenger in
            // place and this loop on the same entry for ever.
            if (!p->MoveToTruck(this, false)) break;
        }
    }
    PlayClip(&SoundController::sort, 1.0f);
}

void Vehicle::VehicleGoing() {
    SceneObject& o = object();
    engine().events().Emit("vehicle_departed", {{"vehicle", o.Path()}});
    engine().services().stores.Get<FeelEffects>().VehicleFilled(engine().clock().gameTime, o.position(), vehicleColor);
    ParkingManager* pm = ParkingManager::Instance();
    SceneObject* exit = pm ? pm->exitPoint.get() : nullptr;
    if (exit) tween::RotateTo(o, exit->rotation(), 0.2);
    ParkingSlots* s = slot.get();
    SceneObject* enter = s ? (s->enterPoint ? s->enterPoint.get() : &s->object()) : nullptr;
    Vec3 p = o.position();
    // Backs out to the entry anchor at the vehicle's own height; with no slot the move has no
    // length and its callback still carries the departure on.
    Vec3 backOut = enter ? Vec3{enter->position().x, p.y, enter->position().z} : p;
    if (SoundController* snd = SoundController::Instance.get()) {
        snd->PlayFullSound();
        snd->PlayOneShot(snd->moving, 1.0f);
    }
    tween::MoveTo(o, backOut, 30).SetSpeedBased().OnComplete([this] {
        SceneObject& self = object();
        canCollideWitOtherVehicle = false;
        // Freed only once the vehicle has backed out, so no other is sent into a place still being
        // left. It also stays among the parked vehicles until then, so its colour still counts for
        // the loss test.
        if (slot) slot->isOccupied = false;
        reservationHeld_ = false;
        if (ParkingManager* m = ParkingManager::Instance()) m->RemoveParked(this);
        // Detached from the slot before the last leg, as parking had made it the slot's child.
        self.SetParent(nullptr);
        ParkingManager* m = ParkingManager::Instance();
        SceneObject* exitPoint = m ? m->exitPoint.get() : nullptr;
        Vec3 to = exitPoint ? exitPoint->position() : self.position();
        // The vehicle is hidden at the end, not destroyed; without an exit point it hides where it
        // stands.
        tween::MoveTo(self, to, 30).SetSpeedBased().OnComplete([this] { object().SetActive(false); });
    });
}

void Vehicle::ChangeScale(bool shift) {
    newScale = {1, 1, 1};
    // True gives unit scale for the slot, false restores the scale recorded on the first frame, so
    // that frame must have run before false is passed.
    object().SetLocalScale(shift ? newScale : ogScale);
}

}  // namespace clearlot
