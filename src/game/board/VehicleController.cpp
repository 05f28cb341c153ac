/*
 * On creation the controller resolves two material lists, collects the vehicles under its object
 * when shuffle is set, colours them, then counts their seats and passes the vehicles on for
 * passenger creation. A list file that is present but broken ends that chain early. The first
 * frame builds on the total from creation and starts the countdown shown on the label. The two
 * later recolourings only move existing colours between vehicles with equal seat counts, so the
 * number of seats per colour stays as it was dealt.
 */
#include "game/board/VehicleController.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "game/board/ColorOrder.h"
#include "game/board/ParkingManager.h"
#include "game/board/Vehicle.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "game/passengers/PlayerManager.h"

namespace clearlot {

void VehicleController::Describe(FieldVisitor& f) {
    f("vehicles", vehicles);
    f("totalPlayersCount", totalPlayersCount);
    f("totalPlayerDisplay", totalPlayerDisplay);
    f("Road", Road);
    f("playerManager", playerManager);
    f("VehiclesMaterialHolder", VehiclesMaterialHolder);
    f("stickmanMaterialHolder", stickmanMaterialHolder);
    f("leftCollider", leftCollider);
    f("shuffle", shuffle);
}

namespace {

// Vehicles grouped by seat count, groups in order of first occurrence.
std::vector<std::vector<Vehicle*>> GroupBySeatCount(const std::vector<Vehicle*>& list) {
    // The map holds each seat count's position in groups, so first-seen order survives the map's
    // sorting. Seat counts 4, 6, 4 give two groups: the first and third vehicles, then the second.
    std::vector<std::vector<Vehicle*>> groups;
    std::map<int, std::size_t> index;
    for (Vehicle* v : list) {
        auto [it, fresh] = index.emplace(v->SeatCount(), groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(v);
    }
    return groups;
}

}  // namespace

// Returns whether setup may go on, not whether a holder was found: an empty path or a missing file
// gives true with a null holder, so callers test the holder before using it.
bool VehicleController::ResolveHolder(MaterialHolderRef& ref, const char* field) {
    ref.holder = nullptr;
    if (ref.path.empty()) {
        engine().log().Error("VehicleController \"" + object().Path() + "\": field \"" + field +
                             "\": no material holder asset named");
        return true;
    }
    std::string error;
    bool missing = false;
    ref.holder = MaterialHolder::Load(engine().assets(), ref.path, &error, &missing);
    if (ref.holder) return true;
    std::string line = "VehicleController \"" + object().Path() + "\": field \"" + field + "\": " + error;
    // A material list that is there but broken is a broken content file and
    // stops a start as a broken scene does; a missing one leaves the look as it is.
    if (missing) engine().log().Error(line);
    else engine().ReportContentFault(line);
    return missing;
}

void VehicleController::OnCreate() {
    instance = Handle<VehicleController>(this);
    // After a broken file the load fails; the level is not set up around it.
    if (!ResolveHolder(VehiclesMaterialHolder, "VehiclesMaterialHolder")) return;
    if (!ResolveHolder(stickmanMaterialHolder, "stickmanMaterialHolder")) return;
    // The dictionaries are initialised before any vehicle is coloured, and colours are dealt
    // before passengers are requested, so InstantiatePlayers receives vehicles already in their
    // creation colours.
    if (VehiclesMaterialHolder) VehiclesMaterialHolder->InitializeMaterialDictionary();
    if (stickmanMaterialHolder) stickmanMaterialHolder->InitializeMaterialDictionary();
    if (shuffle) {
        vehicles.clear();
        for (Vehicle* v : object().GetComponentsInChildren<Vehicle>(true)) vehicles.emplace_back(v);
    }
    RandomVehColor();
    CalculatePlayersCount();
}

void VehicleController::OnFirstFrame() {
    playerCount = totalPlayersCount;
    if (totalPlayerDisplay) totalPlayerDisplay->text = std::to_string(playerCount);
    totalVehicles = static_cast<int>(vehicles.size());
    if (Camera* cam = Camera::Main(engine())) cam->fieldOfView = 34;
}

void VehicleController::RandomVehColor() {
    Rng rng = engine().random().Stream(kCreationColorStream);
    std::vector<ColorEnum> colors = CreationColorOrder(rng);
    std::size_t i = 0;
    for (auto& v : vehicles) {
        // Colours repeat in a cycle: with 5 colours, the vehicle at index 7 gets colour 2. A null
        // entry still uses up its turn.
        if (v) v->ChangeColor(colors[i % colors.size()]);
        ++i;
    }
}

void VehicleController::CalculatePlayersCount() {
    seatedVehicles_.clear();
    for (auto& v : vehicles) {
        if (!v) continue;
        totalPlayersCount += v->SeatCount();
        seatedVehicles_.push_back(v);
    }
    if (playerManager) playerManager->InstantiatePlayers(vehicles);
    else
        engine().log().Error("VehicleController \"" + object().Path() +
                             "\": no playerManager to create the passengers");
}

// Takes off one passenger per call and has no floor at zero, so it must run once for each
// passenger.
void VehicleController::UpdatePlayerCount() {
    --playerCount;
    if (totalPlayerDisplay) totalPlayerDisplay->text = std::to_string(playerCount);
}

void VehicleController::RandomVehicleColors() {
    std::vector<Vehicle*> list;
    for (auto& v : vehicles)
        if (v) list.push_back(v.get());
    for (auto& group : GroupBySeatCount(list)) {
        std::vector<ColorEnum> colors;
        for (Vehicle* v : group) colors.push_back(v->vehicleColor);
        Rng rng = engine().random().Stream("VehicleController.RandomVehicleColors");
        // Shuffling the group's own colours, rather than drawing new ones, keeps every colour's
        // seat total; a vehicle may get its old colour back.
        RandomOrder(colors, rng);
        for (std::size_t i = 0; i < group.size(); ++i) group[i]->ChangeColor(colors[i]);
    }
}

void VehicleController::ChangeParkingCarsColor() {
    ParkingManager* pm = ParkingManager::Instance();
    std::vector<Vehicle*> list;
    // Parked vehicles keep their colours; without a parking manager every vehicle takes part.
    for (auto& v : vehicles)
        if (v && !(pm && pm->IsParked(v.get()))) list.push_back(v.get());
    Rng rng = engine().random().Stream("VehicleController.ChangeParkingCarsColor");
    for (auto& group : GroupBySeatCount(list)) {
        RandomOrder(group, rng);
        // After the shuffle each vehicle takes its successor's colour and the last takes the
        // first's, saved here because the loop overwrites it. Red, blue, green becomes blue,
        // green, red; a lone vehicle keeps its colour.
        ColorEnum first = group.front()->vehicleColor;
        for (std::size_t i = 0; i + 1 < group.size(); ++i) group[i]->ChangeColor(group[i + 1]->vehicleColor);
        group.back()->ChangeColor(first);
    }
}

void VehicleController::RemoveVehicle(Vehicle* vehicleToRemove) {
    auto it = std::find_if(vehicles.begin(), vehicles.end(),
                           [&](const Handle<Vehicle>& h) { return h.get() == vehicleToRemove; });
    if (it != vehicles.end()) vehicles.erase(it);
}

}  // namespace clearlot
