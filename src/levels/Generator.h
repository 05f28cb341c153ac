#pragma once
// Makes a level from a target (GenerateTarget.h) and a seed: lays vehicles
// and garages out at random within the target's lot, then moves and turns
// them one at a time, keeping a change when the players' win rates come no
// further from what the target asks. Every layout is measured the way
// `clearlot-levels solve` measures a shipped level: the scene is built and
// set up in the game, and each seed's model is solved and played by the
// players. The search draws only from the seed's own random stream and
// counts its work in layouts, never in time, so a seed and a target always
// give the same level.
#include <cstdint>
#include <optional>
#include <string>

#include "levels/GenerateTarget.h"
#include "levels/LevelFile.h"
#include "platform/Backends.h"

namespace clearlot::levels {

struct WinRates {
    int seeds = 0;
    double perfect = 0, lookahead = 0, greedy = 0, random = 0;
};

struct GenerateOptions {
    int seeds = 200;      // seeds 1..N of the final measurement
    int quickSeeds = 50;  // seeds of the measurement that steers the search
    int layouts = 120;    // layouts measured on the quick seeds before giving up
    int starts = 8;       // of them, fresh random layouts before the search starts moving vehicles
    int stuckAfter = 30;  // layouts without a nearer one before a fresh start
};

struct GenerateResult {
    bool met = false;  // valid, perfect play at its floor and every asked rate within the band
    LevelDef level;
    WinRates rates;  // over the final seeds
    int layoutsTried = 0;
    std::string why;    // when not met: which rates are off, by how much
    std::string error;  // when no level at all could be made
};

// How far from the asked rates a rate counts as met.
constexpr double kTargetBand = 0.05;

GenerateResult Generate(IAssetSource& assets, const GenerateTarget& target, std::uint64_t seed,
                        const GenerateOptions& options = {});

struct MeasureOptions {
    int seeds = 200;
    bool lookahead = true;
    std::int64_t maxNodes = 3'000'000;  // the solver's budget a seed; undecided seeds count as lost
    // Stop once perfect play has lost more seeds than this share (the rates
    // are then those of the seeds measured so far); 1: measure every seed.
    double giveUpAbove = 1;
};

// The rates over seeds 1..N; nothing, with `error` set, when the level does
// not set up in the game.
std::optional<WinRates> MeasureWinRates(IAssetSource& assets, const LevelDef& level, const MeasureOptions& options,
                                        std::string* error);

// The level file for `level`, with `header` as its leading comment lines.
std::string LevelFileText(const LevelDef& level, const std::string& header);

// The comment lines a generated level file starts with: how to make it again
// (the seed and the target file's name), what was asked and what it gave.
std::string GeneratedHeader(const GenerateTarget& target, const GenerateResult& result, std::uint64_t seed,
                            const std::string& targetName);

}  // namespace clearlot::levels
