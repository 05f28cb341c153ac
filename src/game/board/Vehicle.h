#pragma once
// One car, van or bus: its colour and seats, the tap that drives it out of
// the lot (or makes it lunge against a blocker), the border volumes that turn
// it onto the road, the drive into its slot, boarding and departure.
#include <vector>

#include "core/ColorEnum.h"
#include "core/Handle.h"
#include "core/Vec3.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Physics.h"
#include "engine/Renderer.h"
#include "engine/Tween.h"

namespace clearlot {

class Garage;
class ParkingSlots;

class Vehicle final : public Component {
    CLEARLOT_COMPONENT(Vehicle)
public:
    ColorEnum vehicleColor = ColorEnum::Red;
    // One anchor per seat; a boarding passenger becomes a child of its seat.
    std::vector<Handle<SceneObject>> seats;
    Tween movingZdir;
    bool isFull = false;
    Vec3 originalPosition{};
    std::vector<Handle<SceneObject>> removableParts;
    Vec3 ogScale{1, 1, 1};
    Vec3 newScale{1, 1, 1};
    int playersInSeat = 0;
    Handle<ParkingSlots> slot;
    bool isMovingForward = false;
    // Handed to the helicopter: from then on it is carried, never driven, so
    // it refuses every tap however the tap reached it.
    bool isLifted = false;
    Handle<Garage> garage;
    Handle<SceneObject> pickUPPoint;

    // Some vehicle drives straight out of the lot or lunges and bounces back:
    // no vehicle takes a tap meanwhile.
    static inline bool isMovingStraight = false;

    void Describe(FieldVisitor& f) override {
        f("vehicleColor", vehicleColor);
        f("seats", seats);
        f("vehMesh", vehMesh);
        f("distance", distance);
        f("removableParts", removableParts);
        f("pickUPPoint", pickUPPoint);
    }
    void OnCreate() override;
    void OnDestroyed() override;
    void OnFirstFrame() override;
    void OnTapped() override;
    void OnTriggerEntered(Collider& other) override;

    int SeatCount() const { return static_cast<int>(seats.size()); }
    void ChangeColor(ColorEnum colorEnum);

    bool CheckForObstacles() const;
    void MoveCarStraight();
    void ShakeVehicle();
    void MoveToSideBorder(SceneObject* collider, float distance);
    void MoveToTargetFromBorder();
    void MoveToTargetFromUpBorder();
    void DeactivateRoof();
    void SetInitialPosition();

    void MoveToSlot();
    // The seat anchor handed out (fills from the last seat to the first), or
    // null when every seat already holds something.
    SceneObject* GetFreeSeat();
    void IsVehicleFull();
    void FillUpVehicle();
    void VehicleGoing();
    void ChangeScale(bool shift);

    // Read-only views of the private state, for the invariant checks and tests.
    bool GetIsCollided() const { return isCollided; }
    bool CanCollideWitOtherVehicle() const { return canCollideWitOtherVehicle; }
    float GetDistance() const { return distance; }
    static int GetCounter() { return counter; }
    const std::vector<Handle<Renderer>>& GetVehMesh() const { return vehMesh; }
    // The body that carries the vehicle's colour, and the roof that comes off
    // while passengers board; null where a vehicle has none.
    const Renderer* body() const { return vehMesh.empty() ? nullptr : vehMesh.front().get(); }
    SceneObject* roof() const { return removableParts.empty() ? nullptr : removableParts.front().get(); }
    // This vehicle's own drive reserved `slot` and has not given it back
    // (by a bounce or by leaving the slot).
    bool HoldsSlotReservation() const { return reservationHeld_ && slot; }

private:
    bool CheckForVehicleInFront(RaycastHit& hit) const;
    static bool IsStandingVehicle(const RaycastHit& hit);
    void ReleaseReservedSlot();
    // Back to originalPosition in 0.3 s; at the end the motion locks of a tap are released.
    void BounceBack();
    void EmitTap(const char* result);

    std::vector<Handle<Renderer>> vehMesh;
    float distance = 30;
    bool isCollided = false;
    bool canCollideWitOtherVehicle = true;
    bool reservationHeld_ = false;

    static inline int counter = 0;
};

}  // namespace clearlot
