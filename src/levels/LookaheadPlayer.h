#pragma once
// A player who thinks a few taps ahead: before each tap it tries every tap
// it could make and, after each, every line of the next few taps, and takes
// one whose best line ends furthest along (a loss within sight counts as the
// worst end, a win as the best). Ties go to its own random stream.
//
// It sits between the greedy player, who sees only the head of the queue,
// and perfect play, which sees to the end: on a board where the greedy
// player always fills the row, the lookahead player still wins when the
// trap is no deeper than it looks.
#include <cstdint>

#include "levels/PlayerModels.h"
#include "levels/Solver.h"

namespace clearlot::levels {

// Taps looked at before each choice, the choice itself included.
constexpr int kLookaheadDepth = 3;

PlayerGame PlayLookahead(const Model& model, std::uint64_t seed, int depth = kLookaheadDepth);

}  // namespace clearlot::levels
