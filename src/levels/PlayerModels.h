#pragma once
// Three simple players, as a measure of how hard a level is for a person: the
// solver tells whether a seed can be won at all, these tell whether it is won
// without seeing to the end.
//
//   random: taps any vehicle that would drive out to a slot, each as likely;
//   greedy: taps a vehicle of the colour the head of the queue waits for when
//           one can drive out, else any that can, each as likely;
//   lookahead: tries the taps it could make a few taps deep and takes one
//           whose best line ends furthest along (LookaheadPlayer.h).
//
// All play the solver's model of the rules (Solver.h) and draw from their own
// random stream derived from the seed, so a seed gives the same game every
// time and the game's own draws are not disturbed.
#include <cstdint>
#include <vector>

#include "levels/Solver.h"

namespace clearlot::levels {

enum class PlayerKind { Random, Greedy, Lookahead };

const char* PlayerName(PlayerKind kind);  // "random", "greedy", "lookahead"

struct PlayerGame {
    bool won = false;
    std::vector<int> taps;  // in order
    int boarded = 0;        // passengers boarded when the game ended
};

PlayerGame PlayAs(PlayerKind kind, const Model& model, std::uint64_t seed);

}  // namespace clearlot::levels
