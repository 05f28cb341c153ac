#pragma once
// A building in the lot that lets its hidden vehicles out one at a time, each
// once every vehicle standing in front of its door has gone.
#include <string>
#include <vector>

#include "core/Handle.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/UI.h"

namespace clearlot {

class Vehicle;

class Garage final : public Component {
    CLEARLOT_COMPONENT(Garage)
public:
    bool canMoveNext = true;
    static inline const std::string Open = "Open";
    Handle<SceneObject> endPoint;
    std::vector<Handle<Vehicle>> vehicles;
    std::vector<Handle<Vehicle>> obstacle;
    Handle<Animator> animator;
    Handle<Text> text;

    void Describe(FieldVisitor& f) override;
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroyed() override;

    void EnableNextVehicle();
    void RemoveObstacle(Vehicle* veh);

    // How many times the door has opened to let a vehicle out; a drawing of
    // the door times its roll from the moment this changes.
    int doorOpenings() const { return doorOpenings_; }
    // Game time of the latest opening, so the drawing at any moment shows the door where it is.
    double lastDoorOpenedAt() const { return lastDoorOpenedAt_; }

private:
    int doorOpenings_ = 0;
    double lastDoorOpenedAt_ = 0;
    void ShowCount(int n);
};

}  // namespace clearlot
