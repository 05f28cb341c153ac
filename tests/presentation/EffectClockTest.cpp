// A hit effect knows when it was born, in game time, and ends itself: a
// drawing at any later moment shows it as old as it is, or not at all.
#include <gtest/gtest.h>

#include "game/feedback/EffectsManager.h"
#include "board/PuzzleHarness.h"

namespace {

using namespace clearlot;
using puzzle_test::Level;
using puzzle_test::LevelDoc;
using puzzle_test::Veh;

TEST(EffectClockTest, AHitEffectCarriesItsBirthAndEndsItself) {
    Level level(3);
    // B stands in A's lane: tapping A bumps.
    level.LoadDoc(LevelDoc(Json::array({Veh("car", "A", 0, -4), Veh("car", "B", 0, 0)})));
    level.Open();
    level.TapNow("Level/Lot/A");
    level.RunFor(0.3);
    std::vector<EffectClock*> clocks = level.engine.FindObjectsOfType<EffectClock>();
    ASSERT_EQ(clocks.size(), 1u) << "one spark for one bump";
    double born = clocks[0]->born();
    EXPECT_GT(born, 0.5);
    EXPECT_LT(born, level.Now());
    EXPECT_NEAR(clocks[0]->Age(), level.Now() - born, 1e-9);
    level.RunFor(1.0);
    EXPECT_TRUE(level.engine.FindObjectsOfType<EffectClock>().empty()) << "the spark outlived its lifetime";
}

}  // namespace
