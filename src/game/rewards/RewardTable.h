#pragma once
// What each reward of a rewarded video pays. Every subsystem that offers a
// reward registers its payout here; the ad orchestrator only looks the
// pending reward up once the video has paid.
#include <array>
#include <cstddef>

#include "core/Hook.h"
#include "game/rewards/AdStates.h"

namespace clearlot {

class Engine;

class RewardTable {
public:
    using Payout = Hook<void(Engine&)>;

    // A later registration of the same reward replaces the earlier one.
    static void Register(AdStates reward, std::function<void(Engine&)> payout);
    // Runs the payout of `reward`; a reward nobody registered (or None) pays nothing.
    static void Pay(AdStates reward, Engine& engine);
    static bool Registered(AdStates reward);

private:
    static inline std::array<Payout, EnumNames<AdStates>::names.size()> payouts_;
};

}  // namespace clearlot
