/*
 * Writes scene JSON, runs it in an engine and turns what the recorders caught into values a test
 * can compare. A test builds a Level, loads one scene, then advances it and reads objects or
 * recorded events. Open, RunFor, RunUntil and TapNow all advance through Steps, so none of them
 * bypasses the invariant check. A broken invariant is only noted, so a test has to look at
 * `broken` itself.
 */
#pragma once
// A level of the puzzle in a headless engine: fixture scenes from
// tests/fixtures/puzzle, shared prefabs and materials from assets/, recording
// doubles for every device, and the invariant checks after every step.
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/Invariants.h"
#include "game/board/MaterialHolder.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "game/GameRegistry.h"
#include "engine/ComponentRegistry.h"
#include "platform/testing/Recording.h"
#include "support/FolderAssets.h"

namespace puzzle_test {

using namespace clearlot;
using Json = nlohmann::json;

// Puzzle fixtures first, then the shipped prefabs and materials.
class FixtureAssets final : public test_support::FolderAssets {
public:
    FixtureAssets() : FolderAssets({CLEARLOT_FIXTURE_DIR "/puzzle/", CLEARLOT_ASSET_DIR "/"}) {}
};

// Scene documents in the shape of the fixtures: the shared level structure
// with slots at z = 11 and the given vehicles in the lot.
inline Json Veh(const std::string& kind, const std::string& name, float x, float z, float yaw = 0) {
    // Height is fixed at 1 and yaw is the middle rotation component. The name ends the path tests
    // use: "A" in the lot is found as Level/Lot/A.
    return Json{
        {"prefab", "prefabs/" + kind + ".json"}, {"name", name}, {"position", {x, 1, z}}, {"rotation", {0, yaw, 0}}};
}
// `queue` and `controller` hold component fields without a "type", which is added here to the
// by-value copies. Left empty, they add no override.
inline Json LevelDoc(const Json& lotChildren, int slotCount = 4, int lockedCount = 0, Json extraObjects = Json::array(),
                     Json queue = Json::object(), Json controller = Json::object()) {
    Json slots = Json::array(), usable = Json::array(), locked = Json::array();
    // Usable slots come first, then locked ones, each numbered from 1. With 4 usable and 2 locked,
    // i = 0..3 gives S1..S4 at x = -6..0, and i = 4, 5 gives L1, L2 at x = 2, 4.
    for (int i = 0; i < slotCount + lockedCount; ++i) {
        bool isLocked = i >= slotCount;
        std::string name = (isLocked ? "L" : "S") + std::to_string(isLocked ? i - slotCount + 1 : i + 1);
        slots.push_back({{"prefab", isLocked ? "prefabs/slot_locked.json" : "prefabs/slot.json"},
                         {"name", name},
                         {"position", {-6 + 2 * i, 1, 11}}});
        (isLocked ? locked : usable).push_back("/Level/Slots/" + name);
    }
    Json pm = {{"type", "ParkingManager"}, {"slots", usable}, {"lockedSlots", locked}};
    Json ov = {{"Managers", {{"components", Json::array({pm})}}},
               {"Slots", {{"children", slots}}},
               {"Lot", {{"children", lotChildren}}}};
    if (!queue.empty()) {
        queue["type"] = "PlayerManager";
        ov["Queue"] = {{"components", Json::array({queue})}};
    }
    if (!controller.empty()) {
        controller["type"] = "VehicleController";
        // Joins the "children" already set on Lot; assigning a whole new object here would drop
        // the vehicles.
        ov["Lot"]["components"] = Json::array({controller});
    }
    Json objects = Json::array({{{"prefab", "prefabs/level.json"}, {"name", "Level"}, {"overrides", ov}}});
    // These become roots beside Level, so their paths have no Level/ prefix.
    for (auto& o : extraObjects) objects.push_back(o);
    return {{"objects", objects}};
}

struct Event {
    double t = 0;
    std::string name;
    Json fields;
};

class Level {
public:
    // The engine receives pointers to this object's own members, so a Level must stay where it was
    // built.
    explicit Level(std::uint64_t seed = 7) : engine(seed) {
        RegisterGameComponents(engine.registry());
        engine.SetAssetSource(&assets);
        engine.log().SetSink(&log);
        engine.events().SetSink(&events);
        engine.services().audio = &audio;
        engine.services().haptics = &haptics;
    }
    // Runs while the doubles still exist; members are then destroyed in reverse order, with the
    // engine last.
    ~Level() { engine.services().Reset(); }

    // Loads a fixture scene (or scene text) and fails the test on a load error.
    void Load(const std::string& file) {
        auto text = assets.ReadText(file);
        // A failed ASSERT leaves only this helper, so the calling test carries on after a failed
        // load.
        ASSERT_TRUE(text) << file << " not found";
        LoadText(*text, file);
    }
    void LoadDoc(const Json& doc) { LoadText(doc.dump(), "generated level"); }
    void LoadText(const std::string& text, const std::string& label) {
        std::string error;
        ASSERT_TRUE(engine.LoadSceneFromText(text, label, &error)) << error;
    }

    // Steps the engine, checking the invariants at every frame boundary.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            engine.Step();
            // Only the first break is kept, with its frame; stepping goes on without further
            // checks.
            if (checkInvariants && !broken) {
                if (auto name = FirstBrokenInvariant(engine)) {
                    broken = *name;
                    brokenFrame = engine.clock().frameCount;
                }
            }
        }
    }
    // At 120 steps a second, 0.5 s is 60 steps. Adding 0.5 rounds, so a product just under a whole
    // number does not lose a step.
    void RunFor(double seconds) { Steps(static_cast<int>(seconds * 120 + 0.5)); }
    // Runs until `pred` holds or `limit` seconds pass; true when it held.
    template <class F>
    bool RunUntil(F&& pred, double limit) {
        // `pred` is tested before each step, so a condition that already holds costs none.
        int n = static_cast<int>(limit * 120 + 0.5);
        for (int i = 0; i < n; ++i) {
            if (pred()) return true;
            Steps(1);
        }
        // Catches a condition that the last step made true.
        return pred();
    }
    // Delivered at the start of the next step.
    void Tap(const std::string& path) { ASSERT_TRUE(engine.input().QueueScriptedTap(path)) << path; }
    void TapNow(const std::string& path) {
        Tap(path);
        Steps(1);
    }
    // Play opens 0.3 s after the first frame.
    void Open() { RunFor(0.5); }

    SceneObject* Obj(const std::string& path) const { return engine.FindObjectIncludingHidden(path); }
    template <class T>
    T* Get(const std::string& path) const {
        SceneObject* o = Obj(path);
        return o ? o->GetComponent<T>() : nullptr;
    }

    // Parses every recorded line again on each call and keeps their order. An empty name selects
    // all events, and `fields` holds the whole line.
    std::vector<Event> Events(const std::string& name = "") const {
        std::vector<Event> out;
        for (auto& line : events.lines) {
            Json j = Json::parse(line);
            std::string n = j.value("event", "");
            if (!name.empty() && n != name) continue;
            Event e;
            e.t = j.value("t", 0.0);
            e.name = n;
            e.fields = j;
            out.push_back(e);
        }
        return out;
    }
    // Oldest first, so back() is the latest tap. The vehicle must match the event's path exactly,
    // such as Level/Lot/Rear.
    std::vector<std::string> TapResults(const std::string& vehicle = "") const {
        std::vector<std::string> out;
        for (auto& e : Events("vehicle_tapped"))
            if (vehicle.empty() || e.fields.value("vehicle", "") == vehicle)
                out.push_back(e.fields.value("result", ""));
        return out;
    }
    int OneShots(const std::string& clip) const {
        int n = 0;
        for (auto& c : audio.calls)
            if (c.what == "oneshot" && c.clip == clip) ++n;
        return n;
    }
    double Now() const { return engine.clock().gameTime; }

    Engine engine;
    FixtureAssets assets;
    clearlot::testing::RecordingLog log;
    clearlot::testing::RecordingEvents events;
    clearlot::testing::RecordingAudio audio;
    clearlot::testing::RecordingHaptics haptics;
    bool checkInvariants = true;
    std::optional<std::string> broken;
    std::int64_t brokenFrame = -1;
};

}  // namespace puzzle_test
