// From the road into the slot, seats, filling at once, and the departure.
#include "game/board/EventManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"

using namespace puzzle_test;

namespace {

// A parked vehicle that no passenger matches, so that the test decides who boards.
Vehicle* ParkUnmatched(Level& level, const std::string& name) {
    level.checkInvariants = false;  // colour `none` has no passengers
    Vehicle* v = level.Get<Vehicle>("Level/Lot/" + name);
    // The colour changes before the tap, so the car already matches nobody when it arrives and no
    // passenger boards by itself.
    v->ChangeColor(ColorEnum::none);
    level.TapNow("Level/Lot/" + name);
    EXPECT_TRUE(level.RunUntil([&] { return ParkingManager::Instance()->IsParked(v); }, 3.0));
    return v;
}

TEST(ParkingDeparture, SeatsFillFromTheLastAndAFullVehicleLeavesOneSecondLater) {
    Level level;
    level.Load("small.json");
    level.Open();
    Vehicle* a = ParkUnmatched(level, "A");
    auto* pm = PlayerManager::instance.get();
    std::vector<SceneObject*> seatsTaken;
    for (int i = 0; i < 4; ++i) {
        // The front is read again for each passenger, because boarding takes the passenger out of
        // the queue and the next one moves up.
        Player* p = pm->activePlayerList.front().get();
        ASSERT_TRUE(p->MoveToTruck(a, false));
        seatsTaken.push_back(p->object().parent());
        EXPECT_EQ(a->playersInSeat, i + 1);
        EXPECT_EQ(a->isFull, i == 3);
    }
    // Passenger i sits in seat 3 - i: the first in seats[3], the fourth in seats[0]. Only the
    // fourth makes the vehicle full.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seatsTaken[i], a->seats[3 - i].get());
    double fullAt = level.Now();
    // The slot is kept here so that the checks below can follow it after the vehicle has let go of
    // it.
    auto* slot = a->slot.get();
    ASSERT_TRUE(level.RunUntil([&] { return !level.Events("vehicle_departed").empty(); }, 2.0));
    EXPECT_NEAR(level.Events("vehicle_departed")[0].t - fullAt, 1.0, 1.5 / 120);
    // Still in the slot's books until it has backed out to the entry.
    EXPECT_TRUE(slot->isOccupied);
    EXPECT_TRUE(ParkingManager::Instance()->IsParked(a));
    // Leaving goes in steps: the vehicle is reported as departed, then backs out to the slot's
    // entry, where slot, parking list and parent are given up together, then drives to the exit
    // point and is switched off.
    ASSERT_TRUE(level.RunUntil([&] { return !slot->isOccupied; }, 1.0));
    EXPECT_FALSE(ParkingManager::Instance()->IsParked(a));
    EXPECT_EQ(a->object().parent(), nullptr);
    EXPECT_TRUE(NearlyEqual(a->object().position(), {slot->enterPoint->position().x, 1, slot->enterPoint->position().z},
                            0.05f));
    ASSERT_TRUE(level.RunUntil([&] { return !a->object().activeSelf(); }, 2.0));
    EXPECT_TRUE(NearlyEqual(a->object().position(), ParkingManager::Instance()->exitPoint->position(), 1e-3f));
    EXPECT_GE(level.OneShots("full"), 1);
    EXPECT_EQ(level.OneShots("moving"), 1);
}

// isColormatched stands for a boarding chain in progress. While it is set, a parked vehicle raises
// no arrival event; once cleared, the next arrival raises exactly one.
TEST(ParkingDeparture, AnArrivalDuringABoardingChainRaisesNothing) {
    Level level;
    level.Load("small.json");
    level.Open();
    int raised = 0;
    int key = 0;
    EventManager::OnNewVehArrived.Subscribe(&key, [&] { ++raised; });
    PlayerManager::instance->isColormatched = true;
    level.TapNow("Level/Lot/A");
    Vehicle* a = level.Get<Vehicle>("Level/Lot/A");
    EXPECT_TRUE(level.RunUntil([&] { return ParkingManager::Instance()->IsParked(a); }, 3.0));
    // Two more steps give a late event the chance to show up before the count is checked.
    level.Steps(2);
    EXPECT_EQ(raised, 0);
    PlayerManager::instance->isColormatched = false;
    level.TapNow("Level/Lot/B");
    Vehicle* b = level.Get<Vehicle>("Level/Lot/B");
    EXPECT_TRUE(level.RunUntil([&] { return ParkingManager::Instance()->IsParked(b); }, 3.0));
    EXPECT_EQ(raised, 1);
    // The handler holds references to local variables and the event is shared by the whole
    // program, so it must be removed before the test returns. The address of key identifies it.
    EventManager::OnNewVehArrived.Unsubscribe(&key);
}

TEST(ParkingDeparture, FillingAtOnceTakesTheFirstMatchingPassengersInQueueOrder) {
    Level level;
    level.Load("crowd.json");
    level.Open();
    // Passengers of other colours are about to sit in the van and others are recoloured, so seats
    // and colours no longer balance.
    level.checkInvariants = false;
    Vehicle* van = level.Get<Vehicle>("Level/Lot/Van1");
    auto* pm = PlayerManager::instance.get();
    ColorEnum c = van->vehicleColor;
    // Two seats taken by others.
    int taken = 0;
    // The index moves on only past a passenger that stays. Boarding removes the entry at i, so the
    // next one is already in its place.
    for (std::size_t i = 0; taken < 2 && i < pm->playersInScene.size();) {
        Player* p = pm->playersInScene[i].get();
        if (p->color != c) {
            ASSERT_TRUE(p->MoveToTruck(van, false));
            ++taken;
        } else {
            ++i;
        }
    }
    // Seven of the van's colour, spread through the queue.
    int matching = 0;
    for (auto& p : pm->playersInScene) matching += p->color == c;
    // Recolouring runs from the back of the queue until seven match. The scene must leave at least
    // seven waiting and no more than seven of this colour beforehand.
    for (std::size_t i = pm->playersInScene.size() - 1; matching < 7; --i)
        if (pm->playersInScene[i]->color != c) {
            pm->playersInScene[i]->ChangeColor(c);
            ++matching;
        }
    // The expected passengers are noted before the van fills, because boarding takes them out of
    // this list. The van has 6 seats and 2 are taken, so the first 4 of the 7 board and 3 stay.
    std::vector<Player*> expected;
    for (auto& p : pm->playersInScene)
        if (p->color == c && expected.size() < 4) expected.push_back(p.get());
    int sortsBefore = level.OneShots("sort");
    van->FillUpVehicle();
    EXPECT_EQ(van->playersInSeat, 6);
    EXPECT_TRUE(van->isFull);
    for (Player* p : expected) EXPECT_TRUE(p->HasBoarded()) << p->object().Path();
    int stillWaiting = 0;
    for (auto& p : pm->playersInScene) stillWaiting += p->color == c;
    EXPECT_EQ(stillWaiting, 3);
    EXPECT_EQ(level.OneShots("sort"), sortsBefore + 1);  // one sound for the batch
}

TEST(ParkingDeparture, NoFreeSeatMeansNothingChanges) {
    Level level;
    level.Load("small.json");
    level.Open();
    Vehicle* a = level.Get<Vehicle>("Level/Lot/A");
    // A child under a seat is what marks it as taken. No passenger boarded, so playersInSeat stays
    // 0 and isFull stays false even though no seat is free.
    for (auto& seat : a->seats) level.engine.CreateObject("Occupant", seat.get());
    EXPECT_EQ(a->GetFreeSeat(), nullptr);
    EXPECT_EQ(a->playersInSeat, 0);
    EXPECT_FALSE(a->isFull);
}

}  // namespace
