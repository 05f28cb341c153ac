/*
 * Numbers the rewards a video can pay, and names them.
 */
#pragma once
#include <array>
#include <string_view>

#include "engine/Fields.h"

namespace clearlot {

// What a rewarded advertisement pays for.
enum class AdStates {
    None = 0,
    ParkingSlot = 1,
    ParkingSlot2 = 2,
    PlayerSort = 3,
    CarShuffle = 4,
    claim3XCoins = 5,
    Heli_VIP = 6,
    Revive = 7,
    coins = 8
};

// Names stand in the order of the values. Their count also sizes RewardTable's payouts, so a value
// added without a name would never be paid.
template <>
struct EnumNames<AdStates> {
    static constexpr std::array<std::string_view, 9> names{"None",       "ParkingSlot", "ParkingSlot2",
                                                           "PlayerSort", "CarShuffle",  "claim3XCoins",
                                                           "Heli_VIP",   "Revive",      "coins"};
};

}  // namespace clearlot
