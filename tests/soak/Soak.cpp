// Random play over the shipped levels: every level scene of the build, several
// seeds each, random taps on the vehicles and buttons on screen at random
// moments, with the board's invariants checked after every step (the checks
// of --check-invariants). A level left neither won nor lost must still have a
// vehicle that a tap moves; one that has none is a softlock.
//
// Each failure is printed with the taps that led to it, as a taps file and the
// command that replays it in the real program.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/board/GameManager.h"
#include "game/board/Garage.h"
#include "game/Invariants.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/UI.h"
#include "frontends/common/FileAssetSource.h"
#include "core/Numbers.h"
#include "game/FixedStepRunner.h"
#include "levels/Solver.h"
#include "game/powerups/PowerUps.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/UIManager.h"
#include "game/progression/RateUsController.h"

namespace {

using namespace clearlot;

constexpr const char* kUsage =
    "Usage: clearlot_soak [--assets DIR] [--seeds N] [--first-seed N] [--seconds S] [--levels A-B] [--every K] "
    "[--verbose]\n"
    "Random play of every level scene (or every K-th of A to B), N seeds each, S simulated seconds a run.\n"
    "Exit status 0 when every run held its invariants and ended won, lost or with a movable vehicle; 1 otherwise.\n";

struct Options {
    std::string assets = CLEARLOT_ASSET_DIR;
    std::uint64_t seeds = 3;
    std::uint64_t firstSeed = 1;
    std::uint64_t seconds = 60;
    std::uint64_t firstLevel = 1, lastLevel = 0;  // 0: up to the last level scene
    std::uint64_t every = 1;
    bool verbose = false;
};

// Silences the game's developer log; a soak reads the board, not the chatter.
class NullLog final : public ILogSink {
public:
    void Write(LogLevel, std::string_view) override {}
};

// What a tap can reach now: vehicles of the lot that are shown, and buttons
// that are shown and take clicks.
// A finger reaches a vehicle through its collider: one switched off (the
// tutorial keeps all but the hand's vehicle so) cannot be tapped, although a
// tap by path would still reach it.
bool Tappable(const Vehicle& v) {
    const BoxCollider* c = v.object().GetComponent<BoxCollider>();
    return c && c->isActiveAndEnabled();
}
std::vector<std::string> Vehicles(Engine& engine) {
    std::vector<std::string> out;
    for (Vehicle* v : engine.FindObjectsOfType<Vehicle>(false))
        if (Tappable(*v)) out.push_back(v->object().Path());
    return out;
}
std::vector<std::string> Buttons(Engine& engine) {
    std::vector<std::string> out;
    // Skip is always on screen and ends the level unplayed; every other button is fair game.
    for (Button* b : engine.FindObjectsOfType<Button>(false))
        if (b->isActiveAndEnabled() && b->interactable && b->object().name != "SkipButton")
            out.push_back("ui:" + b->object().name);
    return out;
}

bool Won() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->GetAlreaduCalled();
}
bool Lost() {
    GameManager* gm = GameManager::instance.get();
    return gm && gm->gameOver && !gm->GetAlreaduCalled();
}
// A panel over the lot takes the taps until it is closed; that is a pause, not a softlock.
bool PanelShown(Engine& engine) {
    PowerUps* pu = PowerUps::Instance();
    if (pu && pu->panel && pu->panel->activeInHierarchy()) return true;
    if (UIManager* ui = UIManager::instance.get())
        for (auto* p :
             {&ui->winPanel, &ui->gameOverPanle, &ui->outOfSlotPanel, &ui->outOfSlotFailPanel, &ui->shopPanel})
            if (*p && (*p)->activeInHierarchy()) return true;
    // The pause panel and the rating dialog (which opens by itself 20 s into
    // a scene) hold game time still, a vehicle on its way included.
    if (PauseMenu* pause = PauseMenu::instance.get(); pause && pause->panel && pause->panel->activeInHierarchy())
        return true;
    for (RateUsController* r : engine.FindObjectsOfType<RateUsController>(true))
        if (r->rateUsPanel && r->rateUsPanel->activeInHierarchy()) return true;
    // Any other backdrop that takes the taps (a power-up's introduction, an ad).
    return AnyPanelOpen(engine);
}

struct Outcome {
    bool ok = true;
    std::string what;
    std::string how = "open, a vehicle moves";  // or won, lost, on the map, a panel open
};

class TapWatch final : public IEventSink {
public:
    void WriteLine(std::string_view json) override {
        if (json.find("\"event\":\"vehicle_tapped\"") == std::string_view::npos) return;
        last = std::string(json);
    }
    std::string last;
};

// Taps each vehicle still in the lot, one at a time with the board at rest
// in between, until one of them moves (drives out or lunges).
Outcome CheckNotSoftlocked(FixedStepRunner& runner, TapWatch& taps) {
    Engine& engine = runner.engine();
    VehicleController* vc = VehicleController::instance.get();
    if (!vc || !GameManager::instance.get()) return {};
    std::vector<std::string> paths;
    int standing = 0;
    for (auto& h : vc->vehicles)
        if (h && h->object().activeInHierarchy()) {
            ++standing;
            if (Tappable(*h)) paths.push_back(h->object().Path());
        }
    if (standing == 0) return {};  // every vehicle is on its way out; the win comes
    if (paths.empty())
        return {false, "softlock: neither won nor lost, and no vehicle in the lot can be reached by a tap"};
    std::string results;
    for (const std::string& path : paths) {
        taps.last.clear();
        engine.input().QueueScriptedTap(path);
        runner.StepOnce();
        if (taps.last.find("\"result\":\"drive\"") != std::string::npos ||
            taps.last.find("\"result\":\"blocked\"") != std::string::npos ||
            taps.last.find("\"result\":\"helicopter\"") != std::string::npos)
            return {};
        // "no_slot" is fair only while a slot is still to be freed; the loss test judges a full lot.
        if (taps.last.find("\"result\":\"no_slot\"") != std::string::npos) return {};
        results += "\n    " + (taps.last.empty() ? path + ": no tap event" : taps.last);
        for (int i = 0; i < 600 && !levels::BoardAtRest(engine); ++i) runner.StepOnce();
    }
    return {false, "softlock: neither won nor lost, and no vehicle moves when tapped:" + results};
}

Outcome PlayOne(FileAssetSource& assets, int scene, std::uint64_t seed, double seconds, std::vector<ScriptedTap>& log) {
    FixedStepRunner runner(seed);
    Engine& engine = runner.engine();
    NullLog quiet;
    TapWatch watch;
    engine.log().SetSink(&quiet);
    engine.events().SetSink(&watch);
    std::string error;
    if (!runner.Start(assets, nullptr, scene, &error)) return {false, "does not start: " + error};

    std::mt19937_64 rng(seed * 1000003u + static_cast<std::uint64_t>(scene));
    std::uniform_real_distribution<double> gap(0.02, 0.9);
    double nextTap = 0.4 + gap(rng);
    std::string broken;
    auto check = [&] {
        if (auto b = FirstBrokenInvariant(engine)) {
            broken = *b;
            return false;
        }
        return true;
    };
    while (engine.clock().realTime < seconds) {
        if (engine.clock().realTime + Engine::kFixedStep >= nextTap) {
            // Mostly vehicles: a button now and then (power-ups, panels, restart,
            // skip) keeps a run on the board long enough to play it.
            std::vector<std::string> targets = Vehicles(engine);
            if (targets.empty() || std::uniform_int_distribution<int>(0, 9)(rng) == 0) targets = Buttons(engine);
            if (targets.empty()) targets = Vehicles(engine);
            if (!targets.empty()) {
                const std::string& t = targets[std::uniform_int_distribution<std::size_t>(0, targets.size() - 1)(rng)];
                engine.input().QueueScriptedTap(t);
                log.push_back({engine.clock().realTime + Engine::kFixedStep, t, static_cast<int>(log.size()) + 1});
            }
            nextTap += gap(rng);
        }
        runner.StepOnce();
        if (!check())
            return {false, "invariant " + broken + " broken at frame " + std::to_string(engine.clock().frameCount)};
        // A win's "next", skip or the map lead on to other scenes; play goes on there.
    }
    std::string where =
        engine.activeSceneIndex() == scene ? "" : " (in scene " + std::to_string(engine.activeSceneIndex()) + ")";
    if (!GameManager::instance.get()) return {true, "", "on the map" + where};
    if (Won()) return {true, "", "won" + where};
    if (Lost()) return {true, "", "lost" + where};
    // Let the last taps play out, as a player would wait, then look for a way on.
    for (int i = 0; i < 10 * 120 && !levels::BoardAtRest(engine); ++i) {
        runner.StepOnce();
        if (!check())
            return {false, "invariant " + broken + " broken at frame " + std::to_string(engine.clock().frameCount)};
    }
    // A panel left open by the random taps is closed as a player would, then the lot is judged.
    for (int attempt = 0; attempt < 3 && PanelShown(engine) && !Won() && !Lost(); ++attempt) {
        for (const std::string& b : Buttons(engine))
            if (b.find("Close") != std::string::npos) engine.input().QueueScriptedTap(b);
        for (int i = 0; i < 5 * 120; ++i) {
            runner.StepOnce();
            if (!check())
                return {false, "invariant " + broken + " broken at frame " + std::to_string(engine.clock().frameCount)};
        }
    }
    if (Won()) return {true, "", "won" + where};
    if (Lost()) return {true, "", "lost" + where};
    if (PanelShown(engine)) return {true, "", "a panel open" + where};
    if (!levels::BoardAtRest(engine)) return {false, "the board never came to rest after the last tap"};
    return CheckNotSoftlocked(runner, watch);
}

bool ParseRange(const std::string& v, std::uint64_t& a, std::uint64_t& b) {
    std::size_t dash = v.find('-');
    if (dash == std::string::npos) return ParseDecimalUnsigned(v, INT_MAX, a) && ParseDecimalUnsigned(v, INT_MAX, b);
    return ParseDecimalUnsigned(v.substr(0, dash), INT_MAX, a) && ParseDecimalUnsigned(v.substr(dash + 1), INT_MAX, b);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
        bool ok = true;
        if (a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--assets") {
            o.assets = value();
            ok = !o.assets.empty();
        } else if (a == "--seeds") {
            ok = ParseDecimalUnsigned(value(), 100000, o.seeds) && o.seeds > 0;
        } else if (a == "--first-seed") {
            ok = ParseDecimalUnsigned(value(), UINT64_MAX / 2, o.firstSeed);
        } else if (a == "--seconds") {
            ok = ParseDecimalUnsigned(value(), 100000, o.seconds) && o.seconds > 0;
        } else if (a == "--levels") {
            ok = ParseRange(value(), o.firstLevel, o.lastLevel) && o.firstLevel >= 1 && o.lastLevel >= o.firstLevel;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--every") {
            ok = ParseDecimalUnsigned(value(), 1000, o.every) && o.every > 0;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "clearlot_soak: bad argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }

    FileAssetSource assets(o.assets);
    int sceneCount = 0;
    {
        FixedStepRunner probe(1);
        std::string error;
        if (!probe.Start(assets, nullptr, 0, &error)) {
            std::fprintf(stderr, "clearlot_soak: %s\n", error.c_str());
            return 2;
        }
        sceneCount = probe.engine().sceneCount();
    }
    // Level L plays scene L + 1; scenes from 2 up are levels (the pool included).
    std::uint64_t last = o.lastLevel ? std::min<std::uint64_t>(o.lastLevel, sceneCount - 2) : sceneCount - 2;
    int runs = 0, failures = 0;
    for (std::uint64_t level = o.firstLevel; level <= last; level += o.every) {
        int scene = static_cast<int>(level + 1);
        for (std::uint64_t k = 0; k < o.seeds; ++k) {
            std::uint64_t seed = o.firstSeed + k;
            std::vector<ScriptedTap> taps;
            Outcome r = PlayOne(assets, scene, seed, static_cast<double>(o.seconds), taps);
            ++runs;
            if (o.verbose)
                std::printf("scene %d seed %llu: %s after %zu taps\n", scene, static_cast<unsigned long long>(seed),
                            r.ok ? r.how.c_str() : "FAILED", taps.size());
            if (r.ok) continue;
            ++failures;
            std::string file =
                (std::filesystem::temp_directory_path() /
                 ("clearlot-soak-scene" + std::to_string(scene) + "-seed" + std::to_string(seed) + ".taps"))
                    .string();
            std::ofstream(file) << levels::TapScriptText(taps);
            std::printf(
                "FAIL scene %d seed %llu: %s\n  replay: clearlot --headless --scene %d --seed %llu --taps %s "
                "--until %llu --check-invariants\n",
                scene, static_cast<unsigned long long>(seed), r.what.c_str(), scene,
                static_cast<unsigned long long>(seed), file.c_str(), static_cast<unsigned long long>(o.seconds + 12));
        }
    }
    std::printf("soak: %d runs, %d failed\n", runs, failures);
    return failures ? 1 : 0;
}
