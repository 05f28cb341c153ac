/*
 * Checks how a garage hands out the cars it holds: when the door opens, what the label shows and
 * when the next car may follow. Whatever stands before the door is in the obstacle list, be it a
 * blocker from the level or the car released last, and when it leaves, the next car comes out. The
 * tests read the door from the animator's history and step time in small amounts to catch the
 * pause between door and car.
 */
#include "game/board/Garage.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"

using namespace puzzle_test;

namespace {

std::string Label(Level& l) { return l.Get<Text>("Level/Lot/Garage/Label")->text; }
// The history is never cleared here, so times is the total since the level was loaded, not since
// the last check.
bool Opened(Level& l, std::size_t times) {
    std::size_t n = 0;
    for (auto& h : l.Get<Animator>("Level/Lot/Garage")->history) n += h == "trigger Open";
    return n == times;
}

TEST(Garage, AGarageWithAFreeDoorReleasesOneCarAfterAnother) {
    Level level;
    level.Load("garage_open.json");
    auto* g = level.Get<Garage>("Level/Lot/Garage");
    EXPECT_EQ(g->vehicles.size(), 3u);
    EXPECT_EQ(VehicleController::instance->vehicles.size(), 3u);  // inside cars belong to the set
    for (auto& v : g->vehicles) EXPECT_EQ(v->garage.get(), g);
    level.Steps(1);
    EXPECT_EQ(Label(level), "3");
    EXPECT_TRUE(Opened(level, 1));
    level.RunFor(0.19);
    EXPECT_FALSE(level.Obj("Level/Lot/Garage/Inside1")->activeSelf());
    // The car appears about 0.2 s after the door opens: not yet at 0.19 s, but by 0.19 + 0.03 =
    // 0.22 s.
    level.RunFor(0.03);
    EXPECT_TRUE(level.Obj("Level/Lot/Garage/Inside1")->activeSelf());
    ASSERT_TRUE(level.RunUntil([&] { return g->canMoveNext; }, 0.5));
    Vehicle* first = level.Get<Vehicle>("Level/Lot/Garage/Inside1");
    EXPECT_TRUE(NearlyEqual(first->originalPosition, g->endPoint->position(), 1e-3f));
    // The released car leaves the garage's list and becomes the obstacle that holds back the next
    // one.
    ASSERT_EQ(g->obstacle.size(), 1u);
    EXPECT_EQ(g->obstacle[0].get(), first);
    EXPECT_EQ(g->vehicles.size(), 2u);
    // The label lags behind the list, which already holds 2. It changes with the next opening and
    // then shows 1, the number left once the second car is out.
    EXPECT_EQ(Label(level), "3");
    level.RunFor(0.3);
    level.TapNow("Level/Lot/Garage/Inside1");
    EXPECT_EQ(Label(level), "1");
    EXPECT_TRUE(Opened(level, 2));
    // Both conditions matter: the next car must be fully out, and the static flag must show that
    // the tapped one has stopped driving.
    ASSERT_TRUE(level.RunUntil([&] { return g->canMoveNext && !Vehicle::isMovingStraight; }, 2.0));
    level.TapNow("Level/Lot/Garage/Inside2");
    EXPECT_EQ(Label(level), "0");
    ASSERT_TRUE(level.RunUntil([&] { return g->canMoveNext && !Vehicle::isMovingStraight; }, 2.0));
    level.TapNow("Level/Lot/Garage/Inside3");
    level.RunFor(2);
    EXPECT_TRUE(Opened(level, 3));  // the empty garage opens no more
    EXPECT_FALSE(level.broken) << *level.broken;
}

TEST(Garage, TheDoorOpensWhenTheBlockerLeaves) {
    Level level;
    level.Load("garage.json");
    auto* g = level.Get<Garage>("Level/Lot/Garage");
    level.Open();
    EXPECT_EQ(Label(level), "2");
    EXPECT_TRUE(Opened(level, 0));
    // The blocker stands outside but still points to the garage, which links its departure to the
    // door.
    EXPECT_EQ(level.Get<Vehicle>("Level/Lot/Blocker")->garage.get(), g);
    level.TapNow("Level/Lot/Blocker");
    EXPECT_TRUE(Opened(level, 1));
    EXPECT_EQ(Label(level), "1");
    EXPECT_TRUE(g->obstacle.empty());
    level.RunFor(0.18);
    EXPECT_FALSE(level.Obj("Level/Lot/Garage/Inside1")->activeSelf());
    level.RunFor(0.04);
    EXPECT_TRUE(level.Obj("Level/Lot/Garage/Inside1")->activeSelf());
    level.RunFor(2);
    EXPECT_FALSE(level.broken) << *level.broken;
}

TEST(Garage, LiftingAnObstacleReleasesLikeDrivingItAway) {
    Level level;
    level.Load("garage.json");
    level.Open();
    auto* g = level.Get<Garage>("Level/Lot/Garage");
    g->RemoveObstacle(level.Get<Vehicle>("Level/Lot/Blocker"));  // what the helicopter does
    EXPECT_TRUE(Opened(level, 1));
    level.RunFor(0.3);
    EXPECT_TRUE(level.Obj("Level/Lot/Garage/Inside1")->activeSelf());
    // Removing one that is not there changes nothing.
    g->RemoveObstacle(level.Get<Vehicle>("Level/Lot/Free"));
    // Free was never an obstacle, so the call must not pass for a cleared door and open it a
    // second time.
    EXPECT_TRUE(Opened(level, 1));
}

TEST(Garage, AnEmptyGarageNeverOpens) {
    Level level;
    level.LoadDoc(
        LevelDoc(Json::array({{{"prefab", "prefabs/garage.json"}, {"name", "Garage"}, {"position", {0, 1, -6}}}})));
    // Nothing blocks this door either, so it stays shut only because there is no car to release.
    level.RunFor(2);
    EXPECT_TRUE(Opened(level, 0));
    EXPECT_EQ(Label(level), "0");
}

}  // namespace
