// One passenger: colour, the walk out, the boarding walk and the seat.
#include "game/board/ParkingManager.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"

using namespace puzzle_test;

namespace {

// Boards single passengers by calling Player::MoveToTruck directly and checks the queue, the seat,
// the animator and the logged events afterwards. Boarding loads a level and lets the queue walk
// out, then keeps raw pointers to the manager and one vehicle, so its tests start from a standing
// queue. A successful call changes parent, counter and events at once, while the walk itself needs
// simulated time; that is why some checks come before RunFor and others after it.
struct Boarding {
    Level level;
    PlayerManager* pm = nullptr;
    Vehicle* bus = nullptr;
    explicit Boarding(const char* file = "crowd.json", const char* vehicle = "Level/Lot/Bus1") {
        level.checkInvariants = false;  // passengers board whichever vehicle the test names
        level.Load(file);
        // The last of the 24 visible passengers leaves at 0.15 × 23 = 3.45 s and walks 0.3 s, so
        // by 4 s the queue stands still.
        level.RunFor(4);
        pm = PlayerManager::instance.get();
        bus = level.Get<Vehicle>(vehicle);
    }
};

TEST(Passenger, ColourAndLook) {
    Level level;
    level.Load("small.json");
    for (auto& p : PlayerManager::instance->playersInScene)
        EXPECT_EQ(p->meshRenderer->material, std::string(ColorName(p->color)) + "_Stickman");
    Player* p = PlayerManager::instance->playersInScene.front().get();
    p->ChangeColor(ColorEnum::none);  // no passenger material: the default look
    EXPECT_EQ(p->color, ColorEnum::none);
    EXPECT_EQ(p->meshRenderer->material, "");
    EXPECT_TRUE(level.log.Contains("Material Not Found With the color none"));
}

TEST(Passenger, BoardingWalksIntoTheSeatAndSitsDown) {
    Boarding b;
    Player* p = b.pm->activePlayerList.front().get();
    auto* vc = VehicleController::instance.get();
    std::string before = vc->totalPlayerDisplay->text;
    int sorts = b.level.OneShots("sort");
    ASSERT_TRUE(p->MoveToTruck(b.bus, true));
    EXPECT_EQ(std::stoi(vc->totalPlayerDisplay->text), std::stoi(before) - 1);  // at the start of the walk
    EXPECT_EQ(b.level.OneShots("sort"), sorts + 1);
    // The first passenger to board gets the last entry of the seat list, not the first.
    SceneObject* seat = b.bus->seats.back().get();
    EXPECT_EQ(p->object().parent(), seat);
    EXPECT_TRUE(p->anim->GetBool("Walk"));
    EXPECT_FALSE(p->anim->GetBool("Sit"));
    auto boarded = b.level.Events("passenger_boarded");
    ASSERT_EQ(boarded.size(), 1u);
    EXPECT_EQ(boarded[0].fields["vehicle"], "Level/Lot/Bus1");
    EXPECT_EQ(boarded[0].fields["color"], std::string(ColorName(p->color)));
    // The two runs bracket the end of the walk: at 0.79 s the passenger still walks, at 0.81 s it
    // sits.
    b.level.RunFor(0.79);
    EXPECT_FALSE(p->anim->GetBool("Sit"));
    b.level.RunFor(0.02);
    EXPECT_TRUE(p->anim->GetBool("Sit"));
    EXPECT_TRUE(NearlyEqual(p->object().localPosition(), {0, -0.34f, 0.2f}, 1e-3f));
    EXPECT_TRUE(NearlySameRotation(p->object().localRotation(), Quat::identity()));
    EXPECT_TRUE(NearlyEqual(p->object().localScale(), {0.8f, 0.8f, 0.8f}));
    // Without sound for a batch.
    Player* q = b.pm->activePlayerList.front().get();
    ASSERT_TRUE(q->MoveToTruck(b.bus, false));
    EXPECT_EQ(b.level.OneShots("sort"), sorts + 1);
}

TEST(Passenger, AHiddenWaitingPassengerAppearsAtTheSpawnPointAndWalksFromThere) {
    Boarding b;
    Player* hidden = b.pm->totalPlayerList[3].get();
    ASSERT_FALSE(hidden->object().activeSelf());
    Vec3 spawn = b.pm->spawnPoint->position();
    ASSERT_TRUE(hidden->MoveToTruck(b.bus, false));
    EXPECT_TRUE(hidden->object().activeSelf());
    EXPECT_TRUE(NearlyEqual(hidden->object().position(), spawn, 1e-3f));
    // Ten frames are enough to leave the spawn point; the looser tolerance of 0.01 makes sure this
    // is real movement and not rounding.
    b.level.Steps(10);
    EXPECT_FALSE(NearlyEqual(hidden->object().position(), spawn, 1e-2f));
}

// A vehicle that is not full may still have no seat to give (a seat anchor
// carrying something): the passenger stays in the queue and the decision moves on.
TEST(Passenger, NoSeatAfterAllLeavesThePassengerInTheQueue) {
    Boarding b;
    for (auto& seat : b.bus->seats) b.level.engine.CreateObject("Ornament", seat.get());
    Player* head = b.pm->activePlayerList.front().get();
    // Taken before the refused call, so that both later comparisons show that neither the direct
    // attempt nor FillUpVehicle removed anyone.
    std::size_t waiting = b.pm->playersInScene.size();
    EXPECT_FALSE(head->MoveToTruck(b.bus, true));
    EXPECT_EQ(b.pm->playersInScene.size(), waiting);
    EXPECT_EQ(b.pm->activePlayerList.front().get(), head);
    EXPECT_FALSE(head->HasBoarded());
    EXPECT_TRUE(b.level.log.Contains("stays in the queue"));
    EXPECT_EQ(b.level.OneShots("sort"), 0);

    b.bus->ChangeColor(head->color);
    // Matching colour and a place in the parked list make the bus a candidate, so only the missing
    // seat can turn the decision down. It then ends as if nothing matched: the flag is cleared and
    // _rout runs.
    ParkingManager::Instance()->parkedVehicles.emplace_back(b.bus);
    b.pm->AnyCarColorMatched();
    EXPECT_FALSE(b.pm->isColormatched);
    EXPECT_TRUE(b.pm->_rout.IsRunning());
    b.bus->FillUpVehicle();  // must not loop on the same passenger
    EXPECT_EQ(b.pm->playersInScene.size(), waiting);
}

TEST(Passenger, APassengerSentToASeatBeforeItsTurnKeepsGoingToTheSeat) {
    Level level;
    level.checkInvariants = false;
    level.Load("crowd.json");
    level.Steps(2);
    auto* pm = PlayerManager::instance.get();
    Player* last = pm->activePlayerList[23].get();  // leaves the spawn point after 3.45 s
    Vehicle* bus = level.Get<Vehicle>("Level/Lot/Bus1");
    ASSERT_TRUE(last->MoveToTruck(bus, false));
    // 4.5 s runs past the 3.45 s departure and its 0.3 s walk. A queue walk still pending from the
    // layout would have pulled the passenger off its seat by then.
    level.RunFor(4.5);
    EXPECT_EQ(last->object().parent(), bus->seats.back().get());
    EXPECT_TRUE(NearlyEqual(last->object().localPosition(), {0, -0.34f, 0.2f}, 1e-3f));
}

}  // namespace
