#pragma once
// Decides whether a level can be won without power-ups for one seed, and
// finds the taps that win it.
//
// The drawn colours, the queue's order, the slot count and the garages are
// read from the real game after its set-up frames; each vehicle's blockers
// come from ray tests against the loaded scene's colliders. The search then
// runs a turn-based model of the board: a tap on a free vehicle puts it in the
// first free slot, head passengers board the earliest parked vehicle of their
// colour until none matches, full vehicles leave, and the level is lost when
// every usable slot holds a vehicle and none matches the head. Replay() plays
// a line in the game itself, each tap once the board has come to rest, which
// is how the tests hold the model to the game.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ColorEnum.h"
#include "game/ScriptedTap.h"
#include "platform/Backends.h"

namespace clearlot {
class Engine;
class FixedStepRunner;
}  // namespace clearlot

namespace clearlot::levels {

struct ModelVehicle {
    std::string path;  // tap target
    ColorEnum color = ColorEnum::none;
    int seats = 0;
    int garage = -1;       // index into Model::garages for a vehicle queued inside one
    int garageIndex = -1;  // its place in that garage's queue
    // Vehicles that stand in its lane before anything else its ray meets, in
    // order of distance; it is free once all of them have gone.
    std::vector<int> blockers;
    // Garages whose released vehicle, standing at the door, would be in its lane.
    std::vector<int> doorBlockers;
    bool operator==(const ModelVehicle&) const = default;
};

struct ModelGarage {
    std::string path;
    std::vector<int> queue;      // front first
    std::vector<int> obstacles;  // vehicles that must leave before the first release
    bool operator==(const ModelGarage&) const = default;
};

struct Model {
    int capacity = 0;  // usable slots
    std::vector<ModelVehicle> vehicles;
    std::vector<ModelGarage> garages;
    std::vector<ColorEnum> queue;  // passengers, head first
    // The tutorial hand's vehicles in its order: the first taps must follow it,
    // since only the vehicle under the hand has its collider on.
    std::vector<int> tutorial;
    bool operator==(const Model&) const = default;
};

// Reads the model from a level scene whose queue has been laid out (one frame
// after creation). Nothing, with `error` set, when the scene is no level or
// holds more vehicles than the search can track.
std::optional<Model> ReadModel(Engine& engine, std::string* error);

// Loads `sceneText` into `runner`'s engine (prefabs and materials from
// `assets`, which must outlive the run) and steps it until the queue is laid out.
bool LoadLevelScene(FixedStepRunner& runner, IAssetSource& assets, const std::string& sceneText,
                    const std::string& label, std::string* error);
// Steps until the queue is laid out (at most a second).
bool WaitForLayout(FixedStepRunner& runner);

struct SolveOptions {
    std::int64_t maxNodes = 3'000'000;  // states expanded before giving up
};

struct Solution {
    bool won = false;
    bool decided = true;     // false when the node budget ran out first
    std::vector<int> taps;   // the winning line, or the line that boarded most
    int boarded = 0;         // passengers boarded along `taps`
    int gone = 0;            // vehicles tapped out along `taps`
    std::int64_t nodes = 0;  // states expanded
};

Solution Solve(const Model& model, const SolveOptions& options = {});

// Plays `model`'s line forward in the model: the passengers boarded and
// whether it ends in a win (for tests of the search itself).
struct ModelOutcome {
    bool won = false;
    bool lost = false;
    bool legal = true;  // every tap hit a free vehicle while a slot was free
    int boarded = 0;
};
ModelOutcome PlayInModel(const Model& model, const std::vector<int>& taps);

// The model played one tap at a time, for players that choose as they go.
// A board with no tappable vehicle left and the level not won is lost: every
// slot holds a vehicle nobody at the head wants, or what is left blocks itself.
class ModelGame {
public:
    explicit ModelGame(const Model& model);  // `model` must outlive the game
    ~ModelGame();
    // A copy is a game of its own from the same position, for players that
    // try taps before they choose; it shares the board's fixed facts.
    ModelGame(const ModelGame& other);
    ModelGame& operator=(const ModelGame& other);

    // Vehicles a tap would send to a slot now, in vehicle order.
    std::vector<int> Tappable() const;
    // Whether any is: the same as !Tappable().empty(), without listing them.
    bool AnyTappable() const;
    // The colour the head of the queue waits for; none once everyone boarded.
    ColorEnum Head() const;
    // Taps a vehicle of Tappable(); false (and nothing changes) for any other.
    bool Tap(int vehicle);
    bool Won() const;
    bool Over() const { return Won() || Tappable().empty(); }
    int boarded() const;
    int parked() const;  // vehicles standing in the slots
    const Model& model() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The board has come to rest: nothing drives, boards, departs or leaves a
// garage, and no loss test is waiting.
bool BoardAtRest(Engine& engine);

struct ReplayResult {
    bool won = false;
    bool lost = false;
    int tapsDelivered = 0;
    std::vector<ScriptedTap> timeline;  // when each tap was queued, as a tap script
    std::optional<std::string> brokenInvariant;
};
struct ReplayOptions {
    double limitSeconds = 600;  // real time of the run
    bool checkInvariants = false;
    double settleSeconds = 0.1;  // rest held before the next tap
    // Called after every step; return false to stop.
    std::function<bool()> afterStep;
};
// Taps `targets` one by one into the running level, each once the board has
// been at rest for `settleSeconds`, then runs until the level ends or the
// board rests with nothing left to tap.
ReplayResult Replay(FixedStepRunner& runner, const std::vector<std::string>& targets,
                    const ReplayOptions& options = {});

std::vector<std::string> TapTargets(const Model& model, const std::vector<int>& taps);

// A tap script ("seconds target" per line) for `timeline`.
std::string TapScriptText(const std::vector<ScriptedTap>& timeline);

}  // namespace clearlot::levels

namespace clearlot::levels {

// One seed of one level: the game set up with that seed, its model and the search.
struct SeedRun {
    bool ok = false;
    std::string error;
    Model model;
    Solution solution;
};
SeedRun SolveSeed(IAssetSource& assets, const std::string& sceneText, const std::string& label, std::uint64_t seed,
                  const SolveOptions& options = {});

// A level set up once, from which the model of any seed follows. On creation
// the seed decides only the vehicles' colours and the order of the queue, so
// those are drawn again the way the game draws them; the lanes, garages, slots
// and tutorial read from the one set-up are the same for every seed.
class LevelModels {
public:
    static std::optional<LevelModels> Read(IAssetSource& assets, const std::string& sceneText, const std::string& label,
                                           std::string* error);
    Model ForSeed(std::uint64_t seed) const;

private:
    Model base_;
    std::vector<int> place_;  // each model vehicle's place in the vehicle set's list on creation
    bool canShuffle_ = false;
    float shuffleIntensity_ = 0;
};
SeedRun SolveSeed(const LevelModels& level, std::uint64_t seed, const SolveOptions& options = {});

}  // namespace clearlot::levels
