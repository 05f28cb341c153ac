// Shared instances, the static event and the vehicle set's colours.
#include <algorithm>
#include <map>

#include "game/board/EventManager.h"
#include "game/board/ParkingManager.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"

using namespace puzzle_test;

namespace {

// The slot goes to a manager created while it is empty. A later one neither replaces the holder
// nor inherits the slot when the holder dies.
TEST(SharedInstances, TheFirstLiveParkingManagerKeepsTheSlot) {
    Level level;
    level.LoadText(R"({"objects": [{"name": "P1", "components": [{"type": "ParkingManager"}]}]})", "one");
    ParkingManager* first = level.Get<ParkingManager>("P1");
    ASSERT_EQ(ParkingManager::Instance(), first);
    SceneObject& second = level.engine.CreateObject("P2");
    auto& p2 = second.AddComponent<ParkingManager>();
    EXPECT_EQ(ParkingManager::Instance(), first);
    EXPECT_TRUE(p2.created());  // alive and working, just not registered
    level.engine.Destroy(*level.Obj("P1"));
    level.Steps(1);
    // P2 is still alive at this point, yet the slot stays empty until P3 is created.
    EXPECT_EQ(ParkingManager::Instance(), nullptr);  // never searches
    SceneObject& third = level.engine.CreateObject("P3");
    auto& p3 = third.AddComponent<ParkingManager>();
    EXPECT_EQ(ParkingManager::Instance(), &p3);
}

TEST(SharedInstances, TheEventCallsNothingWhileTheQueueIsDisabled) {
    Level level;
    level.Load("small.json");
    level.Open();
    PlayerManager* pm = PlayerManager::instance.get();
    ASSERT_NE(pm, nullptr);
    // Park a vehicle by hand so that a decision would board someone.
    Vehicle* a = level.Get<Vehicle>("Level/Lot/A");
    // Boarding needs a parked vehicle in the colour of the passenger at the front, so A takes that
    // colour and is put in the parked list without driving there.
    a->ChangeColor(pm->activePlayerList.front()->color);
    ParkingManager::Instance()->parkedVehicles.emplace_back(a);
    pm->SetEnabled(false);
    std::size_t before = pm->playersInScene.size();
    EventManager::OnNewVehArrived.Raise();
    EXPECT_EQ(pm->playersInScene.size(), before);
    pm->SetEnabled(true);
    // The second raise proves the setup: the same event now boards exactly one passenger, so the
    // unchanged count above was due to the disabled queue and not to a missing match.
    EventManager::OnNewVehArrived.Raise();
    EXPECT_EQ(pm->playersInScene.size(), before - 1);
}

std::vector<ColorEnum> Colors(const std::vector<Handle<Vehicle>>& vs) {
    std::vector<ColorEnum> out;
    for (auto& v : vs) out.push_back(v->vehicleColor);
    return out;
}

Json NineCars() {
    Json lot = Json::array();
    for (int i = 0; i < 9; ++i) lot.push_back(Veh("car", "C" + std::to_string(i), -6 + 1.5f * i, i % 2 ? -3.0f : 1.0f));
    return lot;
}

TEST(VehicleSet, NineVehiclesCycleThroughTheSevenColours) {
    // The colour order may differ from seed to seed, but the cycle has to hold for each.
    for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
        Level level(seed);
        level.LoadDoc(LevelDoc(NineCars()));
        auto c = Colors(VehicleController::instance->vehicles);
        ASSERT_EQ(c.size(), 9u);
        std::vector<ColorEnum> first7(c.begin(), c.begin() + 7);
        std::sort(first7.begin(), first7.end());
        // Sorting puts equal colours side by side, so unique returns the end only if all seven
        // differ.
        EXPECT_EQ(std::unique(first7.begin(), first7.end()), first7.end()) << "seed " << seed;
        EXPECT_EQ(std::count(first7.begin(), first7.end(), ColorEnum::none), 0);
        // The eighth and ninth cars start the cycle again: 7 mod 7 is 0 and 8 mod 7 is 1.
        EXPECT_EQ(c[7], c[0]);
        EXPECT_EQ(c[8], c[1]);
    }
}

TEST(VehicleSet, PassengersMatchSeatsColourForColourAndTheLabelCounts) {
    Level level;
    level.Load("crowd.json");
    auto* vc = VehicleController::instance.get();
    std::map<ColorEnum, int> seats, passengers;
    for (auto& v : vc->vehicles) seats[v->vehicleColor] += v->SeatCount();
    for (auto& p : PlayerManager::instance->playersInScene) passengers[p->color] += 1;
    // Comparing whole maps also fails when a colour has seats but no passengers, or the reverse.
    EXPECT_EQ(seats, passengers);
    EXPECT_EQ(vc->totalPlayersCount, 36);
    // The count and the label are read after one frame, whereas the total is already there after
    // loading.
    level.Steps(1);
    EXPECT_EQ(vc->playerCount, 36);
    EXPECT_EQ(vc->totalPlayerDisplay->text, "36");
    EXPECT_EQ(vc->totalVehicles, 4);
    // Each call takes one passenger off and rewrites the label: 36 - 3 = 33.
    for (int i = 0; i < 3; ++i) vc->UpdatePlayerCount();
    EXPECT_EQ(vc->totalPlayerDisplay->text, "33");
}

TEST(VehicleSet, WithoutShuffleTheDesignersArrayStaysAndIsRecoloured) {
    Level level;
    Json lot = Json::array({Veh("car", "A", -4, 0), Veh("car", "B", 0, 0), Veh("car", "C", 4, 0)});
    // Only B and A, in that order; C is not in the set.
    level.LoadDoc(LevelDoc(lot, 4, 0, Json::array(), Json::object(),
                           {{"shuffle", false}, {"vehicles", {"/Level/Lot/B", "/Level/Lot/A"}}}));
    auto& vs = VehicleController::instance->vehicles;
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0]->object().name, "B");
    EXPECT_EQ(vs[1]->object().name, "A");
    EXPECT_NE(vs[0]->vehicleColor, vs[1]->vehicleColor);
    // Two cars with four seats each make 8. C would have brought it to 12, so cars outside the set
    // get no passengers.
    EXPECT_EQ(PlayerManager::instance->playersInScene.size(), 8u);
    // The look follows the colour.
    EXPECT_EQ(vs[0]->GetVehMesh()[0]->material, std::string(ColorName(vs[0]->vehicleColor)) + "_Car");
}

TEST(VehicleSet, ShuffleKeepsTheColoursOfEachSeatCount) {
    Level level;
    Json lot =
        Json::array({Veh("car", "A", -6, 0), Veh("car", "B", -3, 0), Veh("van", "V", 0, 0), Veh("car", "C", 3, 0)});
    level.LoadDoc(LevelDoc(lot));
    auto* vc = VehicleController::instance.get();
    auto car = [&](const char* n) { return level.Get<Vehicle>(std::string("Level/Lot/") + n); };
    // Colours are traded among vehicles with the same number of seats, which keeps seats per
    // colour equal to passengers per colour. The three cars form one group, and the van is alone
    // in its own.
    car("A")->ChangeColor(ColorEnum::Red);
    car("B")->ChangeColor(ColorEnum::Red);
    car("C")->ChangeColor(ColorEnum::Blue);
    car("V")->ChangeColor(ColorEnum::Green);
    bool sawChange = false;
    for (int round = 0; round < 12; ++round) {
        vc->RandomVehicleColors();
        std::vector<ColorEnum> cars{car("A")->vehicleColor, car("B")->vehicleColor, car("C")->vehicleColor};
        // Sorting removes who has which colour and leaves only how often each occurs. Red comes
        // first in the expected list because the sort follows the enum's order.
        std::sort(cars.begin(), cars.end());
        EXPECT_EQ(cars, (std::vector<ColorEnum>{ColorEnum::Red, ColorEnum::Red, ColorEnum::Blue}));
        EXPECT_EQ(car("V")->vehicleColor, ColorEnum::Green);
        // One shuffle may well leave Blue on C, so a change is asked for once in twelve rounds,
        // not in each.
        sawChange |= car("C")->vehicleColor != ColorEnum::Blue;
    }
    EXPECT_TRUE(sawChange);
}

TEST(VehicleSet, RotationRecolouringSkipsParkedVehiclesAndKeepsTheMultiset) {
    Level level;
    Json lot =
        Json::array({Veh("car", "A", -6, 0), Veh("car", "B", -3, 0), Veh("car", "C", 3, 0), Veh("van", "V", 0, 0)});
    level.LoadDoc(LevelDoc(lot));
    auto car = [&](const char* n) { return level.Get<Vehicle>(std::string("Level/Lot/") + n); };
    car("A")->ChangeColor(ColorEnum::Red);
    car("B")->ChangeColor(ColorEnum::Green);
    car("C")->ChangeColor(ColorEnum::Blue);
    car("V")->ChangeColor(ColorEnum::Pink);
    // Being in the parked list is what takes C out of the rotation. That leaves A and B as the
    // group of cars and V as a group of one.
    ParkingManager::Instance()->parkedVehicles.emplace_back(car("C"));
    VehicleController::instance->ChangeParkingCarsColor();
    EXPECT_EQ(car("C")->vehicleColor, ColorEnum::Blue);
    EXPECT_EQ(car("V")->vehicleColor, ColorEnum::Pink);  // a group of one keeps its colour
    // Two vehicles rotate: they swap.
    EXPECT_EQ(car("A")->vehicleColor, ColorEnum::Green);
    EXPECT_EQ(car("B")->vehicleColor, ColorEnum::Red);
}

TEST(VehicleSet, RemovingAVehicleOutsideTheSetChangesNothing) {
    Level level;
    level.Load("small.json");
    auto* vc = VehicleController::instance.get();
    Vehicle* a = level.Get<Vehicle>("Level/Lot/A");
    // The others keep their order. The later calls, with a vehicle already removed and with null,
    // must leave the list as it is.
    vc->RemoveVehicle(a);
    auto names = [&] {
        std::vector<std::string> n;
        for (auto& v : vc->vehicles) n.push_back(v->object().name);
        return n;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C"}));
    vc->RemoveVehicle(a);
    vc->RemoveVehicle(nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"B", "C"}));
}

TEST(VehicleSet, AnEmptyLotHasNoPassengersAndNeverWins) {
    Level level;
    level.LoadDoc(LevelDoc(Json::array()));
    // With no vehicles and no passengers nothing is left to do from the first frame on, and five
    // seconds give a mistaken win time to appear.
    level.RunFor(5);
    EXPECT_EQ(VehicleController::instance->totalVehicles, 0);
    EXPECT_TRUE(PlayerManager::instance->playersInScene.empty());
    EXPECT_TRUE(level.Events("level_won").empty());
}

}  // namespace
