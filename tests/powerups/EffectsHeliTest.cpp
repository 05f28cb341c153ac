// The shuffle and sort effects and the VIP helicopter's flight.
#include <algorithm>
#include <cmath>
#include <map>

#include "PowerUpsHarness.h"
#include "game/board/EventManager.h"
#include "game/Invariants.h"
#include "game/board/ParkingSlots.h"

namespace powerups_test {
namespace {

using puzzle_test::LevelDoc;
using puzzle_test::Veh;

// Checks the sort by the colours it leaves in a staged queue, the shuffle by a count of colours
// per seat size, and the helicopter by its logged events and their times. In the sort tests Stage
// loads the lot, Seat and the two vehicle lists describe the free seats, and Queue paints the
// passengers; PlayerSort_CallBack then reads that state. The helicopter tests arm it through the
// VIP space and tap a vehicle, after which heli_pickup, heli_release and vehicle_departed mark the
// stages to wait for.
std::vector<ColorEnum> Colours(const std::vector<Player*>& ps) {
    std::vector<ColorEnum> out;
    for (Player* p : ps) out.push_back(p->color);
    return out;
}

// The sort's state is staged by hand: the board's balance of seats and
// passengers does not hold for it, so the invariants are not checked here.
class SortTest : public ::testing::Test {
protected:
    // Must run before the other helpers, as they use the level and the pointers set here.
    void Stage(const Json& lot) {
        L.checkInvariants = false;
        L.LoadDoc(LevelDoc(lot, 4));
        L.Open();
        pm = PlayerManager::instance.get();
        vc = VehicleController::instance.get();
        lot_ = ParkingManager::Instance();
        L.SetStored(PowerUpType::Sort, 0);
    }
    // Repaints passengers the level has already created, in creation order, and makes them the
    // whole queue. More colours than created passengers make at() throw.
    void Queue(const std::vector<ColorEnum>& colours) {
        std::vector<Handle<Player>> q;
        players.clear();
        for (std::size_t i = 0; i < colours.size(); ++i) {
            Player* p = pm->createdPlayers().at(i).get();
            p->ChangeColor(colours[i]);
            q.emplace_back(p);
            // Kept in the same order as the queue, so a test can read the colours by position
            // after the sort. The sort moves colours between passengers, not the passengers
            // themselves.
            players.push_back(p);
        }
        pm->playersInScene = q;
    }
    Vehicle* V(const std::string& name) { return L.Get<Vehicle>("Level/Lot/" + name); }
    void Seat(Vehicle* v, ColorEnum c, int free) {
        v->ChangeColor(c);
        // The vehicle stores taken seats, not free ones: a car with 4 seats and 3 free has 1
        // taken. A free count above the seat count would make this negative.
        v->playersInSeat = v->SeatCount() - free;
    }
    PowerLevel L;
    PlayerManager* pm = nullptr;
    VehicleController* vc = nullptr;
    ParkingManager* lot_ = nullptr;
    std::vector<Player*> players;
};

TEST_F(SortTest, WorkedExampleFillsParkedSeatsThenFreeToLeaveOnes) {
    Stage(Json::array({Veh("car", "P", -6, -8), Veh("car", "R", 0, 0)}));
    Vehicle* parked = V("P");
    Vehicle* red = V("R");
    // Only a vehicle with a clear way out counts as free to leave, so an obstacle here would take
    // the red car out of the example.
    ASSERT_FALSE(red->CheckForObstacles());
    Seat(parked, ColorEnum::Blue, 2);
    Seat(red, ColorEnum::Red, 3);
    lot_->parkedVehicles = {Handle<Vehicle>(parked)};
    vc->vehicles = {Handle<Vehicle>(red)};
    using C = ColorEnum;
    // The parked car's two free seats draw both blues to the front. The red car has three free
    // seats but the queue has two reds, so both follow, and the green that nobody asks for ends up
    // last.
    Queue({C::Red, C::Blue, C::Blue, C::Red, C::Green});
    pm->isColormatched = true;  // a chain runs: no event, no boarding
    L.Pu().PlayerSort_CallBack();
    EXPECT_EQ(Colours(players), (std::vector<C>{C::Blue, C::Blue, C::Red, C::Red, C::Green}));
    EXPECT_TRUE(L.Events("passenger_boarded").empty());
    EXPECT_EQ(L.Pu().currentPowerUp, PowerUp::None);
}

TEST_F(SortTest, WithoutAChainTheSortStartsBoardingAtOnce) {
    Stage(Json::array({Veh("car", "P", -6, -8), Veh("car", "R", 0, 0)}));
    Vehicle* parked = V("P");
    Seat(parked, ColorEnum::Blue, 2);
    lot_->parkedVehicles = {Handle<Vehicle>(parked)};
    // With no vehicle left on the lot, the parked car alone decides the order.
    vc->vehicles.clear();
    using C = ColorEnum;
    Queue({C::Red, C::Red, C::Blue});
    // Boarding takes its passenger from the front of the active list, so that list has to match
    // the staged queue.
    pm->activePlayerList = pm->playersInScene;
    pm->isColormatched = false;
    L.Pu().PlayerSort_CallBack();
    // The one blue comes from the back to the front: red, red, blue turns into a queue whose head
    // the parked car can take.
    EXPECT_EQ(players[0]->color, C::Blue);
    auto boarded = L.Events("passenger_boarded");
    ASSERT_FALSE(boarded.empty());
    // The event is there without any frame having run, so the boarding starts inside the callback.
    EXPECT_EQ(boarded[0].fields["vehicle"], "Level/Lot/P");
}

TEST_F(SortTest, FreeToLeaveVehiclesJoinOnlyUntilTwentyFourSeats) {
    // Two buses parked with 20 free seats; three free-to-leave cars with 3 each:
    // the first two join (23, then 26), the third does not.
    Stage(Json::array({Veh("bus", "B1", -6, -9, 90), Veh("bus", "B2", 2, -9, 90), Veh("car", "X", -6, 0),
                       Veh("car", "Y", -2, 0), Veh("car", "Z", 2, 0), Veh("car", "W", 6, 0)}));
    using C = ColorEnum;
    Seat(V("B1"), C::Red, 10);
    Seat(V("B2"), C::Green, 10);
    lot_->parkedVehicles = {Handle<Vehicle>(V("B1")), Handle<Vehicle>(V("B2"))};
    Seat(V("X"), C::Blue, 3);
    Seat(V("Y"), C::Yellow, 3);
    Seat(V("Z"), C::Orange, 3);
    vc->vehicles = {Handle<Vehicle>(V("X")), Handle<Vehicle>(V("Y")), Handle<Vehicle>(V("Z"))};
    // All three cars must be free to leave; otherwise the third would be left out for its obstacle
    // and not because of the seat limit.
    for (auto& h : vc->vehicles) ASSERT_FALSE(h->CheckForObstacles()) << h->object().Path();
    std::vector<C> q;
    // The queue is painted in roughly the reverse of the expected order, so the wanted colours
    // have to be moved: red starts at position 19 and must end at 0.
    for (int i = 0; i < 3; ++i) q.push_back(C::Orange);
    for (int i = 0; i < 3; ++i) q.push_back(C::Yellow);
    for (int i = 0; i < 3; ++i) q.push_back(C::Blue);
    for (int i = 0; i < 10; ++i) q.push_back(C::Green);
    for (int i = 0; i < 10; ++i) q.push_back(C::Red);
    // Pink belongs to no staged vehicle and brings the queue to 30 passengers.
    q.push_back(C::Pink);
    // Queue throws when the level has created fewer passengers than there are colours; this
    // reports it as a failed precondition.
    ASSERT_LE(q.size(), pm->createdPlayers().size());
    Queue(q);
    pm->isColormatched = true;
    auto before = Colours(players);
    L.Pu().PlayerSort_CallBack();
    auto after = Colours(players);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(after[i], C::Red) << i;
    for (int i = 10; i < 20; ++i) EXPECT_EQ(after[i], C::Green) << i;
    for (int i = 20; i < 23; ++i) EXPECT_EQ(after[i], C::Blue) << i;
    // Twenty parked seats and three blue ones fill positions 0 to 22. At 23 the limit is not yet
    // reached, so yellow still joins and takes position 23.
    EXPECT_EQ(after[23], C::Yellow);
    std::sort(before.begin(), before.end());
    auto sorted = after;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(before, sorted);  // colours move, none appear or vanish
}

TEST_F(SortTest, ParkedSeatsOfTwentyFourLeaveTheLotOut) {
    Stage(Json::array({Veh("bus", "B1", -6, -9, 90), Veh("bus", "B2", 2, -9, 90), Veh("bus", "B3", -6, -5, 90),
                       Veh("car", "X", 6, 0)}));
    using C = ColorEnum;
    Seat(V("B1"), C::Red, 10);
    Seat(V("B2"), C::Green, 10);
    Seat(V("B3"), C::Pink, 4);
    // The parked vehicles offer 10 + 10 + 4 = 24 free seats, which already meets the limit, so the
    // search does not go on to the lot.
    lot_->parkedVehicles = {Handle<Vehicle>(V("B1")), Handle<Vehicle>(V("B2")), Handle<Vehicle>(V("B3"))};
    Seat(V("X"), C::Blue, 4);
    vc->vehicles = {Handle<Vehicle>(V("X"))};
    std::vector<C> q(4, C::Blue);
    for (int i = 0; i < 26; ++i) q.push_back(C::Yellow);
    Queue(q);
    pm->isColormatched = true;
    L.Pu().PlayerSort_CallBack();
    // No parked colour is in the queue and the blue car is never a candidate.
    EXPECT_EQ(Colours(players), q);
}

TEST(ShuffleTest, KeepsEachSeatSizesColoursAndLeavesParkedVehicles) {
    PowerLevel L;
    L.LoadDoc(LevelDoc(Json::array({Veh("car", "C1", -6, 0), Veh("car", "C2", -3, 0), Veh("car", "C3", 0, 0),
                                    Veh("van", "V1", 3, 0), Veh("van", "V2", 6, 0), Veh("car", "C4", -6, -6)}),
                       4));
    L.Open();
    L.TapNow("Level/Lot/C1");
    ASSERT_TRUE(L.RunUntil([&] { return ParkingManager::Instance()->parkedVehicles.size() == 1; }, 8));
    Vehicle* parked = ParkingManager::Instance()->parkedVehicles[0].get();
    ColorEnum parkedColour = parked->vehicleColor;
    // Groups colours by seat count and ignores which vehicle wears which. The shuffle may swap
    // colours between vehicles of one size, but a swap across sizes would leave a colour with the
    // wrong number of seats for its passengers.
    auto census = [&] {
        std::map<int, std::multiset<ColorEnum>> bySeats;
        for (auto& h : VehicleController::instance->vehicles) bySeats[h->SeatCount()].insert(h->vehicleColor);
        return bySeats;
    };
    auto before = census();
    L.SetStored(PowerUpType::Shuffle, 3);
    // Three presses use up the three stored uses, which the zero after the loop confirms.
    for (int i = 0; i < 3; ++i) {
        L.Press("BtnShuffle");
        EXPECT_EQ(census(), before);
        EXPECT_EQ(parked->vehicleColor, parkedColour);
    }
    EXPECT_EQ(L.Stored(PowerUpType::Shuffle), 0);
    // The message is evaluated only when the check fails, so the dereference happens only when
    // there is something in broken.
    EXPECT_FALSE(L.broken) << *L.broken;
}

class HeliTest : public ::testing::Test {
protected:
    void SetUp() override {
        L.Load("small.json");
        L.Open();
    }
    PowerLevel L;
};

TEST_F(HeliTest, FliesInAtTheStartAndHovers) {
    HelicopterController& h = L.Heli();
    SceneObject& o = h.object();
    EXPECT_NEAR(o.position().x, h.idlePoint.x + 10, 1e-3);
    L.RunFor(2.5);  // with the 0.5 s of Open: the 2.5 s wait and half the 1 s flight
    EXPECT_FALSE(h._collider->enabled());
    L.RunFor(0.6);
    // 3.6 s have passed by now, beyond the 3.5 s that the wait and the flight take together.
    EXPECT_NEAR(Distance(o.position(), h.idlePoint), 0, 1e-3);
    EXPECT_TRUE(h._animator->GetBool("Howering"));
    EXPECT_TRUE(h._collider->enabled());
}

TEST_F(HeliTest, TapWhileArmedUsesNothingMore) {
    L.SetStored(PowerUpType::VipSlot, 2);
    L.Press("VipSpace");
    EXPECT_EQ(L.Pu().currentPowerUp, PowerUp::Helicopter);
    EXPECT_TRUE(L.Heli().hint->activeSelf());
    EXPECT_TRUE(L.Heli().vipSlot->object().activeSelf());
    // The first press arms the helicopter and spends one of two; the second press finds it armed
    // and leaves the other in store.
    EXPECT_EQ(L.Stored(PowerUpType::VipSlot), 1);
    L.Press("VipSpace");
    EXPECT_EQ(L.Stored(PowerUpType::VipSlot), 1);
    EXPECT_EQ(L.Used().size(), 1u);
    EXPECT_FALSE(L.PanelShown());
}

TEST_F(HeliTest, WholeFlightCarriesFillsAndReleasesTheVehicle) {
    L.RunFor(4);  // hovering
    L.SetStored(PowerUpType::VipSlot, 1);
    L.Press("VipSpace");
    Vehicle* van = L.Get<Vehicle>("Level/Lot/B");
    ColorEnum colour = van->vehicleColor;
    PlayerManager* pm = PlayerManager::instance.get();
    // Collected before the tap, because the release takes the vehicle's passengers out of the
    // queue. What is left has to match this list in content and order.
    std::vector<Player*> others;
    for (auto& p : pm->playersInScene)
        if (p->color != colour) others.push_back(p.get());
    // The grip point moves with the vehicle, so its starting place is saved now for the length of
    // the crossing.
    Vec3 grip0 = van->pickUPPoint->position();
    double t0 = L.Now();
    L.TapNow("Level/Lot/B");
    EXPECT_EQ(L.Pu().currentPowerUp, PowerUp::None);
    EXPECT_FALSE(L.Heli().hint->activeSelf());
    EXPECT_TRUE(L.Heli().vipSlot->object().activeSelf());
    // The VIP slot is assigned at the tap, long before the vehicle arrives there.
    EXPECT_EQ(van->slot.get(), L.Heli().vipSlot.get());
    auto pick = L.Events("heli_pickup");
    ASSERT_EQ(pick.size(), 1u);
    EXPECT_EQ(pick[0].fields["vehicle"], "Level/Lot/B");
    // The VIP space does nothing while the flight is under way.
    L.SetStored(PowerUpType::VipSlot, 1);
    L.Press("VipSpace");
    EXPECT_EQ(L.Stored(PowerUpType::VipSlot), 1);

    ASSERT_TRUE(L.RunUntil([&] { return !L.Events("heli_release").empty(); }, 15));
    double release = L.Events("heli_release")[0].t;
    SceneObject* slotObj = &L.Heli().vipSlot->object();
    Vec3 grip = van->pickUPPoint->position();
    // Out 2 s, down 1.5 s, up 5 at 10/s, across at 10/s, down 5 at 10/s.
    float across = std::hypot(slotObj->position().x - grip0.x, slotObj->position().z - grip0.z);
    // The fixed parts add up to 2 + 1.5 + 0.5 + 0.5 = 4.5 s, and the crossing adds a tenth of a
    // second per unit: 6 units would give 5.1 s.
    EXPECT_NEAR(release - t0, 2.0 + 1.5 + 0.5 + across / 10.0 + 0.5, 0.05);
    EXPECT_NEAR(grip.x, slotObj->position().x, 1e-2);
    EXPECT_NEAR(grip.z, slotObj->position().z, 1e-2);
    // On release the vehicle no longer hangs under the helicopter and has no parent at all.
    EXPECT_EQ(van->object().parent(), nullptr);
    EXPECT_FALSE(L.Heli().vipSlot->object().activeSelf());

    // Filled at once from the whole queue, only with its own colour.
    auto boarded = L.Events("passenger_boarded");
    // Exactly one boarding per seat has been logged by the moment of release, with no further
    // frames needed for it.
    ASSERT_EQ(static_cast<int>(boarded.size()), van->SeatCount());
    for (auto& b : boarded) EXPECT_EQ(b.fields["color"], std::string(ColorName(colour)));
    std::vector<Player*> left;
    for (auto& p : pm->playersInScene) left.push_back(p.get());
    EXPECT_EQ(left, others);  // the rest keep their order and close up

    ASSERT_TRUE(L.RunUntil([&] { return !L.Events("vehicle_departed").empty(); }, 3));
    // Leaves the helicopter time to fly off to its resting place, which is given as an offset from
    // the hover point.
    L.RunFor(8);
    EXPECT_NEAR(Distance(L.Heli().object().position(), L.Heli().idlePoint + HelicopterController::kAwayOffset), 0,
                1e-3);
    EXPECT_FALSE(L.broken) << *L.broken << " at frame " << L.brokenFrame;
}

// However a tap reaches it (its collider is off, so no ray does), a vehicle
// the helicopter has taken never drives off on its own: it stays on the
// flight, and the lot's next taps still work.
TEST_F(HeliTest, ALiftedVehicleRefusesEveryTap) {
    L.RunFor(4);
    L.SetStored(PowerUpType::VipSlot, 1);
    L.Press("VipSpace");
    Vehicle* van = L.Get<Vehicle>("Level/Lot/B");
    L.TapNow("Level/Lot/B");
    ASSERT_EQ(L.TapResults("Level/Lot/B"), std::vector<std::string>{"helicopter"});
    for (double t : {0.4, 2.5, 4.0}) {  // on the way, gripping, carried
        // The wait is worked out from the pick-up time, so the extra frame stepped after each tap
        // does not add up. With 0.42 s gone, the wait for 2.5 is 2.08 s.
        L.RunFor(t - (L.Now() - L.Events("heli_pickup")[0].t));
        // Calls the handler directly, since a ray would not hit the switched-off collider.
        van->OnTapped();
        L.Steps(1);
    }
    // (While carried it hangs under the helicopter, so its path changes: every vehicle's answers.)
    EXPECT_EQ(L.TapResults(), (std::vector<std::string>{"helicopter", "ignored", "ignored", "ignored"}));
    EXPECT_FALSE(van->isMovingForward);
    // This flag is shared by all vehicles; left set by a refused tap, it would outlast this one
    // vehicle.
    EXPECT_FALSE(Vehicle::isMovingStraight);
    ASSERT_TRUE(L.RunUntil([&] { return !L.Events("heli_release").empty(); }, 15));
    EXPECT_EQ(van->slot.get(), L.Heli().vipSlot.get());
    ASSERT_TRUE(L.RunUntil([&] { return !L.Events("vehicle_departed").empty(); }, 3));
    EXPECT_FALSE(L.broken) << *L.broken << " at frame " << L.brokenFrame;
}

TEST(HeliGarageTest, CarryingTheBlockerLetsTheGarageRelease) {
    PowerLevel L;
    L.Load("garage.json");
    L.Open();
    L.SetStored(PowerUpType::VipSlot, 1);
    L.Press("VipSpace");
    SceneObject* inside = L.Obj("Level/Lot/Garage/Inside1");
    ASSERT_NE(inside, nullptr);
    // The garage must start with its vehicle held back, or the check after the release would prove
    // nothing.
    ASSERT_FALSE(inside->activeInHierarchy());
    L.TapNow("Level/Lot/Blocker");
    L.RunFor(3.8);  // still descending to the grip
    EXPECT_FALSE(inside->activeInHierarchy());
    ASSERT_TRUE(L.RunUntil([&] { return !L.Events("heli_release").empty(); }, 10));
    EXPECT_TRUE(inside->activeInHierarchy());
    EXPECT_FALSE(L.broken) << *L.broken;
}

}  // namespace
}  // namespace powerups_test
