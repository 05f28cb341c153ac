#pragma once
// --autoplay: the active level played by the solver's line for the run's seed
// (the winning one, or where no win exists the line that boards the most
// passengers), each tap once the board has come to rest.
#include "game/FixedStepRunner.h"

namespace clearlot::levels {

// Runs until `untilSeconds` of real time. Returns 0, or 3 when
// `checkInvariants` finds a broken invariant (named on stderr).
int AutoPlay(FixedStepRunner& runner, double untilSeconds, bool checkInvariants);

}  // namespace clearlot::levels
