// Each invariant is named when a state breaks it, and only then.
#include <functional>

#include "game/Invariants.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"

using namespace puzzle_test;

namespace {

// One row of the table: the scene to load, the name the check must report, and the change that
// breaks the opened level. The change receives the level by reference and works on live objects.
struct Breakage {
    const char* scene;
    const char* expected;
    std::function<void(Level&)> mutate;
};

TEST(Invariants, EachBrokenStateIsNamed) {
    const Breakage cases[] = {
        {"small.json", "passengers_match_free_seats",
         [](Level&) {
             // The new colour differs from the old one whatever that was: a red passenger turns
             // blue and any other turns red. The seats are left alone, so the two colour counts no
             // longer agree.
             Player* p = PlayerManager::instance->playersInScene.front().get();
             p->ChangeColor(p->color == ColorEnum::Red ? ColorEnum::Blue : ColorEnum::Red);
         }},
        {"small.json", "passenger_in_one_place",
         [](Level& l) {  // a passenger dropped from the queue without boarding (the seat count kept in balance)
             auto* pm = PlayerManager::instance.get();
             Player* p = pm->activePlayerList.back().get();
             // Both lists lose their last entry, so they still agree with each other. The scene
             // must therefore end both lists with the same passenger.
             for (auto* list : {&pm->playersInScene, &pm->activePlayerList}) list->pop_back();
             for (auto* v : l.engine.FindObjectsOfType<Vehicle>(true))
                 if (v->vehicleColor == p->color && v->playersInSeat < v->SeatCount()) {
                     // Exactly one seat of the lost passenger's colour is counted as taken.
                     // Without this, or without the break after it, the seat balance would be off
                     // as well and another name could be reported first.
                     ++v->playersInSeat;
                     break;
                 }
         }},
        {"small.json", "queue_lists_agree",
         [](Level&) {
             // The order changes in one list while playersInScene keeps the old one. The scene
             // needs at least two waiting passengers.
             std::swap(PlayerManager::instance->activePlayerList[0], PlayerManager::instance->activePlayerList[1]);
         }},
        {"crowd.json", "visible_queue_at_most_24",
         [](Level&) {
             auto* pm = PlayerManager::instance.get();
             // The entry is copied before it is erased, so the number of passengers stays the same
             // and only the visible part grows. The scene must already show 24, making this one
             // the 25th.
             pm->activePlayerList.push_back(pm->totalPlayerList.front());
             pm->totalPlayerList.erase(pm->totalPlayerList.begin());
         }},
        {"small.json", "slot_occupancy_matches_holder",
         [](Level& l) { l.Get<ParkingSlots>("Level/Slots/S2")->isOccupied = true; }},
        {"small.json", "slot_reserved_twice",
         [](Level& l) {
             l.TapNow("Level/Lot/A");
             Vehicle* b = l.Get<Vehicle>("Level/Lot/B");
             // B takes over A's slot while A is still on its way, and is then started directly,
             // not through a tap, so two vehicles under way hold one slot.
             b->slot = l.Get<Vehicle>("Level/Lot/A")->slot;
             b->MoveCarStraight();
         }},
        {"small.json", "vehicle_parked_twice",
         [](Level& l) {
             auto& parked = ParkingManager::Instance()->parkedVehicles;
             parked.emplace_back(l.Get<Vehicle>("Level/Lot/A"));
             parked.emplace_back(l.Get<Vehicle>("Level/Lot/A"));
         }},
    };
    for (const Breakage& c : cases) {
        Level level;
        level.checkInvariants = false;
        level.Load(c.scene);
        level.Open();
        // The opened scene must be clean first, so that the name found after the change can only
        // come from the change. A failure here ends the whole test, while a wrong name below still
        // lets the remaining cases run.
        ASSERT_EQ(FirstBrokenInvariant(level.engine), std::nullopt) << c.expected;
        c.mutate(level);
        EXPECT_EQ(FirstBrokenInvariant(level.engine), std::optional<std::string>(c.expected));
    }
}

}  // namespace
