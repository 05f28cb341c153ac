/*
 * Flies a chosen vehicle to the VIP slot as a chain of tweens. StartWork brings the helicopter
 * from its waiting point to a hover, and PickUP begins a flight that runs through FlyTo, Descend,
 * Lift, Carry, Lower, Release and FlyOff. Each leg is started by the completion of the one before,
 * and up to Release only while the vehicle still exists. waiting_ decides whether OnFrame or a
 * tween owns the position, and flying_ blocks the VIP button during a carry.
 */
#include "game/powerups/HelicopterController.h"

#include <cmath>

#include "game/board/Garage.h"
#include "game/board/GameManager.h"
#include "game/board/ParkingSlots.h"
#include "game/board/Vehicle.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "game/powerups/PowerUps.h"
#include "game/feedback/Feedback.h"
#include "game/progression/ShopManager.h"

namespace clearlot {

void HelicopterController::Describe(FieldVisitor& f) {
    f("_collider", _collider);
    f("pwPanel", pwPanel);
    f("_animator", _animator);
    f("vipSlot", vipSlot);
    f("hint", hint);
    f("vipSpace", vipSpace);
}

void HelicopterController::OnCreate() {
    Singleton::OnCreate();
    hoverID = "Howering";
}

// Runs on each showing: the hover placement is recorded once, but the helicopter is put at its
// waiting point with the collider off every time.
void HelicopterController::OnEnable() {
    SceneObject& o = object();
    // Only the designed placement is the hovering place; a later showing
    // (after a flight moved it away) must not make the parking spot the idle point.
    if (!placementTaken_) {
        rot = o.rotation();
        idlePoint = o.position();
        placementTaken_ = true;
    }
    o.SetPosition(WaitingPoint());
    SetColliderOn(false);
}

// Recomputed per frame so that a change of waitingOffset shows at once. It must stop before any
// tween moves the helicopter, or it would overwrite that movement.
void HelicopterController::OnFrame() {
    if (waiting_) object().SetPosition(WaitingPoint());
}

void HelicopterController::OnFirstFrame() {
    if (Button* b = vipSpace ? vipSpace->GetComponent<Button>() : nullptr)
        b->AddListener([this] {
            PowerUps* pu = PowerUps::Instance();
            // Already armed or carrying a vehicle: another tap must neither use
            // up a stored VIP nor start a second flight into the same slot.
            if ((pu && pu->currentPowerUp == PowerUp::Helicopter) || flying_) return;
            ShopManager* shop = ShopManager::Instance();
            int stored = shop ? shop->GetTotalPowerUps(ShopManager::PowerUpType::VipSlot) : 0;
            // Without a stored VIP, or without a shop, the tap leads to the panel; otherwise the
            // stored one is used directly.
            if (stored <= 0) {
                VipSpaceClicked();
            } else if (pu) {
                pu->Helicopte_Vip_CallBack();
                engine().log().Info("vip done");
            }
        });
    // The level's own start brings the helicopter in.
    StartWork();
}

void HelicopterController::SetHovering(bool on) {
    if (_animator) _animator->SetBool(hoverID, on);
}

void HelicopterController::SetColliderOn(bool on) {
    if (_collider) _collider->SetEnabled(on);
}

// Waits 2.5 s, then flies in for 1 s. The collider comes on only at arrival. Killing the earlier
// arrival lets the method be called again without two fly-ins competing.
void HelicopterController::StartWork() {
    SetColliderOn(false);
    arrival_.Kill();
    waiting_ = true;
    arrival_ = tween::MoveTo(object(), idlePoint, 1.0).SetDelay(2.5).SetEase(Ease::InOutSine);
    // Clearing waiting_ as the move starts hands the position over from OnFrame to the tween.
    arrival_.OnStart([this] { waiting_ = false; }).OnComplete([this] {
        SetHovering(true);
        SetColliderOn(true);
    });
}

// Opens the purchase panel unless pwPanel is showing, the game is over or the helicopter is
// already armed.
void HelicopterController::VipSpaceClicked() {
    if (pwPanel && pwPanel->activeInHierarchy()) return;
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->gameOver) return;
    PowerUps* pu = PowerUps::Instance();
    if (!pu || pu->currentPowerUp == PowerUp::Helicopter) return;
    pu->ShowHelicopterPanel();
    feedback::ButtonSound(0.5f);
    feedback::Haptic(engine());
}

void HelicopterController::ToggleHint(bool value) {
    if (hint) hint->SetActive(value);
    if (vipSlot) vipSlot->object().SetActive(value);
}

// Disarms the power-up, gives the vehicle the VIP slot and starts the flight.
void HelicopterController::PickUP(Vehicle* veh) {
    if (!veh) return;
    if (PowerUps* pu = PowerUps::Instance()) pu->currentPowerUp = PowerUp::None;
    veh->slot = vipSlot;
    // A flight starts from wherever the helicopter is: the fly-in or the
    // previous fly-off must not pull it away (or park it) mid-flight.
    engine().tweens().KillTweensOf(object());
    waiting_ = false;
    flying_ = true;
    SetColliderOn(false);
    SetHovering(false);
    // Only the hint goes now; the slot object stays shown as the destination until Release calls
    // ToggleHint(false).
    if (hint) hint->SetActive(false);
    // Taken before Lift changes the vehicle's parent, so the pickup and release events carry the
    // same text.
    std::string path = veh->object().Path();
    engine().events().Emit("heli_pickup", {{"vehicle", path}});
    FlyTo(Handle<Vehicle>(veh), path);
}

// Flies level to a point straight above the grip, which is pickUPPoint if set and otherwise the
// vehicle itself, turning towards it on the way.
void HelicopterController::FlyTo(Handle<Vehicle> veh, std::string path) {
    SceneObject& o = object();
    SceneObject* grip = veh->pickUPPoint ? veh->pickUPPoint.get() : &veh->object();
    Vec3 here = o.position();
    Vec3 t1{grip->position().x, here.y, grip->position().z};
    Vec3 d = t1 - here;
    d.y = 0;
    // Already overhead there is no direction to face, so the identity rotation is used.
    Quat facing = d.length() > 0.00001f ? Quat::LookRotation(d.normalized()) : Quat::identity();
    tween::RotateTo(o, facing, 0.2).SetEase(Ease::InOutQuad);
    tween::MoveTo(o, t1, 2.0).SetEase(Ease::InOutSine).OnComplete([this, veh, path] {
        if (veh) Descend(veh, path);
    });
}

// Reads the grip again instead of reusing FlyTo's target, so it goes down to where the vehicle is
// now.
void HelicopterController::Descend(Handle<Vehicle> veh, std::string path) {
    SceneObject& o = object();
    SceneObject* grip = veh->pickUPPoint ? veh->pickUPPoint.get() : &veh->object();
    tween::RotateTo(o, grip->rotation(), 0.15);
    tween::MoveTo(o, grip->position(), 1.5).SetEase(Ease::InOutSine).OnComplete([this, veh, path] {
        if (veh) Lift(veh, path);
    });
}

// Parenting comes before the climb so that the vehicle rises with the helicopter. Being
// speed-based, the 5 units at 10 per second take 0.5 s.
void HelicopterController::Lift(Handle<Vehicle> veh, std::string path) {
    SceneObject& o = object();
    veh->object().SetParent(&o, true);
    tween::MoveY(o, o.position().y + 5, 10).SetSpeedBased().SetEase(Ease::OutCubic).OnComplete([this, veh, path] {
        if (veh) Carry(veh, path);
    });
}

// Crosses to the slot at constant height. Without a slot the target is the current position, which
// leads straight to Lower.
void HelicopterController::Carry(Handle<Vehicle> veh, std::string path) {
    SceneObject& o = object();
    SceneObject* slotObj = vipSlot ? &vipSlot->object() : nullptr;
    Vec3 here = o.position();
    Vec3 t2 = slotObj ? Vec3{slotObj->position().x, here.y, slotObj->position().z} : here;
    // The vehicle has left the ground, so its garage stops counting it as an obstacle.
    if (Garage* g = veh->garage.get()) g->RemoveObstacle(veh.get());
    if (slotObj) tween::RotateTo(o, slotObj->rotation(), 0.3).SetEase(Ease::InOutQuad);
    // A zero distance would be a zero-length speed-based move: finish at once instead.
    if (Distance(here, t2) < 0.0001f) {
        Lower(veh, path);
        return;
    }
    tween::MoveTo(o, t2, 10).SetSpeedBased().SetEase(Ease::InOutSine).OnComplete([this, veh, path] {
        if (veh) Lower(veh, path);
    });
}

// Undoes the 5 units of Lift, which brings the grip back to the height it was picked up at.
void HelicopterController::Lower(Handle<Vehicle> veh, std::string path) {
    SceneObject& o = object();
    tween::MoveY(o, o.position().y - 5, 10).SetSpeedBased().SetEase(Ease::OutQuad).OnComplete([this, veh, path] {
        if (veh) Release(veh, path);
    });
}

// Detaches the vehicle before the helicopter climbs again, otherwise it would be carried away.
// flying_ drops here, so the VIP button reacts while the helicopter is still leaving; PickUP kills
// the remaining tweens if a new flight begins.
void HelicopterController::Release(Handle<Vehicle> veh, std::string path) {
    SceneObject& o = object();
    Vehicle* v = veh.get();
    v->object().SetParent(nullptr, true);
    v->DeactivateRoof();
    v->ChangeScale(true);
    flying_ = false;
    engine().events().Emit("heli_release", {{"vehicle", path}});
    v->FillUpVehicle();
    ToggleHint(false);
    tween::MoveY(o, o.position().y + 5, 10).SetSpeedBased().SetEase(Ease::OutCubic).OnComplete([this] { FlyOff(); });
}

// Leaves along x at 10 units per second, so from x = 10 the 70 units to -60 take 7 s, and then
// jumps to the parking spot.
void HelicopterController::FlyOff() {
    SceneObject& o = object();
    tween::MoveX(o, -60, 10).SetSpeedBased().SetEase(Ease::InOutSine).OnComplete([this] {
        SceneObject& self = object();
        self.SetPositionAndRotation(idlePoint + kAwayOffset, rot);
    });
}

}  // namespace clearlot
