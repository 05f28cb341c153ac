// The solver deciding one seed of the last shipped level (the largest lot,
// two garages). "Solve" is the search alone on a model read once; "SolveSeed"
// adds loading the scene, the set-up frames and reading the model, which is
// what one seed of `clearlot-levels solve --seed` costs; the win-rate report
// sets each level up once and pays "SolveSetUp" per seed.
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "frontends/common/OverlayAssets.h"
#include "game/FixedStepRunner.h"
#include "levels/Solver.h"

namespace clearlot::levels {
namespace {

const char* kScene = "scenes/levels/level_50.json";
constexpr std::uint64_t kSeed = 7;
// Seeds 7 (a quick win), 32 (the hardest won seed of 1-200) and 125 (the
// largest search of 1-200, lost) via the benchmark argument.

// Level 50's built scene; nothing (and the benchmark skipped) when it is missing.
std::optional<std::string> Level50Scene(benchmark::State& state, OverlayAssets& assets) {
    auto scene = assets.ReadText(kScene);
    if (!scene) state.SkipWithError("level 50's scene is missing: run clearlot-levels build");
    return scene;
}

void BM_SolveLevel50(benchmark::State& state) {
    OverlayAssets assets;
    auto scene = Level50Scene(state, assets);
    if (!scene) return;
    SeedRun run = SolveSeed(assets, *scene, kScene, static_cast<std::uint64_t>(state.range(0)));
    if (!run.ok) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    Solution s;
    for (auto _ : state) {
        s = Solve(run.model);
        benchmark::DoNotOptimize(s.nodes);
    }
    state.counters["vehicles"] = static_cast<double>(run.model.vehicles.size());
    state.counters["states"] = static_cast<double>(s.nodes);
    state.counters["won"] = s.won ? 1 : 0;
}
BENCHMARK(BM_SolveLevel50)->Arg(7)->Arg(32)->Arg(125)->Unit(benchmark::kMillisecond);

void BM_SolveSeedLevel50(benchmark::State& state) {
    OverlayAssets assets;
    auto scene = Level50Scene(state, assets);
    if (!scene) return;
    for (auto _ : state) {
        SeedRun run = SolveSeed(assets, *scene, kScene, kSeed);
        benchmark::DoNotOptimize(run.solution.won);
    }
}
BENCHMARK(BM_SolveSeedLevel50)->Unit(benchmark::kMillisecond);

// The scene's set-up alone, for the seed of BM_SolveLevel50/7: the scene
// loaded and laid out and the model read. The report pays it once per level
// and worker, and the replay of --seed once.
void BM_SolveSceneSetUpLevel50(benchmark::State& state) {
    OverlayAssets assets;
    auto scene = Level50Scene(state, assets);
    if (!scene) return;
    for (auto _ : state) {
        FixedStepRunner runner(kSeed);
        std::string error;
        if (!LoadLevelScene(runner, assets, *scene, kScene, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        auto model = ReadModel(runner.engine(), &error);
        benchmark::DoNotOptimize(model);
    }
}
BENCHMARK(BM_SolveSceneSetUpLevel50)->Unit(benchmark::kMillisecond);

// What the report's every seed pays before its search: the seed's model
// drawn from the level set up once.
void BM_SolveSetUpLevel50(benchmark::State& state) {
    OverlayAssets assets;
    auto scene = Level50Scene(state, assets);
    if (!scene) return;
    std::string error;
    auto level = LevelModels::Read(assets, *scene, kScene, &error);
    if (!level) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        Model model = level->ForSeed(kSeed);
        benchmark::DoNotOptimize(model.queue.data());
    }
}
BENCHMARK(BM_SolveSetUpLevel50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace clearlot::levels
