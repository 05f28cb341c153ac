// Taps on vehicles: the guards, the ray test, the lunge and bounce, the
// straight drive and the four ways out of the lot.
#include <cmath>

#include "game/board/GameManager.h"
#include "game/board/Garage.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "engine/UI.h"
#include "game/passengers/PlayerManager.h"
#include "game/powerups/PowerUps.h"

using namespace puzzle_test;

namespace {

bool AnySlotOccupied() {
    for (auto& s : ParkingManager::Instance()->slots)
        if (s->isOccupied) return true;
    return false;
}

TEST(VehicleTap, ABlockedVehicleLungesBouncesAndShakesTheBlocker) {
    Level level;
    level.Load("row.json");
    level.Open();
    Vehicle* rear = level.Get<Vehicle>("Level/Lot/Rear");
    Vehicle* middle = level.Get<Vehicle>("Level/Lot/Middle");
    Vec3 start = rear->object().position();
    level.TapNow("Level/Lot/Rear");
    EXPECT_EQ(level.TapResults("Level/Lot/Rear"), std::vector<std::string>{"blocked"});
    EXPECT_TRUE(rear->isMovingForward);
    EXPECT_TRUE(Vehicle::isMovingStraight);
    EXPECT_DOUBLE_EQ(rear->movingZdir.Duration(), 0.2);
    EXPECT_EQ(level.haptics.pulses, std::vector<int>{40});
    EXPECT_EQ(level.OneShots("tap"), 0);  // no sound at a blocked tap

    // Run to the contact: the hit sound marks it.
    ASSERT_TRUE(level.RunUntil([&] { return level.OneShots("hit") > 0; }, 0.2));
    std::int64_t contactFrame = level.engine.clock().frameCount;
    EXPECT_GT(rear->object().position().z, start.z);
    EXPECT_FALSE(rear->movingZdir.IsPlaying());  // paused by the contact
    level.Steps(6);
    EXPECT_FALSE(NearlySameRotation(middle->object().rotation(), Quat::identity(), 0.01f)) << "the blocker shakes";

    ASSERT_TRUE(level.RunUntil([&] { return !rear->isMovingForward; }, 1.0));
    double bounce = (level.engine.clock().frameCount - contactFrame) / 120.0;
    EXPECT_NEAR(bounce, 0.3, 1.5 / 120);
    EXPECT_TRUE(NearlyEqual(rear->object().position(), start, 1e-3f));
    EXPECT_FALSE(Vehicle::isMovingStraight);
    EXPECT_EQ(Vehicle::GetCounter(), 0);
    level.RunFor(0.5);
    EXPECT_EQ(level.OneShots("hit"), 1);
    EXPECT_FALSE(AnySlotOccupied());
    EXPECT_FALSE(rear->slot);
    EXPECT_TRUE(NearlySameRotation(middle->object().rotation(), Quat::identity(), 0.01f));
    // The tap can be repeated.
    level.TapNow("Level/Lot/Rear");
    EXPECT_EQ(level.TapResults("Level/Lot/Rear").back(), "blocked");
    EXPECT_FALSE(level.broken) << *level.broken;
}

TEST(VehicleTap, WhatTheForwardRayMeetsFirstDecides) {
    {
        Level level;
        level.Load("row.json");
        level.Open();
        // A cone stands between this car and the car beyond it: free.
        level.TapNow("Level/Lot/BehindCone");
        EXPECT_EQ(level.TapResults("Level/Lot/BehindCone"), std::vector<std::string>{"drive"});
    }
    Level other;
    other.Load("row.json");
    other.Open();
    // A blocker that is itself driving or lunging does not block.
    other.Get<Vehicle>("Level/Lot/Front")->isMovingForward = true;
    other.TapNow("Level/Lot/Middle");
    EXPECT_EQ(other.TapResults("Level/Lot/Middle"), std::vector<std::string>{"drive"});
}

TEST(VehicleTap, AFreeVehicleReservesTheFirstSlotAndDrivesOut) {
    Level level;
    level.Load("row.json");
    level.Open();
    Vehicle* front = level.Get<Vehicle>("Level/Lot/Front");
    level.TapNow("Level/Lot/Front");
    EXPECT_EQ(level.TapResults(), std::vector<std::string>{"drive"});
    auto* s1 = level.Get<ParkingSlots>("Level/Slots/S1");
    EXPECT_EQ(front->slot.get(), s1);
    EXPECT_TRUE(s1->isOccupied);  // reserved before it arrives
    EXPECT_EQ(level.OneShots("tap"), 1);
    EXPECT_FLOAT_EQ(level.audio.calls.front().volume, 0.5f);
    EXPECT_EQ(level.haptics.pulses, std::vector<int>{40});
    EXPECT_TRUE(front->object().GetComponent<AudioSource>()->enabled());
    // Everyone else waits while it drives straight.
    level.TapNow("Level/Lot/BehindCone");
    EXPECT_EQ(level.TapResults("Level/Lot/BehindCone"), std::vector<std::string>{"ignored"});
    // Once it meets the border, the next vehicle may go.
    ASSERT_TRUE(level.RunUntil([&] { return front->GetIsCollided(); }, 1.0));
    EXPECT_FALSE(Vehicle::isMovingStraight);
    EXPECT_FALSE(front->CanCollideWitOtherVehicle());
    EXPECT_EQ(VehicleController::instance->vehicles.size(), 4u);
    level.TapNow("Level/Lot/Middle");
    EXPECT_EQ(level.TapResults("Level/Lot/Middle"), std::vector<std::string>{"drive"});
    EXPECT_EQ(level.Get<Vehicle>("Level/Lot/Middle")->slot.get(), level.Get<ParkingSlots>("Level/Slots/S2"));
    level.RunFor(2);
    EXPECT_FALSE(level.broken) << *level.broken;
}

struct ExitCase {
    const char* vehicle;
    const char* via;  // which volume turned it
};

class VehicleExits : public ::testing::TestWithParam<ExitCase> {};

TEST_P(VehicleExits, EveryDirectionEndsInTheSlot) {
    Level level;
    level.Load("exits.json");
    level.Open();
    std::string path = std::string("Level/Lot/") + GetParam().vehicle;
    Vehicle* v = level.Get<Vehicle>(path);
    level.TapNow(path);
    ASSERT_EQ(level.TapResults(path), std::vector<std::string>{"drive"});
    bool removedBeforeBorder = false;
    ASSERT_TRUE(level.RunUntil(
        [&] {
            bool inSet = false;
            for (auto& h : VehicleController::instance->vehicles) inSet |= h.get() == v;
            if (!inSet && !v->GetIsCollided()) removedBeforeBorder = true;
            return ParkingManager::Instance()->IsParked(v);
        },
        4.0));
    // Only the turn at "Down" leaves the set before a border volume is met.
    EXPECT_EQ(removedBeforeBorder, std::string(GetParam().via) == "Down");
    EXPECT_TRUE(v->GetIsCollided()) << "every way out passes a Border or Upborder volume";
    auto* s1 = level.Get<ParkingSlots>("Level/Slots/S1");
    EXPECT_EQ(v->object().parent(), &s1->object());
    EXPECT_TRUE(
        NearlyEqual(v->object().position(), {s1->stopPoint->position().x, 1, s1->stopPoint->position().z}, 1e-3f));
    EXPECT_FALSE(v->object().GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(v->object().GetComponent<AudioSource>()->enabled());
    EXPECT_FALSE(level.Obj(v->object().Path() + "/Roof")->activeSelf());
    EXPECT_TRUE(NearlyEqual(v->object().localScale(), Vec3::one()));
    auto parked = level.Events("vehicle_parked");
    ASSERT_EQ(parked.size(), 1u);
    EXPECT_EQ(parked[0].fields["slot"], "Level/Slots/S1");
    EXPECT_FALSE(level.broken) << *level.broken;
}

INSTANTIATE_TEST_SUITE_P(Table, VehicleExits,
                         ::testing::Values(ExitCase{"Up", "Upborder"}, ExitCase{"Down", "Down"},
                                           ExitCase{"Left", "Border"}, ExitCase{"Right", "Border"}));

TEST(VehicleTap, WithEverySlotTakenATapChangesNothing) {
    Level level;
    level.Load("locked.json");
    level.Open();
    level.TapNow("Level/Lot/A");
    level.RunFor(1.5);
    Vehicle* b = level.Get<Vehicle>("Level/Lot/B");
    Vec3 before = b->object().position();
    int pulses = static_cast<int>(level.haptics.pulses.size());
    level.TapNow("Level/Lot/B");
    EXPECT_EQ(level.TapResults("Level/Lot/B"), std::vector<std::string>{"no_slot"});
    level.RunFor(0.5);
    EXPECT_FALSE(b->slot);
    EXPECT_FALSE(b->isMovingForward);
    EXPECT_FALSE(Vehicle::isMovingStraight);
    EXPECT_TRUE(NearlyEqual(b->object().position(), before));
    // The only thing the tap does is answer that it cannot go: one pulse.
    EXPECT_EQ(static_cast<int>(level.haptics.pulses.size()), pulses + 1);
}

TEST(VehicleTap, GuardsRefuseTheTap) {
    Json extra = Json::array(
        {{{"name", "PowerUps"}, {"components", {{{"type", "PowerUps"}, {"panel", "/Panel"}}}}},
         {{"name", "Panel"}, {"active", false}},
         {{"name", "UI"},
          {"components", {{{"type", "Canvas"}}}},
          // Up in the top band, clear of the lot: a tap on the car does not meet it.
          {"children",
           {{{"name", "Button"},
             {"components",
              {{{"type", "UIRect"}, {"size", {400, 400}}, {"anchoredPosition", {0, 700}}}, {{"type", "Button"}}}}}}}}});
    struct Case {
        const char* what;
        std::function<void(Level&)> arrange;
    };
    const Case cases[] = {
        {"input lock at level start", [](Level& l) { l.RunFor(0.2); }},
        {"level over",
         [](Level& l) {
             l.Open();
             GameManager::instance->gameOver = true;
         }},
        {"power-up panel shown",
         [](Level& l) {
             l.Open();
             l.Obj("Panel")->SetActive(true);
         }},
        {"pointer over a button",
         [](Level& l) {
             l.Open();
             l.engine.input().SetPointer(540, 260);
         }},
    };
    for (const Case& c : cases) {
        Level level;
        level.LoadDoc(LevelDoc(Json::array({Veh("car", "A", 0, 0)}), 4, 0, extra));
        c.arrange(level);
        Vehicle* a = level.Get<Vehicle>("Level/Lot/A");
        if (std::string(c.what) == "pointer over a button") {
            a->OnTapped();  // a world tap while the pointer rests on the button
            level.Steps(1);
        } else {
            level.TapNow("Level/Lot/A");
        }
        EXPECT_EQ(level.TapResults(), std::vector<std::string>{"ignored"}) << c.what;
        EXPECT_FALSE(a->isMovingForward) << c.what;
        EXPECT_FALSE(AnySlotOccupied()) << c.what;
    }
}

TEST(VehicleTap, DiagonalTestNeedsBothRaysToMeetSomething) {
    Level level;
    // Out beside the lot, where a diagonal ray can escape into empty space.
    Json lot = Json::array({Veh("car", "A", 30, 0), Veh("car", "OnRight", 33, 3), Veh("car", "OnLeft", 40, 40)});
    level.LoadDoc(LevelDoc(lot));
    level.Open();
    Vehicle* a = level.Get<Vehicle>("Level/Lot/A");
    // The right diagonal meets a standing vehicle, the left one nothing: false.
    EXPECT_FALSE(a->CheckForObstacles());
    level.Obj("Level/Lot/OnLeft")->SetPosition({27, 1, 3});
    EXPECT_TRUE(a->CheckForObstacles());
    // A vehicle that is driving does not count.
    level.Get<Vehicle>("Level/Lot/OnLeft")->isMovingForward = true;
    level.Get<Vehicle>("Level/Lot/OnRight")->isMovingForward = true;
    EXPECT_FALSE(a->CheckForObstacles());
}

// A vehicle that bounced keeps naming its old slot. When a later mover runs
// into it, it must not free that slot for the vehicle that reserved it since.
TEST(VehicleTap, AStaleSlotReferenceFreesNothing) {
    Level level;
    // Wide enough to show D, out at the lot's left end: a finger (and a tap script) can reach it.
    level.engine.SetScreenSize(1920, 1080);
    Json lot = Json::array({
        Veh("car", "A", -4, -6, 90),   // drives right and grazes B: bounces
        Veh("car", "B", 0, -7.2f, 0),  // beside A's ray, across its body
        Veh("car", "C", 4, 0, 0),      // reserves the slot A gave back
        Veh("car", "D", -7, -6, 90),   // blocked by A: lunges into it
        Veh("car", "E", 6.5f, 0, 0),   // the next one to ask for a slot
    });
    level.LoadDoc(LevelDoc(lot));
    level.Open();
    auto* s1 = level.Get<ParkingSlots>("Level/Slots/S1");
    Vehicle* a = level.Get<Vehicle>("Level/Lot/A");
    Vehicle* c = level.Get<Vehicle>("Level/Lot/C");

    level.TapNow("Level/Lot/A");
    ASSERT_EQ(level.TapResults("Level/Lot/A"), std::vector<std::string>{"drive"});
    ASSERT_TRUE(level.RunUntil([&] { return !a->isMovingForward; }, 2.0)) << "A should have bounced off B";
    EXPECT_EQ(a->slot.get(), s1);
    EXPECT_FALSE(s1->isOccupied);

    level.TapNow("Level/Lot/C");
    ASSERT_EQ(c->slot.get(), s1);
    ASSERT_TRUE(level.RunUntil([&] { return c->GetIsCollided(); }, 1.0));
    ASSERT_FALSE(ParkingManager::Instance()->IsParked(c));
    level.TapNow("Level/Lot/D");
    ASSERT_EQ(level.TapResults("Level/Lot/D"), std::vector<std::string>{"blocked"});
    ASSERT_TRUE(level.RunUntil([&] { return level.OneShots("hit") >= 2; }, 0.3)) << "D should have hit A";
    EXPECT_TRUE(s1->isOccupied) << "C's reservation stands";
    ASSERT_TRUE(level.RunUntil([&] { return !Vehicle::isMovingStraight; }, 1.0));
    level.TapNow("Level/Lot/E");
    EXPECT_EQ(level.Get<Vehicle>("Level/Lot/E")->slot.get(), level.Get<ParkingSlots>("Level/Slots/S2"));
    level.RunFor(3);
    EXPECT_FALSE(level.broken) << *level.broken << " at frame " << level.brokenFrame;
}

TEST(VehicleTap, GarageVehiclesWaitWhileTheirGarageReleases) {
    Level level;
    level.Load("garage_open.json");
    level.Steps(1);  // first frame: the release begins
    auto* garage = level.Get<Garage>("Level/Lot/Garage");
    ASSERT_FALSE(garage->canMoveNext);
    level.RunFor(0.4);  // the first car is out and moving; play is open
    ASSERT_FALSE(garage->canMoveNext);
    level.TapNow("Level/Lot/Garage/Inside1");
    EXPECT_EQ(level.TapResults(), std::vector<std::string>{"ignored"});
    ASSERT_TRUE(level.RunUntil([&] { return garage->canMoveNext; }, 1.0));
    level.TapNow("Level/Lot/Garage/Inside1");
    EXPECT_EQ(level.TapResults().back(), "drive");
}

}  // namespace
