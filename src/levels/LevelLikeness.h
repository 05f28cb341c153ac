#pragma once
// How alike two levels are, so that no shipped level reads as a copy of
// another: the same layout seen in a mirror, or most of the vehicles
// standing where and how they stand in the other.
#include <string>
#include <vector>

#include "levels/LevelFile.h"

namespace clearlot::levels {

// The same lot, vehicles and garages, as they stand or mirrored left to
// right, front to back, or both. Slots, shuffle and ids do not count.
bool SameLayout(const LevelDef& a, const LevelDef& b);

// The share of lot-vehicle cells, each with the heading of the vehicle on
// it, that the two levels have in common, out of the smaller level's, the
// most over the mirrorings above; 0 for lots of different sizes.
double SharedCells(const LevelDef& a, const LevelDef& b);

constexpr double kMostSharedCells = 0.8;

// Every pair of `levels` that is alike by either test, as
// "level_07.txt and level_31.txt: ..." lines.
std::vector<std::string> AlikePairs(const std::vector<LevelDef>& levels);

}  // namespace clearlot::levels
