#pragma once
// Whether the board has come to rest: nothing drives, boards, departs or
// leaves a garage, and no loss test is waiting. Garages and vehicles enter
// the roll when they are created and leave it when destroyed, so the answer
// looks at the few pieces that can be busy instead of searching the scene.
#include <functional>
#include <vector>

#include "core/Handle.h"

namespace clearlot {

class Engine;
class Garage;
class Vehicle;

class BoardState {
public:
    static bool AtRest(const Engine& engine);

    static void Add(Garage* g);
    static void Remove(const Garage* g);
    static void Add(Vehicle* v);
    static void Remove(const Vehicle* v);
    // Whether a shown vehicle of the engine's world passes `test`: the
    // vehicles a search of the scene would find, without the search.
    static bool AnyShownVehicle(const Engine& engine, const std::function<bool(const Vehicle&)>& test);

private:
    // Process-wide like the other game registries; each answer keeps to the
    // engine it is asked about, so several engines in one process stay apart.
    static std::vector<Handle<Garage>>& Garages();
    static std::vector<Handle<Vehicle>>& Vehicles();
};

}  // namespace clearlot
