/*
 * Walks a passenger to its queue point and later into a vehicle's seat, by chaining delayed
 * routines and tween callbacks. The queue walks wait, tween and then switch the walk animation
 * off; boarding takes the passenger out of PlayerManager's list, parents it to a seat and runs a
 * curved path there. Both share `boarded_`: once boarding sets it, queue callbacks still pending
 * return without effect.
 */
#include "game/passengers/Player.h"

#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "game/passengers/PlayerManager.h"
#include "game/feedback/SoundController.h"

namespace clearlot {

void Player::OnCreate() { anim = Handle<Animator>(animGo ? animGo->GetComponent<Animator>() : nullptr); }

Animator* Player::Anim() {
    // A passenger still waiting hidden has not run its creation hook yet.
    if (!anim && animGo) anim = Handle<Animator>(animGo->GetComponent<Animator>());
    return anim.get();
}

void Player::SetWalk(bool on) {
    if (Animator* a = Anim()) a->SetBool(Walk, on);
}

void Player::ChangeColor(ColorEnum colorEnum) {
    VehicleController* vc = VehicleController::instance.get();
    const std::string* material = nullptr;
    if (vc && vc->stickmanMaterialHolder)
        material = vc->stickmanMaterialHolder->FindMaterialByName(colorEnum, &engine());
    // With no controller, holder or match the material becomes an empty string, yet the colour is
    // still recorded.
    if (meshRenderer) meshRenderer->material = material ? *material : std::string();
    color = colorEnum;
}

// Two legs of 0.3 seconds each: with a delay of 0.5 the passenger reaches `mid` at about 0.8 and
// `point` at about 1.1, taking the pick point's rotation in between if that object still exists.
Routine Player::MoveToSlot1(Vec3 mid, SceneObject* pickpoint, Vec3 point, float delay) {
    // The handle lives in the routine and is tested before `boarded_`, since the passenger may be
    // gone when the wait ends.
    Handle<Player> self(this);
    Handle<SceneObject> pick(pickpoint);
    co_await WaitSeconds(delay);
    // A passenger sent to a seat before its turn to walk out stays on its way to the seat.
    if (!self || boarded_) co_return;
    tween::MoveTo(object(), mid, 0.3).OnComplete([self, pick, point] {
        if (!self || self->boarded_) return;
        if (pick) self->object().SetRotation(pick->rotation());
        tween::MoveTo(self->object(), point, 0.3).OnComplete([self] {
            if (self && !self->boarded_) self->SetWalk(false);
        });
    });
}

Routine Player::MoveToSlot2(Vec3 point, float delay) {
    Handle<Player> self(this);
    co_await WaitSeconds(delay);
    if (!self || boarded_) co_return;
    tween::MoveTo(object(), point, 0.3).OnComplete([self] {
        if (self && !self->boarded_) self->SetWalk(false);
    });
}

bool Player::MoveToTruck(Vehicle* vehicle, bool plauSound) {
    SceneObject& o = object();
    // The seat is asked for before the passenger leaves the queue, so that a
    // vehicle without a free seat leaves everything as it was.
    SceneObject* seat = vehicle ? vehicle->GetFreeSeat() : nullptr;
    if (!seat) {
        engine().log().Warning("passenger \"" + o.Path() + "\" stays in the queue: vehicle \"" +
                               (vehicle ? vehicle->object().Path() : std::string("(none)")) + "\" has no free seat");
        return false;
    }
    if (!o.activeSelf()) o.SetActive(true);
    PlayerManager* pm = PlayerManager::instance.get();
    if (pm) {
        auto& list = pm->playersInScene;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                // Erasing invalidates `it`, so the loop must stop here.
                list.erase(it);
                break;
            }
    }
    boarded_ = true;
    engine().events().Emit("passenger_boarded",
                           {{"vehicle", vehicle->object().Path()}, {"color", std::string(ColorName(color))}});
    o.SetParent(seat, true);
    SetWalk(true);
    Vec3 a = o.position();
    Vec3 b = a + Vec3{0, 0, -1};
    Vec3 c = vehicle->object().position();
    Vec3 d = seat->position();
    Handle<Player> self(this);
    // From where the passenger stands, one unit toward negative z, past the vehicle's own
    // position, to the seat.
    tween::Path(o, {a, b, c, d}, 0.8, PathType::CatmullRom, 10).OnComplete([self] {
        if (!self) return;
        if (Animator* an = self->Anim()) {
            an->SetBool(Walk, true);
            an->SetBool(Sit, true);
        }
        SceneObject& me = self->object();
        me.SetLocalRotation(Quat::identity());
        // Added to seat-relative coordinates, so the offset holds however the seat is turned.
        me.SetLocalPosition(me.localPosition() + Vec3{0, -0.34f, 0.2f});
        me.SetLocalScale({0.8f, 0.8f, 0.8f});
    });
    if (VehicleController* vc = VehicleController::instance.get()) vc->UpdatePlayerCount();
    // Started after the erase above, so the routine finds a queue already without this passenger.
    if (pm) StartRoutine(pm->RepositionPlayers(this));
    if (plauSound)
        if (SoundController* s = SoundController::Instance.get()) {
            s->PlayOneShot(s->sort, 1.0f);  // logged like every other sound
        }
    return true;
}

}  // namespace clearlot
