#pragma once
// The ads the game's subsystems ask for. A subsystem below the ad
// orchestrator names what a rewarded video would pay for, never the
// orchestrator: the ads subsystem answers these once it is registered.
#include "core/Hook.h"
#include "game/rewards/AdStates.h"

namespace clearlot {

class Engine;

struct AdRequests {
    // A rewarded video paying `reward`; false when no orchestrator is there to ask.
    static inline Hook<bool(AdStates)> rewardedVideo;
    // An interstitial, if the pacing lets one through.
    static inline Hook<void()> interstitial;
    // The interstitial that follows a won level (from the third level on).
    static inline Hook<void(Engine&)> afterLevelWon;
};

}  // namespace clearlot
