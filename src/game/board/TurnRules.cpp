/*
 * Answers the questions of a turn by scanning the caller's arrays from the front, keeping no state
 * between calls.
 */
#include "game/board/TurnRules.h"

namespace clearlot::turn_rules {

int FirstFreeSlot(const std::uint8_t* occupied, int slotCount) {
    for (int i = 0; i < slotCount; ++i)
        if (!occupied[i]) return i;
    return -1;
}

int FirstToBoard(std::uint8_t head, const std::uint8_t* colors, const std::uint8_t* seatsLeft, int count, int from) {
    for (int i = from; i < count; ++i)
        if (colors[i] == head && seatsLeft[i] > 0) return i;
    return count;
}

bool HeadMatchesParked(std::uint8_t head, const std::uint8_t* colors, int count) {
    for (int i = 0; i < count; ++i)
        if (colors[i] == head) return true;
    return false;
}

bool LevelLost(int parked, int usableSlots, bool headMatchesParked) {
    // Seven parked in seven slots is full; one slot more and the level goes on, whatever the
    // colours.
    return parked >= usableSlots && !headMatchesParked;
}

}  // namespace clearlot::turn_rules
