// One engine frame of a busy level and of the same level ten times larger.
//
// The level: boxes with colliders driving round a ring of trigger volumes
// (so contacts begin and end every few frames), idle objects that only sit in
// the hierarchy, and tweens that run all the time (each restarts from its
// completion, as the game's looping animations do). Scale 1 is about what a
// large level holds: 30 moving boxes, 30 triggers, 150 idle objects, 100
// tweens. Scale 10 multiplies every count.
//
// This file holds the bench program's main: after Google Benchmark's own
// table it prints both frame times and their ratio, and how many times faster
// than real time the puzzle level played.
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Tween.h"

namespace clearlot {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Drives its object round a circle on the ground, turning to face along it.
class BenchOrbiter final : public Component {
    CLEARLOT_COMPONENT(BenchOrbiter)
public:
    float radius = 10;
    float angle = 0;            // radians
    float angularSpeed = 0.8f;  // radians per second

    void OnFrame() override {
        angle += static_cast<float>(angularSpeed * engine().clock().deltaTime);
        object().SetLocalPosition(Vec3{radius * std::cos(angle), 0.5f, radius * std::sin(angle)});
        object().SetLocalEulerAngles(Vec3{0, static_cast<float>(-angle * 180 / kPi), 0});
    }
};

// Counts contacts, so the compiler cannot drop the work and the run can show it happened.
class BenchContactCounter final : public Component {
    CLEARLOT_COMPONENT(BenchContactCounter)
public:
    static inline std::int64_t contacts = 0;
    void OnTriggerEntered(Collider&) override { ++contacts; }
};

// A bobbing tween that starts again when it completes.
void StartBob(SceneObject& object, float low, float high) {
    tween::LocalMoveY(object, high, 1.5).SetEase(Ease::InOutSine).OnComplete([&object, low, high] {
        StartBob(object, high, low);
    });
}

struct Level {
    std::unique_ptr<Engine> engine;
};

Level BuildLevel(int scale) {
    Level level;
    level.engine = std::make_unique<Engine>(1);
    Engine& e = *level.engine;
    const int moving = 30 * scale;
    const int triggers = 30 * scale;
    const int idle = 150 * scale;
    const int tweens = 100 * scale;
    // The ring grows with the count so that the density, and with it the
    // number of contacts per box, stays the same at every scale.
    const float radius = 10.0f * static_cast<float>(scale);

    SceneObject& ring = e.CreateObject("Ring");
    for (int i = 0; i < triggers; ++i) {
        double a = 2 * kPi * i / triggers;
        SceneObject& t = e.CreateObject("Trigger_" + std::to_string(i), &ring);
        t.SetLocalPosition(
            Vec3{radius * static_cast<float>(std::cos(a)), 0.5f, radius * static_cast<float>(std::sin(a))});
        auto& c = t.AddComponent<BoxCollider>();
        c.isTrigger = true;
        c.size = Vec3{0.6f, 1, 0.6f};
    }
    SceneObject& cars = e.CreateObject("Cars");
    for (int i = 0; i < moving; ++i) {
        SceneObject& car = e.CreateObject("Car_" + std::to_string(i), &cars);
        auto& box = car.AddComponent<BoxCollider>();
        box.size = Vec3{1, 1, 2};
        car.AddComponent<BenchContactCounter>();
        auto& o = car.AddComponent<BenchOrbiter>();
        o.radius = radius;
        // Every other car drives the other way, so that cars also cross triggers head-on.
        o.angle = static_cast<float>(2 * kPi * (i + 0.5) / moving);
        o.angularSpeed = (i % 2 ? -0.8f : 0.8f) / static_cast<float>(scale);
    }
    SceneObject& props = e.CreateObject("Props");
    std::vector<SceneObject*> idleObjects;
    for (int i = 0; i < idle; ++i) {
        SceneObject& p = e.CreateObject("Prop_" + std::to_string(i), &props);
        p.SetLocalPosition(Vec3{static_cast<float>(i % 40), 0, static_cast<float>(i / 40) + radius + 5});
        idleObjects.push_back(&p);
    }
    for (int i = 0; i < tweens; ++i) StartBob(*idleObjects[static_cast<std::size_t>(i) % idleObjects.size()], 0, 0.5f);
    return level;
}

void BM_EngineFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    Level level = BuildLevel(scale);
    Engine& e = *level.engine;
    // Past the first frames, so every hook has started and contacts are in their steady rhythm.
    for (int i = 0; i < 240; ++i) e.Step();
    BenchContactCounter::contacts = 0;
    for (auto _ : state) e.Step();
    state.counters["tweens"] = static_cast<double>(e.tweens().ActiveCount());
    state.counters["colliders"] = static_cast<double>(e.physics().colliderCount());
    state.counters["contacts_per_frame"] = benchmark::Counter(static_cast<double>(BenchContactCounter::contacts) /
                                                              static_cast<double>(state.iterations()));
    state.SetLabel("scale " + std::to_string(scale));
}
BENCHMARK(BM_EngineFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, for the closing comparison.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> microsPerFrame;
    std::map<std::string, double> timesRealTime;  // simulated seconds per wall second
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // With repetitions the median stands for the figure (it comes after the runs it sums up).
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred) {
                microsPerFrame[r.run_name.str()] = r.GetAdjustedRealTime() *
                                                   benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                                                   benchmark::GetTimeUnitMultiplier(r.time_unit);
                continue;
            }
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0) continue;
            microsPerFrame[r.benchmark_name()] = r.GetAdjustedRealTime() *
                                                 benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                                                 benchmark::GetTimeUnitMultiplier(r.time_unit);
            if (auto it = r.counters.find("sim_s_per_wall_s"); it != r.counters.end())
                timesRealTime[r.benchmark_name()] = it->second.value;
        }
    }
};

}  // namespace
}  // namespace clearlot

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    clearlot::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& m = reporter.microsPerFrame;
    auto small = m.find("BM_EngineFrame/1");
    auto large = m.find("BM_EngineFrame/10");
    if (small != m.end() && large != m.end() && small->second > 0)
        std::printf("engine frame: %.2f us at scale 1, %.2f us at scale 10, ratio %.1f\n", small->second, large->second,
                    large->second / small->second);
    if (auto level = reporter.timesRealTime.find("BM_PuzzleLevelToTheWin"); level != reporter.timesRealTime.end())
        std::printf("puzzle level: %.0f times faster than real time\n", level->second);
    // Each figure beside its anchor, measured in this same run.
    auto time = [&](const std::string& name) -> double {
        for (const char* suffix : {"", "/real_time"})
            if (auto it = m.find(name + suffix); it != m.end()) return it->second;
        return -1;
    };
    auto compare = [&](const std::string& what, const std::string& ours, const std::string& anchor, const char* label) {
        double a = time(ours), b = time(anchor);
        if (a > 0 && b > 0) std::printf("%s: %.3g us, %.2f x %s (%.3g us)\n", what.c_str(), a, a / b, label, b);
    };
    for (const char* n : {"30", "300", "3000"}) {
        compare(std::string("ray first hit, N = ") + n, std::string("BM_RayFirstHit_Engine/") + n,
                std::string("BM_RayFirstHit_Box2D/") + n, "Box2D's tree");
        compare(std::string("ray first hit, N = ") + n, std::string("BM_RayFirstHit_Engine/") + n,
                std::string("BM_RayFirstHit_PlainLoop/") + n, "a plain loop");
    }
    for (const char* n : {"30", "300"}) {
        compare(std::string("overlap step, ") + n + " x " + n, std::string("BM_OverlapStep_Engine/") + n,
                std::string("BM_OverlapStep_PlainLoop/") + n, "the plain 3-D all-pairs loop");
        compare(std::string("overlap step, ") + n + " x " + n, std::string("BM_OverlapStep_Engine/") + n,
                std::string("BM_OverlapStep_Box2D/") + n, "Box2D's step");
        compare(std::string("overlap step, ") + n + " x " + n, std::string("BM_OverlapStep_Engine/") + n,
                std::string("BM_OverlapStep_Box2DContacts/") + n, "Box2D's contact detection");
    }
    compare("solve report set-up, one seed of level 50", "BM_SolveSetUpLevel50", "BM_SolveLevel50/7", "the search");
    compare("solve report, level 50's scene set up (once a level and worker)", "BM_SolveSceneSetUpLevel50",
            "BM_SolveLevel50/7", "the search");
    compare("durable preference write", "BM_PrefsDurableWrite_File", "BM_PrefsDurableWrite_SqliteWalFull",
            "SQLite WAL FULL");
    compare("durable preference write, whole file each time", "BM_PrefsDurableWrite_FileWhole",
            "BM_PrefsDurableWrite_SqliteWalFull", "SQLite WAL FULL");
    compare("headless start, level 1", "BM_HeadlessStart_Game", "BM_HeadlessStart_EmptyProgram", "an empty program");
    compare("headless start, the largest level", "BM_HeadlessStart_LargestLevel", "BM_HeadlessStart_EmptyProgram",
            "an empty program");
    compare("window start to first frame", "BM_WindowFirstFrame_Game", "BM_WindowFirstFrame_MinimalSdlGl",
            "a minimal SDL2 + GL program");
    compare("window start to the first frame drawing the level", "BM_WindowFirstFrame_GameToTheLevel",
            "BM_WindowFirstFrame_MinimalSdlGl", "a minimal SDL2 + GL program");
    benchmark::Shutdown();
    return 0;
}
