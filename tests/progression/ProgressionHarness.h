#pragma once
// A headless engine for the progression and screen classes: the shipped
// assets and the puzzle fixtures served by path, a build list of any length,
// recording doubles for sound, haptics and events, and a preference store
// that outlives the engine so a test can "relaunch" on the same data.
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/Services.h"
#include "game/GameRegistry.h"
#include "platform/testing/Recording.h"
#include "support/FolderAssets.h"

namespace progression_test {

using namespace clearlot;
using Json = nlohmann::json;

// The shipped assets first, then the puzzle fixtures.
class Assets final : public test_support::FolderAssets {
public:
    Assets() : FolderAssets({CLEARLOT_ASSET_DIR "/", CLEARLOT_FIXTURE_DIR "/puzzle/"}) {}
};

inline constexpr const char* kEmptyScene = R"({"objects": []})";

class World {
public:
    explicit World(clearlot::testing::MemoryPrefsBackend& store, std::uint64_t seed = 5) : engine(seed) {
        RegisterGameComponents(engine.registry());
        engine.SetAssetSource(&assets);
        engine.log().SetSink(&log);
        engine.events().SetSink(&events);
        engine.services().audio = &audio;
        engine.services().haptics = &haptics;
        engine.prefs().Attach(&store, &engine.log());
        assets.files["empty.json"] = kEmptyScene;
    }
    ~World() {
        engine.prefs().Save();
        engine.services().Reset();
    }

    // A build of `count` scenes: the real launch and map scenes at 0 and 1
    // when asked, every other index an empty scene (or `level` when given).
    void Build(int count, bool realLaunchAndMap = false, const std::string& level = "empty.json") {
        std::vector<std::string> list;
        for (int i = 0; i < count; ++i) {
            if (realLaunchAndMap && i == 0) list.push_back("scenes/launch.json");
            else if (realLaunchAndMap && i == 1) list.push_back("scenes/map.json");
            else list.push_back(i < 2 ? "empty.json" : level);
        }
        engine.SetBuildList(list);
    }
    void Load(int index) {
        std::string error;
        ASSERT_TRUE(engine.LoadSceneNow(index, &error)) << error;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step();
    }
    void Seconds(double s) { Steps(static_cast<int>(s * 120 + 0.5)); }
    // Runs a call inside a frame, as a button or a first-frame hook would.
    void Tap(const std::string& target) {
        ASSERT_TRUE(engine.input().QueueScriptedTap(target));
        engine.Step();
    }

    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> out;
        for (auto& l : events.lines) {
            Json j = Json::parse(l);
            if (j["event"] == name) out.push_back(j);
        }
        return out;
    }
    int Count(const std::string& name) const { return static_cast<int>(Events(name).size()); }
    std::vector<int> LoadedScenes() const {
        std::vector<int> v;
        for (auto& j : Events("scene_loaded")) v.push_back(j["index"].get<int>());
        return v;
    }
    int OneShots(const std::string& clip) const {
        int n = 0;
        for (auto& c : audio.calls)
            if (c.what == "oneshot" && c.clip == clip) ++n;
        return n;
    }
    SceneObject* Find(const std::string& path) { return engine.FindObjectIncludingHidden(path); }

    Engine engine;
    Assets assets;
    clearlot::testing::RecordingLog log;
    clearlot::testing::RecordingEvents events;
    clearlot::testing::RecordingAudio audio;
    clearlot::testing::RecordingHaptics haptics;
};

}  // namespace progression_test
