#pragma once
// Turns a level file into a scene of the shared prefabs: the lot's vehicles
// and garages, the slot row, the queue settings, a camera that frames lot,
// slots and queue in portrait and landscape, and named spots for the VIP slot
// and the helicopter.
#include <string>

#include <nlohmann/json.hpp>

#include "core/Vec3.h"
#include "levels/LevelFile.h"

namespace clearlot::levels {

// World centre of a cell (y = 1, the vehicles' height).
Vec3 CellCentre(const LevelDef& level, Cell c);
// World centre of a group of cells.
Vec3 CellsCentre(const LevelDef& level, const std::vector<Cell>& cells);
// x of slot i (usable slots first, then the locked ones), at z = kSlotZ.
float SlotX(const LevelDef& level, int i);
constexpr float kSlotZ = 11;

// Scene object names, as the game and the tools address them.
std::string VehiclePath(const std::string& id);                         // "Level/Lot/<id>"
std::string GarageVehicleName(const std::string& garageId, int index);  // "<G>_<n>", n from 1
std::string GarageVehiclePath(const std::string& garageId, int index);

struct CameraPlacement {
    Vec3 position;
    float pitch = 62;  // degrees down, looking towards +z
};
// The nearest camera (field of view 34, the value the vehicle set gives it)
// that sees every point of the level's content at 9:16 and at 16:9.
CameraPlacement FitCamera(const LevelDef& level);
// Points that the camera must see: lot corners, exits, slots, queue, spots.
std::vector<Vec3> ContentPoints(const LevelDef& level);
// Ground points that the running game's camera keeps on the board at any
// screen shape: the lot's grid and the row of slots. The VIP slot and the head
// of the queue the game adds itself.
std::vector<Vec3> BoardPoints(const LevelDef& level);

nlohmann::json BuildScene(const LevelDef& level);
std::string BuildSceneText(const LevelDef& level);

}  // namespace clearlot::levels
