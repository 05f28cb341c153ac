#pragma once
// The queue of passengers: one per seat, ordered once by a colour-grouped
// partial shuffle, laid out on 24 points along an L-shaped line, and the
// boarding chain that sends the head passenger to a matching parked vehicle.
#include <vector>

#include "core/Handle.h"
#include "core/Vec3.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Random.h"
#include "engine/Routine.h"

namespace clearlot {

class Player;
class Vehicle;

class PlayerManager final : public Component {
    CLEARLOT_COMPONENT(PlayerManager)
public:
    static inline Handle<PlayerManager> instance;
    static constexpr int kVisibleQueue = 24;

    // Every passenger that has not started to board, head first.
    std::vector<Handle<Player>> playersInScene;
    // The hidden waiting passengers behind the visible queue.
    std::vector<Handle<Player>> totalPlayerList;
    // The visible queue; entry i stands on (or walks to) queue point i.
    std::vector<Handle<Player>> activePlayerList;
    Handle<SceneObject> PlayerTemplate;
    Handle<SceneObject> spawnPoint;
    Handle<SceneObject> pickPoint;
    Vec3 midPoint{};
    bool canShuffle = true;
    float shuffleIntensity = 0.5f;
    std::vector<Vec3> pointsBetweenMidAndPick;
    std::vector<Vec3> pointsBetweenMidAndSpawn;
    std::vector<Vec3> allPoints;
    // A boarding chain is running.
    bool isColormatched = false;
    RoutineHandle _rout;

    void Describe(FieldVisitor& f) override {
        f("PlayerTemplate", PlayerTemplate);
        f("spawnPoint", spawnPoint);
        f("pickPoint", pickPoint);
        f("canShuffle", canShuffle);
        f("shuffleIntensity", shuffleIntensity);
    }
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    void InstantiatePlayers(const std::vector<Handle<Vehicle>>& vehicles);
    void GeneratePoints();
    static std::vector<Vec3> GeneratePointsBetween(Vec3 start, Vec3 end, int numberOfPoints);
    Routine PlayerMovement();
    std::vector<Handle<Player>> ShufflePlayerListBasedOnColor(const std::vector<Handle<Player>>& list, float intensity);
    std::vector<Handle<Player>>& ShuffleWithIntensity(std::vector<Handle<Player>>& list, float intensity);
    void AnyCarColorMatched();
    Routine RepositionPlayers(Player* player);
    void ShufflePlayerList();
    void UpdatePlayerPos(int posCount);

    // Every passenger this queue made, in creation order.
    const std::vector<Handle<Player>>& createdPlayers() const { return createdPlayers_; }
    // The queue has been ordered and laid out (one frame after the passengers were made).
    bool LayoutStarted() const { return layoutStarted_; }
    // A boarding chain runs, or the loss test it started is still waiting.
    bool BoardingOrLossTestPending() const { return isColormatched || _rout.IsRunning(); }
    // Reach of the shuffles, kept within 0…1.
    static float ClampIntensity(float intensity);

private:
    Rng& Random();

    std::vector<Handle<Player>> createdPlayers_;
    Rng rng_;
    bool rngReady_ = false;
    bool layoutStarted_ = false;
};

}  // namespace clearlot
