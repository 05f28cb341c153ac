#pragma once
// The VIP helicopter: hovers beside the lot, and once armed carries the next
// tapped vehicle to the VIP slot, where it fills from the whole queue. It also
// owns the VIP slot, the hint that points at the lot and the VIP space (the
// on-screen button of this power-up).
#include <string>

#include "core/Handle.h"
#include "core/Quat.h"
#include "core/Vec3.h"
#include "engine/Animator.h"
#include "engine/Fields.h"
#include "engine/Physics.h"
#include "engine/Singleton.h"
#include "engine/Tween.h"
#include "engine/UI.h"

namespace clearlot {

class ParkingSlots;
class Vehicle;

class HelicopterController final : public Singleton<HelicopterController> {
    CLEARLOT_COMPONENT(HelicopterController)
public:
    Vec3 idlePoint{};
    Quat rot{};
    Handle<BoxCollider> _collider;
    Handle<SceneObject> pwPanel;
    Handle<Animator> _animator;
    Handle<ParkingSlots> vipSlot;
    Handle<SceneObject> hint;
    Handle<SceneObject> vipSpace;

    // How far the helicopter waits off to the side before it flies in, and
    // where it parks out of view after a flight.
    static constexpr Vec3 kAsideOffset{10, 0, 0};
    static constexpr Vec3 kAwayOffset{10, 20, 0};

    void Describe(FieldVisitor& f) override;
    void OnCreate() override;
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    // Where it waits before flying in: off to the designed side of its
    // hovering spot, unless the screen's layout, whose camera may be turned
    // so that side lies under a band, names another side.
    Vec3 waitingOffset = kAsideOffset;
    Vec3 WaitingPoint() const { return idlePoint + waitingOffset; }

    void StartWork();
    void VipSpaceClicked();
    void ToggleHint(bool value);
    void PickUP(Vehicle* veh);

    // From the pickup until the vehicle is set down in the VIP slot.
    bool IsFlying() const { return flying_; }
    const std::string& HoverParameter() const { return hoverID; }

private:
    void SetHovering(bool on);
    void SetColliderOn(bool on);
    void FlyTo(Handle<Vehicle> veh, std::string path);
    void Descend(Handle<Vehicle> veh, std::string path);
    void Lift(Handle<Vehicle> veh, std::string path);
    void Carry(Handle<Vehicle> veh, std::string path);
    void Lower(Handle<Vehicle> veh, std::string path);
    void Release(Handle<Vehicle> veh, std::string path);
    void FlyOff();

    std::string hoverID;
    bool placementTaken_ = false;
    bool flying_ = false;
    // Until the fly-in starts, so the waiting spot follows a camera that turns.
    bool waiting_ = false;
    Tween arrival_;
};

}  // namespace clearlot
