#pragma once
// What a designer asks the generator for: the level's fixed facts (lot,
// vehicles, garages, slots, shuffle) and the win rates wanted from the
// players. A small line format like the level file's:
//
//   # comment
//   lot 10 9                 columns and rows
//   vehicles 10 8 3          cars, vans and buses on the lot
//   garage van car           one line a garage: its queued kinds, front first
//   slots 7                  usable slots
//   locked 1                 slots that start locked (optional)
//   shuffle 0.5              the queue's shuffle intensity, or "off" (optional)
//   random 0.0               win rates wanted, each optional, from 0 to 1
//   greedy 0.05
//   lookahead 0.3
//   perfect 0.9              the least share of seeds perfect play must win (default 0.9)
#include <optional>
#include <string>
#include <vector>

#include "levels/LevelFile.h"

namespace clearlot::levels {

struct GenerateTarget {
    std::string file;  // as named in errors
    int cols = 0, rows = 0;
    int cars = 0, vans = 0, buses = 0;
    std::vector<std::vector<Kind>> garages;
    int slots = 0, locked = 0;
    bool canShuffle = true;
    float shuffleIntensity = 0.5f;
    std::optional<double> random, greedy, lookahead;
    double perfect = 0.9;
};

struct TargetParse {
    std::optional<GenerateTarget> target;
    std::vector<std::string> errors;  // "file:line: what is wrong"
    bool ok() const { return target.has_value() && errors.empty(); }
};

TargetParse ParseTarget(const std::string& text, const std::string& file);

// The target back as text, in the order above.
std::string TargetText(const GenerateTarget& t);

}  // namespace clearlot::levels
