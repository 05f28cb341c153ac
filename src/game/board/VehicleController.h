#pragma once
// The level's set of vehicles still on the board: gathers and colours them on
// creation, has the queue make one passenger per seat, recolours them for the
// shuffle power-up and keeps the label of passengers still to board.
#include <vector>

#include "game/board/MaterialHolder.h"
#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/UI.h"

namespace clearlot {

class PlayerManager;
class Vehicle;

class VehicleController final : public Component {
    CLEARLOT_COMPONENT(VehicleController)
public:
    static inline Handle<VehicleController> instance;

    std::vector<Handle<Vehicle>> vehicles;
    int totalPlayersCount = 0;
    int playerCount = 0;
    Handle<Text> totalPlayerDisplay;
    Handle<SceneObject> Road;
    Handle<PlayerManager> playerManager;
    MaterialHolderRef VehiclesMaterialHolder;
    MaterialHolderRef stickmanMaterialHolder;
    Handle<SceneObject> leftCollider;
    int totalVehicles = 0;
    bool shuffle = true;

    void Describe(FieldVisitor& f) override;
    void OnCreate() override;
    void OnFirstFrame() override;

    void RandomVehColor();
    void CalculatePlayersCount();
    void UpdatePlayerCount();
    void RandomVehicleColors();
    void ChangeParkingCarsColor();
    void RemoveVehicle(Vehicle* vehicleToRemove);

    // Every vehicle whose seats got passengers at creation, in that order; the
    // vehicle set only shrinks, this list does not.
    const std::vector<Handle<Vehicle>>& seatedVehicles() const { return seatedVehicles_; }

private:
    // False when the file is there but broken (the load then fails).
    bool ResolveHolder(MaterialHolderRef& ref, const char* field);
    std::vector<Handle<Vehicle>> seatedVehicles_;
};

}  // namespace clearlot
