#pragma once
// The rules of a turn, as plain functions of the board's state: which slot a
// tapped vehicle takes, which parked vehicle the head passenger boards, and
// when the level is lost. The game's managers and the solver's model both
// call these, so the model cannot drift from the game; they take plain
// arrays, the form both keep their state in, and look at nothing else.
// Colours are passed as their ColorEnum values.
#include <cstdint>

namespace clearlot::turn_rules {

// The lot's slots are tried in their order; a tapped vehicle takes the first
// one not occupied (`occupied[i]` non-zero: slot i holds a vehicle, or is not
// there). -1 when all `slotCount` are taken.
int FirstFreeSlot(const std::uint8_t* occupied, int slotCount);

// The head passenger boards the earliest parked vehicle of its colour that
// still has a seat: parked vehicles in the order they arrived, `colors[i]`
// and `seatsLeft[i]` of each. Starts looking at `from` (a vehicle that turned
// the passenger away after all sends the search on past it); returns `count`
// when none from there on takes the passenger.
int FirstToBoard(std::uint8_t head, const std::uint8_t* colors, const std::uint8_t* seatsLeft, int count, int from = 0);

// Whether any parked vehicle, full or not, has the head passenger's colour:
// a full one is about to leave, which settles nothing yet.
bool HeadMatchesParked(std::uint8_t head, const std::uint8_t* colors, int count);

// The level is lost once the board rests with every usable slot holding a
// vehicle and none of them of the head passenger's colour.
bool LevelLost(int parked, int usableSlots, bool headMatchesParked);

}  // namespace clearlot::turn_rules
