/*
 * Turns a checked level into the JSON scene: the shared level prefab with overrides for camera,
 * slots, queue settings, lot and tutorial, plus a separate object for the power-up spots. Small
 * helpers map cells and slot numbers to world positions, and both the camera fit and the scene's
 * nodes are built on them, so a change to the mapping moves everything together. Objects refer to
 * each other by path, so the names given to slots and vehicles must agree with the paths built
 * from them.
 */
#include "levels/SceneBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace clearlot::levels {

using Json = nlohmann::json;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kFov = 34;  // vertical, degrees
// The queue's anchors in the shared level prefab; its L runs through (10, 0, 16).
const Vec3 kPick{-6, 0, 16};
const Vec3 kSpawn{10, 0, 22};

Json V3(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
// Rounds to a thousandth: 1.2346 becomes 1.235.
float Round3(float f) { return std::round(f * 1000.0f) / 1000.0f; }
Vec3 R(Vec3 v) { return {Round3(v.x), Round3(v.y), Round3(v.z)}; }
}  // namespace

Vec3 CellCentre(const LevelDef& level, Cell c) {
    // The lot spans x -8..8 and z -10..5; the grid is centred in it.
    float x = (static_cast<float>(c.col) + 0.5f - static_cast<float>(level.cols) / 2.0f) * kCell;
    // The outer edge of row 0, half the grid's depth above the lot's middle at -2.5. Rows then run
    // away from the road, towards lower z. For 8 by 6 cells zTop is 2.3 and cell (0, 0) lies at x
    // -5.6, z 1.5.
    float zTop = -2.5f + static_cast<float>(level.rows) * kCell / 2.0f;
    float z = zTop - (static_cast<float>(c.row) + 0.5f) * kCell;
    return {x, 1, z};
}

// The mean of the cell centres, which for a straight run of cells is its middle. The list must not
// be empty, as the sum is divided by its size.
Vec3 CellsCentre(const LevelDef& level, const std::vector<Cell>& cells) {
    Vec3 sum{0, 0, 0};
    for (const Cell& c : cells) sum = sum + CellCentre(level, c);
    float n = static_cast<float>(cells.size());
    return {sum.x / n, 1, sum.z / n};
}

// Slots stand 2 units apart and the row, usable and locked together, is centred on x 0: five slots
// lie at -4, -2, 0, 2 and 4.
float SlotX(const LevelDef& level, int i) {
    int total = level.slots + level.locked;
    return static_cast<float>(2 * i - (total - 1));
}

std::string VehiclePath(const std::string& id) { return "Level/Lot/" + id; }
// BuildScene counts the index from 1, front of the queue first, so the first vehicle of garage G
// is G_1. Callers of GarageVehiclePath need the same count.
std::string GarageVehicleName(const std::string& garageId, int index) { return garageId + "_" + std::to_string(index); }
std::string GarageVehiclePath(const std::string& garageId, int index) {
    return "Level/Lot/" + garageId + "/" + GarageVehicleName(garageId, index);
}

namespace {
// Left of the first slot, so it moves outwards as the row gets longer.
Vec3 VipSpot(const LevelDef& level) { return {SlotX(level, 0) - 2.5f, 1, kSlotZ}; }
Vec3 HelicopterSpot(const LevelDef& level) { return {SlotX(level, 0) - 2.5f, 6, kSlotZ + 3}; }
}  // namespace

// Points the fitted camera must show: the grid's corners, the ends of the slot row, the queue and
// the VIP spot. Anything new that has to be in view belongs here, since FitCamera looks at nothing
// else.
std::vector<Vec3> ContentPoints(const LevelDef& level) {
    std::vector<Vec3> pts;
    Vec3 a = CellCentre(level, {0, 0}), b = CellCentre(level, {level.cols - 1, level.rows - 1});
    float h = kCell / 2;
    for (float x : {a.x - h, b.x + h})
        for (float z : {a.z + h, b.z - h}) pts.push_back({x, 0, z});
    int total = level.slots + level.locked;
    // Slot positions are centres, so the ends go out by half the 2-unit spacing: five slots reach
    // from x -5 to 5.
    for (int i : {0, total - 1})
        for (float dz : {-1.5f, 1.5f}) pts.push_back({SlotX(level, i) + (i == 0 ? -1.0f : 1.0f), 0, kSlotZ + dz});
    pts.push_back(kPick);
    pts.push_back(kSpawn + Vec3{1, 1.8f, 1});  // a standing passenger's head at the tail
    // The bend of the queue's L, one unit nearer the road than the line itself.
    pts.push_back({kSpawn.x, 0, kPick.z - 1});
    pts.push_back(VipSpot(level) + Vec3{-1, -1, 0});
    return pts;
}

// The grid's corners and the slot row only, without queue or VIP spot; they go into the scene as
// CameraFit's points and are rounded for that.
std::vector<Vec3> BoardPoints(const LevelDef& level) {
    std::vector<Vec3> pts;
    Vec3 a = CellCentre(level, {0, 0}), b = CellCentre(level, {level.cols - 1, level.rows - 1});
    float h = kCell / 2;
    for (float x : {a.x - h, b.x + h})
        for (float z : {a.z + h, b.z - h}) pts.push_back(R({x, 0, z}));
    int total = level.slots + level.locked;
    for (int i : {0, total - 1})
        for (float dz : {-2.0f, 1.0f}) pts.push_back(R({SlotX(level, i) + (i == 0 ? -1.0f : 1.0f), 0, kSlotZ + dz}));
    return pts;
}

// Finds the shortest distance along a fixed viewing direction from which all content points are in
// view, aiming at the middle of their bounding box on the ground.
CameraPlacement FitCamera(const LevelDef& level) {
    std::vector<Vec3> pts = ContentPoints(level);
    Vec3 lo = pts[0], hi = pts[0];
    for (const Vec3& p : pts) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    CameraPlacement cam;
    float pitch = cam.pitch * kPi / 180;
    // The camera is only pitched about x, so its right axis is world x and v.x below needs no
    // projection.
    Vec3 fwd{0, -std::sin(pitch), std::cos(pitch)};
    Vec3 up{0, std::cos(pitch), std::sin(pitch)};
    Vec3 centre{(lo.x + hi.x) / 2, 0, (lo.z + hi.z) / 2};
    float tv = std::tan(kFov / 2 * kPi / 180);
    // Portrait is the narrow case across, landscape the same down; a margin keeps content off the edge.
    float tanV = tv * 0.95f, tanH = tv * 9.0f / 16.0f * 0.95f;
    auto fits = [&](float d) {
        Vec3 eye = centre - fwd * d;
        for (const Vec3& p : pts) {
            Vec3 v = p - eye;
            float zc = v.x * fwd.x + v.y * fwd.y + v.z * fwd.z;
            // A point at or behind the eye would give a huge or sign-flipped quotient in the test
            // below, so it counts as out of view.
            if (zc <= 0.1f) return false;
            float yc = v.x * up.x + v.y * up.y + v.z * up.z;
            if (std::fabs(v.x / zc) > tanH || std::fabs(yc / zc) > tanV) return false;
        }
        return true;
    };
    // Moving back raises each point's depth and leaves its sideways and upward offsets alone, so
    // once a distance fits, greater ones do too. That is what makes halving valid.
    float nearD = 1, farD = 400;
    for (int i = 0; i < 60; ++i) {
        float mid = (nearD + farD) / 2;
        (fits(mid) ? farD : nearD) = mid;
    }
    // farD is the end that moved only to distances that fit, so it is used and not the midpoint.
    // If none fitted, it is still 400.
    cam.position = R(centre - fwd * farD);
    return cam;
}

Json BuildScene(const LevelDef& level) {
    Json slots = Json::array(), usable = Json::array(), locked = Json::array();
    for (int i = 0; i < level.slots + level.locked; ++i) {
        bool isLocked = i >= level.slots;
        // Locked slots are numbered afresh: with four usable and one locked the names are S1 to S4
        // and L1.
        std::string name = isLocked ? "L" + std::to_string(i - level.slots + 1) : "S" + std::to_string(i + 1);
        slots.push_back({{"prefab", isLocked ? "prefabs/slot_locked.json" : "prefabs/slot.json"},
                         {"name", name},
                         {"position", V3(R({SlotX(level, i), 1, kSlotZ}))}});
        (isLocked ? locked : usable).push_back("/Level/Slots/" + name);
    }

    // Hierarchy order is the vehicle set's order, which the colours and the
    // queue's grouping follow: keep the order of the file.
    struct Entry {
        // Line in the level file, the sort key that brings vehicles and garages back into one
        // order.
        int line;
        Json json;
    };
    std::vector<Entry> lot;
    for (const VehicleDef& v : level.vehicles) {
        lot.push_back({v.line,
                       {{"prefab", std::string("prefabs/") + KindName(v.kind) + ".json"},
                        {"name", v.id},
                        {"position", V3(R(CellsCentre(level, Footprint(v))))},
                        {"rotation", Json::array({0, Yaw(v.heading), 0})}}});
    }
    for (const GarageDef& g : level.garages) {
        Json obstacle = Json::array();
        // These paths must match the names the vehicles get under Lot, which are their plain ids.
        for (const std::string& id : DoorBlockers(level, g)) obstacle.push_back("/Level/Lot/" + id);
        Json inside = Json::array();
        // Queued vehicles are the garage's children, inactive at its origin and without a heading
        // of their own; their order here is the release order, front first.
        for (std::size_t i = 0; i < g.queue.size(); ++i)
            inside.push_back({{"prefab", std::string("prefabs/") + KindName(g.queue[i]) + ".json"},
                              {"name", GarageVehicleName(g.id, static_cast<int>(i) + 1)},
                              {"position", Json::array({0, 0, 0})},
                              {"rotation", Json::array({0, 0, 0})},
                              {"active", false}});
        // Distance from the building's centre to the middle of the door span: half a cell plus
        // half the span. For a longest vehicle of two cells it is 1.6 * 3 / 2 = 2.4, midway
        // between the cells at 1.6 and 3.2. It is set along local z, so the garage's rotation
        // turns it to the door's side.
        float reach = kCell * static_cast<float>(DoorLength(g) + 1) / 2;
        lot.push_back({g.line,
                       {{"prefab", "prefabs/garage.json"},
                        {"name", g.id},
                        {"position", V3(R(CellCentre(level, g.cell)))},
                        {"rotation", Json::array({0, Yaw(g.heading), 0})},
                        {"components", Json::array({{{"type", "Garage"}, {"obstacle", obstacle}}})},
                        {"overrides", {{"EndPoint", {{"position", Json::array({0, 0, Round3(reach)})}}}}},
                        {"children", inside}}});
    }
    // Vehicles and garages were gathered from two lists; without the sort all garages would follow
    // all vehicles, and colours and queue groups would change.
    std::stable_sort(lot.begin(), lot.end(), [](const Entry& a, const Entry& b) { return a.line < b.line; });
    Json lotChildren = Json::array();
    for (auto& e : lot) lotChildren.push_back(e.json);

    CameraPlacement cam = FitCamera(level);
    Json boardPoints = Json::array();
    for (const Vec3& p : BoardPoints(level)) boardPoints.push_back(V3(p));
    // Keys are the names or paths of nodes inside the level prefab. The camera gets both the
    // fitted pose and the board points.
    Json ov = {
        {"Main Camera",
         {{"position", V3(cam.position)},
          {"rotation", Json::array({cam.pitch, 0, 0})},
          {"components", Json::array({{{"type", "CameraFit"}, {"points", boardPoints}}})}}},
        {"Managers",
         {{"components", Json::array({{{"type", "ParkingManager"}, {"slots", usable}, {"lockedSlots", locked}}})}}},
        {"Queue",
         {{"components", Json::array({{{"type", "PlayerManager"},
                                       {"canShuffle", level.canShuffle},
                                       {"shuffleIntensity", level.shuffleIntensity}}})}}},
        {"Slots", {{"children", slots}}},
        {"Lot", {{"children", lotChildren}}}};
    // Without a tutorial these nodes get no overrides and stay as the prefab has them.
    if (!level.tutorial.empty()) {
        Json names = Json::array();
        for (const std::string& id : level.tutorial) names.push_back(VehiclePath(id));
        ov["Tutorial"] = {{"components", Json::array({{{"type", "TutorialSetup"}, {"vehicleNames", names}}})}};
        // The hand's texts after taps 1, 2 and 3 name the vehicle it then points at.
        auto kindAt = [&](std::size_t i) -> std::string {
            // An empty answer stands for no further vehicle, either past the end of the list or
            // because the id is not on the lot.
            if (i >= level.tutorial.size()) return "";
            for (const VehicleDef& v : level.vehicles)
                if (v.id == level.tutorial[i]) {
                    std::string k = KindName(v.kind);
                    // The cast to unsigned char is needed because toupper is undefined for
                    // negative values.
                    for (char& c : k) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    return k;
                }
            return "";
        };
        // For a tutorial of A, B and C, next(1) names B's kind, next(2) names C's, and next(3) is
        // past the end and gives the closing words.
        auto next = [&](std::size_t i) {
            std::string kind = kindAt(i);
            return kind.empty() ? std::string("Well done!") : "Now the <color=yellow>" + kind + "</color>";
        };
        ov["Tutorial/Hand"] = {
            {"components",
             Json::array({{{"type", "Helper"}, {"carTXT", next(1)}, {"busTXT", next(2)}, {"vanTXT", next(3)}}})}};
        ov["Canvas/TutorialHint"] = {
            {"components",
             Json::array(
                 {{{"type", "Text"}, {"text", "Tap the <color=yellow>" + kindAt(0) + "</color> under the hand"}}})}};
    }
    Json objects = Json::array();
    objects.push_back({{"prefab", "prefabs/level.json"}, {"name", "Level"}, {"overrides", ov}});
    // Where the VIP slot and the helicopter's rest go once the power-up parts join the shared prefab.
    objects.push_back(
        {{"name", "PowerUpSpots"},
         {"children", Json::array({{{"name", "VipSlot"}, {"position", V3(R(VipSpot(level)))}},
                                   {{"name", "Helicopter"}, {"position", V3(R(HelicopterSpot(level)))}}})}});
    return {{"objects", objects}};
}

// Indents by one space a level and ends the text with a newline.
std::string BuildSceneText(const LevelDef& level) { return BuildScene(level).dump(1) + "\n"; }

}  // namespace clearlot::levels
