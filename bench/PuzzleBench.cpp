// A whole level played headless from the first frame to the win: 30 vehicles
// (cars and vans, 150 seats, so 150 passengers, 126 of them waiting hidden at
// first), 30 slots, and a tap script that sends the front row out first. The
// figure that matters is "sim_s_per_wall_s": simulated seconds per second of
// wall time on one core.
#include <map>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "frontends/common/FileAssetSource.h"
#include "game/FixedStepRunner.h"
#include "platform/Backends.h"

namespace clearlot {
namespace {

using Json = nlohmann::json;

// The shared prefabs from the asset folder, plus the generated level.
class BenchAssets final : public IAssetSource {
public:
    BenchAssets() : disk_(CLEARLOT_ASSET_DIR) {}
    std::map<std::string, std::string> files;
    // Entries in `files` win over the disk, so a generated text can stand in for an asset of the
    // same path; a path in neither place gives whatever the disk source answers.
    std::optional<std::string> ReadText(const std::string& path) override {
        if (auto it = files.find(path); it != files.end()) return it->second;
        return disk_.ReadText(path);
    }

private:
    FileAssetSource disk_;
};

class WinWatch final : public IEventSink {
public:
    // Goes true once and is not reset here, so each run needs its own watch.
    bool won = false;
    void WriteLine(std::string_view json) override {
        // A plain text search, not a parse: it matches only while the event line is written
        // without a space after the colon.
        if (json.find("\"event\":\"level_won\"") != std::string_view::npos) won = true;
    }
};

constexpr int kColumns = 6, kRows = 5;

// Puts the row before the column, against the order of the parameters: c = 2, r = 1 gives "V1_2".
// The lot and the tap script both build their names here, so a tap finds its vehicle.
std::string ColumnRowName(int c, int r) {
    std::string name = std::to_string(r);
    name.insert(0, 1, 'V');
    name += '_';
    name += std::to_string(c);
    return name;
}

std::string BenchLevel() {
    Json lot = Json::array(), slots = Json::array(), usable = Json::array();
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // A chessboard of the two kinds: three of each in a row of six, 15 of each in all.
            const char* kind = (r + c) % 2 ? "van" : "car";
            // Row 0 lies at z = 3.5, nearest the slots at z = 11, and row 4 at z = -8.5. Columns
            // run from x = -7.5 to 7.5.
            lot.push_back({{"prefab", std::string("prefabs/") + kind + ".json"},
                           {"name", ColumnRowName(c, r)},
                           {"position", {-7.5 + 3 * c, 1, 3.5 - 3 * r}}});
        }
    for (int i = 0; i < kColumns * kRows; ++i) {
        std::string name = std::to_string(i + 1);
        name.insert(name.begin(), 'S');
        // One slot for each vehicle, from S1 at x = -6 to S30 at x = 52.
        slots.push_back({{"prefab", "prefabs/slot.json"}, {"name", name}, {"position", {-6 + 2 * i, 1, 11}}});
        // ParkingManager is given its slots by path, so these must follow the names of the
        // children placed under Slots.
        usable.push_back("/Level/Slots/" + name);
    }
    Json ov = {{"Managers", {{"components", Json::array({{{"type", "ParkingManager"}, {"slots", usable}}})}}},
               {"Slots", {{"children", slots}}},
               {"Lot", {{"children", lot}}}};
    return Json{{"objects", Json::array({{{"prefab", "prefabs/level.json"}, {"name", "Level"}, {"overrides", ov}}})}}
        .dump();
}

void BM_PuzzleLevelToTheWin(benchmark::State& state) {
    BenchAssets assets;
    // Hides the asset folder's own build list; the path in it must equal the key of the generated
    // level below.
    assets.files["build.json"] = R"({"scenes": ["bench/level30.json"]})";
    assets.files["bench/level30.json"] = BenchLevel();
    std::vector<ScriptedTap> taps;
    double t = 0.5;
    // One tap every half second, row by row from the front: V0_0 at 0.5 s, V1_0 at 3.5 s, V4_5 at
    // 15 s.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c, t += 0.5) taps.push_back({t, "Level/Lot/" + ColumnRowName(c, r), 0});

    double simulated = 0;
    std::int64_t frames = 0;
    bool allWon = true;
    for (auto _ : state) {
        // A new runner with the same argument for each iteration, built and destroyed inside the
        // timed loop, so its set-up counts towards the figure.
        FixedStepRunner runner(1);
        WinWatch watch;
        runner.engine().events().SetSink(&watch);
        runner.SetTaps(taps);
        std::string error;
        if (!runner.Start(assets, nullptr, 0, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        while (!watch.won && runner.engine().clock().realTime < 120) runner.StepOnce();
        // The loop above also ends at 120 simulated seconds, so a level that is never won cannot
        // hang the benchmark; one such run turns this false for good.
        allWon &= watch.won;
        simulated += runner.engine().clock().realTime;
        frames += runner.engine().clock().frameCount;
    }
    if (!allWon) state.SkipWithError("the level was not won within 120 simulated seconds");
    // A rate counter is divided by the measured time of all iterations together, which is why the
    // simulated seconds are summed and not averaged.
    state.counters["sim_s_per_wall_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["frames_per_wall_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["sim_s_per_level"] = simulated / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PuzzleLevelToTheWin)->Unit(benchmark::kMillisecond);

// The share of the figure above that goes to loading the level and placing its passengers.
void BM_PuzzleLevelLoad(benchmark::State& state) {
    BenchAssets assets;
    assets.files["build.json"] = R"({"scenes": ["bench/level30.json"]})";
    assets.files["bench/level30.json"] = BenchLevel();
    for (auto _ : state) {
        FixedStepRunner runner(1);
        std::string error;
        if (!runner.Start(assets, nullptr, 0, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The first step is timed along with the load. No taps are set, so no play is counted.
        runner.StepOnce();
    }
}
BENCHMARK(BM_PuzzleLevelLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace clearlot
