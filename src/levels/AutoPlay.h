#pragma once
// --autoplay: the active level played by the solver's line for the run's seed
// (the winning one, or where no win exists the line that boards the most
// passengers), each tap once the board has come to rest.
#include "game/FixedStepRunner.h"

namespace clearlot::levels {

// Runs until `untilSeconds` of real time, or with `stopOnceDecided` until
// kDecidedTail seconds after the level is won or lost (the closing panel and
// sound have come), whichever is first. Returns 0, or 3 when
// `checkInvariants` finds a broken invariant (named on stderr).
constexpr double kDecidedTail = 3;
int AutoPlay(FixedStepRunner& runner, double untilSeconds, bool checkInvariants, bool stopOnceDecided = false);

}  // namespace clearlot::levels
