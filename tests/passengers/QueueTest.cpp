// The passenger queue: points, ordering, the visible window and the boarding decision.
#include <algorithm>
#include <cmath>

#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"

using namespace puzzle_test;

namespace {

// Follows the queue from its 24 standing points through ordering and topping up to the boarding
// decision. PlayerManager keeps the full order in playersInScene and, one frame after loading,
// splits it into activePlayerList, the visible front, and totalPlayerList, the hidden rest.
// Ordering tests therefore step the level before reading colours. The decision tests park vehicles
// by hand through Decision and call AnyCarColorMatched, which either boards the head of the active
// list or clears isColormatched and restarts _rout.
std::vector<ColorEnum> QueueColors() {
    std::vector<ColorEnum> out;
    for (auto& p : PlayerManager::instance->playersInScene) out.push_back(p->color);
    return out;
}

// Cars stand 1.5 apart and alternate between two rows: C0 is at (-6, 1), C1 at (-4.5, -3) and C8
// at (6, 1).
Json Cars(int n) {
    Json lot = Json::array();
    for (int i = 0; i < n; ++i) lot.push_back(Veh("car", "C" + std::to_string(i), -6 + 1.5f * i, i % 2 ? -3.0f : 1.0f));
    return lot;
}

TEST(Queue, TwentyFourPointsAlongTheLine) {
    Level level;
    level.Load("small.json");
    auto* pm = PlayerManager::instance.get();
    // The count is the pick point, 12 points, the corner, 9 points and the spawn point: 1 + 12 + 1
    // + 9 + 1 = 24.
    ASSERT_EQ(pm->allPoints.size(), 24u);
    Vec3 pick = pm->pickPoint->position(), spawn = pm->spawnPoint->position();
    // The line bends once, at a corner that takes its x from the spawn point and its y and z from
    // the pick point.
    EXPECT_EQ(pm->midPoint, (Vec3{spawn.x, pick.y, pick.z}));
    EXPECT_EQ(pm->allPoints[0], pick);
    EXPECT_EQ(pm->allPoints[13], pm->midPoint);
    EXPECT_EQ(pm->allPoints[23], spawn);
    EXPECT_EQ(pm->pointsBetweenMidAndPick.size(), 12u);
    EXPECT_EQ(pm->pointsBetweenMidAndSpawn.size(), 9u);
    // Twelve points between two ends make 13 gaps and nine make 10, so the spacing may differ on
    // the two legs; index 13 is where it changes.
    float pickStep = Distance(pick, pm->midPoint) / 13, spawnStep = Distance(pm->midPoint, spawn) / 10;
    for (int i = 0; i < 23; ++i)
        EXPECT_NEAR(Distance(pm->allPoints[i], pm->allPoints[i + 1]), i < 13 ? pickStep : spawnStep, 1e-4f) << i;
    // The ends are left out and the span is divided by count + 1: three points over x = 0 to 4
    // fall at 1, 2 and 3.
    auto three = PlayerManager::GeneratePointsBetween({0, 0, 0}, {4, 8, 0}, 3);
    EXPECT_EQ(three, (std::vector<Vec3>{{1, 2, 0}, {2, 4, 0}, {3, 6, 0}}));
    EXPECT_TRUE(PlayerManager::GeneratePointsBetween({0, 0, 0}, {1, 1, 1}, 0).empty());
}

TEST(Queue, ASmallLevelShowsEveryPassengerAndTheyWalkOutInTurn) {
    Level level;
    level.Load("small.json");  // 14 seats
    auto* pm = PlayerManager::instance.get();
    EXPECT_TRUE(pm->activePlayerList.empty());  // laid out one frame after the passengers were made
    level.Steps(1);
    EXPECT_EQ(pm->activePlayerList.size(), 14u);
    EXPECT_TRUE(pm->totalPlayerList.empty());
    for (auto& p : pm->activePlayerList) {
        EXPECT_TRUE(p->object().activeSelf());
        EXPECT_TRUE(p->anim->GetBool("Walk"));
    }
    // Entry i leaves 0.15 s × i later and walks 0.3 s (0.6 s via the corner).
    level.RunFor(0.15 * 13 + 0.6 + 0.1);
    // Entry 13 stands on the corner itself and is the last of the 14 to leave. It must still turn
    // to face the way the pick point does.
    Player* corner = pm->activePlayerList[13].get();
    EXPECT_TRUE(NearlyEqual(corner->object().position(), pm->allPoints[13], 1e-3f));
    EXPECT_TRUE(NearlySameRotation(corner->object().rotation(), pm->pickPoint->rotation()));
    EXPECT_FALSE(corner->anim->GetBool("Walk"));
    for (std::size_t i = 0; i < pm->activePlayerList.size(); ++i)
        EXPECT_TRUE(NearlyEqual(pm->activePlayerList[i]->object().position(), pm->allPoints[i], 1e-3f)) << i;
}

TEST(Queue, MoreThanTwentyFourWaitHiddenAndJoinOneByOne) {
    Level level;
    level.Load("crowd.json");       // 36 seats
    level.checkInvariants = false;  // boards whoever stands first, whatever the bus's colour
    auto* pm = PlayerManager::instance.get();
    level.Steps(2);
    ASSERT_EQ(pm->activePlayerList.size(), 24u);
    ASSERT_EQ(pm->totalPlayerList.size(), 12u);
    for (auto& p : pm->totalPlayerList) EXPECT_FALSE(p->object().activeSelf());
    // The 24th walks straight to the tail point, which is where it appeared.
    level.RunFor(3.8);
    EXPECT_TRUE(NearlyEqual(pm->activePlayerList[23]->object().position(), pm->allPoints[23], 1e-3f));
    Vehicle* bus = level.Get<Vehicle>("Level/Lot/Bus1");
    // Taken before the boarding, because the front of the waiting list moves to the visible queue
    // during that call.
    Player* firstHidden = pm->totalPlayerList.front().get();
    ASSERT_TRUE(pm->activePlayerList.front()->MoveToTruck(bus, false));
    // One passenger leaves the visible queue and one joins it within the same call, so it stays at
    // 24 while the waiting list drops from 12 to 11.
    EXPECT_EQ(pm->activePlayerList.size(), 24u);
    EXPECT_EQ(pm->totalPlayerList.size(), 11u);
    EXPECT_EQ(pm->activePlayerList.back().get(), firstHidden);
    EXPECT_TRUE(firstHidden->object().activeSelf());
    EXPECT_TRUE(NearlyEqual(firstHidden->object().position(), pm->allPoints[23], 1e-3f));
    // A hidden passenger taken straight from the waiting list brings no one in.
    Player* hidden = pm->totalPlayerList.back().get();
    ASSERT_TRUE(hidden->MoveToTruck(bus, false));
    EXPECT_EQ(pm->activePlayerList.size(), 24u);
    EXPECT_EQ(pm->totalPlayerList.size(), 10u);
    EXPECT_TRUE(hidden->object().activeSelf());
}

TEST(Queue, WithoutShuffleTheQueueIsGroupedByVehicle) {
    Level level;
    level.LoadDoc(LevelDoc(Json::array({Veh("car", "A", -4, 0), Veh("van", "B", 0, 0), Veh("car", "C", 4, 0)}), 4, 0,
                           Json::array(), {{"canShuffle", false}}));
    level.Steps(2);
    std::vector<ColorEnum> expected;
    // The expected order is rebuilt from the controller's own vehicle list, one entry per seat, so
    // it holds for the car and the van alike.
    for (auto& v : VehicleController::instance->vehicles)
        for (int s = 0; s < v->SeatCount(); ++s) expected.push_back(v->vehicleColor);
    EXPECT_EQ(QueueColors(), expected);
}

TEST(Queue, IntensityZeroGivesSolidBlocksInFirstAppearanceOrder) {
    Level level;
    level.LoadDoc(LevelDoc(Cars(9), 4, 0, Json::array(), {{"shuffleIntensity", 0}}));
    level.Steps(2);
    auto& vs = VehicleController::instance->vehicles;
    // Cars 7 and 8 repeat the colours of cars 0 and 1, whose blocks take them in.
    std::vector<ColorEnum> expected;
    for (int i = 0; i < 8; ++i) expected.push_back(vs[0]->vehicleColor);
    for (int i = 0; i < 8; ++i) expected.push_back(vs[1]->vehicleColor);
    // The remaining five cars give 5 × 4 = 20 entries, which with the two blocks of eight makes
    // the 36 seats of nine cars.
    for (int c = 2; c < 7; ++c)
        for (int i = 0; i < 4; ++i) expected.push_back(vs[c]->vehicleColor);
    EXPECT_EQ(QueueColors(), expected);
}

TEST(Queue, TheFifthColourOnNeverStandsAheadOfTheFirstFour) {
    for (std::uint64_t seed : {3u, 4u, 5u}) {
        Level level(seed);
        level.LoadDoc(LevelDoc(Cars(7), 4, 0, Json::array(), {{"shuffleIntensity", 1}}));
        level.Steps(2);
        auto& vs = VehicleController::instance->vehicles;
        std::vector<ColorEnum> front;
        for (int i = 0; i < 4; ++i) front.push_back(vs[i]->vehicleColor);
        auto colors = QueueColors();
        for (std::size_t i = 0; i < colors.size(); ++i) {
            bool inFront = std::find(front.begin(), front.end(), colors[i]) != front.end();
            // The first four cars have 4 × 4 = 16 seats, so positions 0 to 15 hold their colours
            // and 16 to 27 the other three, even at full intensity.
            EXPECT_EQ(inFront, i < 16) << "seed " << seed << " position " << i;
        }
    }
}

// The reach of the shuffle is kept within 0…1: beyond it behaves like the
// nearest end, so the same seed gives the same queue.
TEST(Queue, ShuffleIntensityOutsideZeroToOneIsClamped) {
    // A fresh level with the same seed is built for each call, so a difference between two results
    // can come only from the intensity.
    auto queue = [](Json intensity) {
        Level level(11);
        level.LoadDoc(LevelDoc(Cars(7), 4, 0, Json::array(), {{"shuffleIntensity", intensity}}));
        level.Steps(2);
        std::vector<std::string> order;
        // Ids are taken relative to the first created passenger, which makes the orders of two
        // separately built levels comparable even if their raw ids start at different numbers.
        for (auto& p : PlayerManager::instance->playersInScene)
            order.push_back(
                p->object().name + "@" +
                std::to_string(p->TrackingId() - PlayerManager::instance->createdPlayers().front()->TrackingId()));
        EXPECT_FALSE(level.broken);
        return order;
    };
    EXPECT_EQ(queue(7.5), queue(1));
    EXPECT_EQ(queue(-3), queue(0));
    // Shows that the two ends really give different queues, so the equalities above say which end
    // a value is clamped to.
    EXPECT_NE(queue(1), queue(0));
    // NaN compares false with any number and could slip through plain range comparisons; the rule
    // is that it counts as zero.
    EXPECT_EQ(PlayerManager::ClampIntensity(std::nanf("")), 0.0f);
    EXPECT_EQ(PlayerManager::ClampIntensity(0.25f), 0.25f);
}

TEST(Queue, ShuffleWithIntensityEdgeCases) {
    Level level;
    level.Load("small.json");
    level.Steps(1);
    auto* pm = PlayerManager::instance.get();
    std::vector<Handle<Player>> one{pm->playersInScene.front()};
    // The shuffle works in place and returns a reference to its argument, also when there is
    // nothing to swap.
    EXPECT_EQ(&pm->ShuffleWithIntensity(one, 1), &one);
    EXPECT_EQ(one.size(), 1u);
    std::vector<Handle<Player>> empty;
    EXPECT_TRUE(pm->ShuffleWithIntensity(empty, 1).empty());
    auto list = pm->playersInScene;
    auto copy = list;
    pm->ShuffleWithIntensity(list, 0);
    EXPECT_TRUE(list == copy);
    pm->ShuffleWithIntensity(list, -1);  // would reach before the start
    EXPECT_TRUE(list == copy);
    pm->ShufflePlayerList();  // not called by the game; must stay in range
    EXPECT_EQ(pm->playersInScene.size(), copy.size());
    pm->UpdatePlayerPos(-1);
    EXPECT_TRUE(level.log.Contains("UpdatePlayerPos: position -1"));
}

// White-box set-ups of the lot: invariants off, colours by hand.
struct Decision {
    Level level;
    PlayerManager* pm = nullptr;
    Vehicle* a = nullptr;
    Vehicle* b = nullptr;
    Decision() {
        level.checkInvariants = false;
        level.Load("small.json");
        level.Open();
        pm = PlayerManager::instance.get();
        a = level.Get<Vehicle>("Level/Lot/A");
        b = level.Get<Vehicle>("Level/Lot/C");
    }
    // Looked up anew on each call, since a boarding changes who stands first. Keep the pointer
    // when the same passenger is needed after a decision.
    Player* Head() { return pm->activePlayerList.front().get(); }
    // Only the colour and the parked list matter to the decision, so the vehicle neither drives
    // nor takes a slot. The order of the calls is the parking order.
    void Park(Vehicle* v, ColorEnum c) {
        v->ChangeColor(c);
        ParkingManager::Instance()->parkedVehicles.emplace_back(v);
    }
};

TEST(Queue, NoParkedVehicleMeansNoDecision) {
    Decision d;
    // Set beforehand so that an untouched flag can be told from one the decision has cleared.
    d.pm->isColormatched = true;
    d.pm->AnyCarColorMatched();
    EXPECT_TRUE(d.pm->isColormatched);
    EXPECT_FALSE(d.pm->_rout.IsRunning());
}

TEST(Queue, TheEarlierParkedVehicleOfTheHeadsColourIsChosen) {
    Decision d;
    ColorEnum c = d.Head()->color;
    d.Park(d.a, c);
    d.Park(d.b, c);
    Player* head = d.Head();
    d.pm->AnyCarColorMatched();
    EXPECT_TRUE(d.pm->isColormatched);
    // The passenger hangs below a seat, not directly below the vehicle, hence the descendant
    // check.
    EXPECT_TRUE(head->object().IsDescendantOf(&d.a->object()));
    // A full vehicle is skipped.
    d.a->isFull = true;
    // The new head is given the same colour, so that with the first vehicle full the second is the
    // one left to match.
    d.pm->activePlayerList.front()->ChangeColor(c);
    Player* next = d.Head();
    d.level.RunFor(0.2);  // the chain's own decision ran meanwhile
    EXPECT_TRUE(next->object().IsDescendantOf(&d.b->object()));
}

TEST(Queue, NoMatchEndsTheChainAndRestartsTheLossCheck) {
    Decision d;
    d.Park(d.a, ColorEnum::none);
    d.pm->isColormatched = true;
    d.pm->AnyCarColorMatched();
    EXPECT_FALSE(d.pm->isColormatched);
    // This copy keeps pointing at the first routine after _rout is replaced, which lets the test
    // see that the next decision stops it instead of leaving two running.
    RoutineHandle first = d.pm->_rout;
    EXPECT_TRUE(first.IsRunning());
    d.pm->AnyCarColorMatched();
    EXPECT_FALSE(first.IsRunning());
    EXPECT_TRUE(d.pm->_rout.IsRunning());
    // A full vehicle of the head's colour counts as no match.
    d.a->ChangeColor(d.Head()->color);
    d.a->isFull = true;
    d.pm->AnyCarColorMatched();
    EXPECT_FALSE(d.pm->isColormatched);
}

TEST(Queue, TheQueueStepsForwardInATenthOfASecond) {
    Decision d;
    // The last of 14 leaves at 1.95 s and arrives within 0.6 s, so after 3 s the step forward
    // starts from a standing queue.
    d.level.RunFor(3);
    d.Park(d.a, d.Head()->color);
    Player* second = d.pm->activePlayerList[1].get();
    d.pm->AnyCarColorMatched();
    EXPECT_EQ(d.pm->activePlayerList.front().get(), second);
    EXPECT_TRUE(second->anim->GetBool("Walk"));
    d.level.RunFor(0.1);
    EXPECT_TRUE(NearlyEqual(second->object().position(), d.pm->allPoints[0], 1e-3f));
    EXPECT_FALSE(second->anim->GetBool("Walk"));
}

}  // namespace
