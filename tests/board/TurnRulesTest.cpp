// The turn rules the game's managers and the solver's model share.
#include "game/board/TurnRules.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace tr = clearlot::turn_rules;

namespace {

constexpr std::uint8_t kRed = 0, kGreen = 1, kBlue = 2;

TEST(TurnRules, ATappedVehicleTakesTheFirstSlotNotOccupied) {
    struct Case {
        std::vector<std::uint8_t> occupied;
        int expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},    {{1, 0, 0}, 1},  {{1, 1, 0}, 2},
        {{0, 1, 1}, 0},  // a slot freed by a departure is taken before the ones after it
        {{1, 0, 1, 0}, 1}, {{1, 1, 1}, -1}, {{}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tr::FirstFreeSlot(c.occupied.data(), static_cast<int>(c.occupied.size())), c.expected)
            << "with " << c.occupied.size() << " slots";
}

TEST(TurnRules, TheHeadBoardsTheEarliestParkedVehicleOfItsColourWithASeat) {
    const std::vector<std::uint8_t> colors{kGreen, kRed, kBlue, kRed};
    const std::vector<std::uint8_t> seats{1, 0, 2, 3};
    const int n = static_cast<int>(colors.size());
    // The first red one is full: the second red one takes the passenger.
    EXPECT_EQ(tr::FirstToBoard(kRed, colors.data(), seats.data(), n), 3);
    EXPECT_EQ(tr::FirstToBoard(kGreen, colors.data(), seats.data(), n), 0);
    EXPECT_EQ(tr::FirstToBoard(kBlue, colors.data(), seats.data(), n), 2);
    // Nobody of the colour: the count says so.
    EXPECT_EQ(tr::FirstToBoard(7, colors.data(), seats.data(), n), n);
    // Looking on past a vehicle that turned the passenger away.
    EXPECT_EQ(tr::FirstToBoard(kGreen, colors.data(), seats.data(), n, 1), n);
    EXPECT_EQ(tr::FirstToBoard(kRed, colors.data(), seats.data(), n, 3), 3);
}

TEST(TurnRules, TheLevelIsLostOnlyWithEverySlotTakenAndNoneOfTheHeadsColour) {
    const std::vector<std::uint8_t> colors{kGreen, kBlue};
    // A full vehicle of the head's colour still counts: it is about to leave.
    EXPECT_TRUE(tr::HeadMatchesParked(kBlue, colors.data(), 2));
    EXPECT_FALSE(tr::HeadMatchesParked(kRed, colors.data(), 2));
    EXPECT_FALSE(tr::HeadMatchesParked(kGreen, colors.data(), 0));

    EXPECT_TRUE(tr::LevelLost(2, 2, false));
    EXPECT_FALSE(tr::LevelLost(2, 2, true));
    EXPECT_FALSE(tr::LevelLost(1, 2, false));
    EXPECT_FALSE(tr::LevelLost(0, 0, true));
    EXPECT_TRUE(tr::LevelLost(0, 0, false));  // a lot without a usable slot cannot be played
}

}  // namespace
