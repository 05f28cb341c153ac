// The row of slots: hand-out order, reservations, locked slots and their unlocking.
#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "board/PuzzleHarness.h"

using namespace puzzle_test;

namespace {

ParkingSlots* SlotAt(Level& l, const std::string& name) { return l.Get<ParkingSlots>("Level/Slots/" + name); }

// The flags are set by hand on a lot without vehicles. The search passes over occupied slots and
// takes the first free one: with S1 and S2 occupied it gives S3, and with all three occupied it
// gives null.
TEST(ParkingLot, TheFirstFreeSlotInListOrderIsHandedOut) {
    struct Case {
        std::vector<bool> occupied;  // A, B, C
        const char* expected;        // null: none
    };
    const Case cases[] = {{{false, true, false}, "S1"},
                          {{true, true, false}, "S3"},
                          {{true, false, true}, "S2"},
                          {{true, true, true}, nullptr},
                          {{false, false, false}, "S1"}};
    for (const Case& c : cases) {
        Level level;
        level.LoadDoc(LevelDoc(Json::array(), 3));
        for (int i = 0; i < 3; ++i) SlotAt(level, "S" + std::to_string(i + 1))->isOccupied = c.occupied[i];
        ParkingSlots* got = ParkingManager::Instance()->CheckForFreeSlot();
        if (c.expected) EXPECT_EQ(got, SlotAt(level, c.expected));
        else EXPECT_EQ(got, nullptr);
    }
}

TEST(ParkingLot, SlotsTakeTheirAnchorsFromTheirFirstTwoChildren) {
    Level level;
    level.LoadDoc(LevelDoc(Json::array(), 1));
    // The slot picks up its anchors when the level first steps, by the order of its children: the
    // first is where vehicles enter, the second where they stop.
    level.Steps(1);
    ParkingSlots* s = SlotAt(level, "S1");
    EXPECT_EQ(s->enterPoint.get(), level.Obj("Level/Slots/S1/Enter"));
    EXPECT_EQ(s->stopPoint.get(), level.Obj("Level/Slots/S1/Stop"));
}

TEST(ParkingLot, ASlotWithoutTwoChildrenIsReportedNotFatal) {
    Level level;
    // An extra slot with no children at all. The level must keep running and log a line with the
    // slot's name.
    Json extra = Json::array({{{"name", "Bare"}, {"components", {{{"type", "ParkingSlots"}}}}}});
    level.LoadDoc(LevelDoc(Json::array(), 1, 0, extra));
    level.Steps(2);
    EXPECT_TRUE(level.log.Contains("parking slot \"Bare\": needs two child anchors"));
}

// Unlocking appends the slot to the end of the list and takes it off the locked one. With S1 and
// S2 free it is therefore not handed out; it has its turn once both are occupied.
TEST(ParkingLot, AnUnlockedSlotComesAfterTheOldOnes) {
    Level level;
    level.LoadDoc(LevelDoc(Json::array(), 2, 1));
    auto* pm = ParkingManager::Instance();
    ParkingSlots* l1 = SlotAt(level, "L1");
    EXPECT_TRUE(l1->IsLockedLookShown());
    pm->UnlockSlot();
    ASSERT_EQ(pm->slots.size(), 3u);
    EXPECT_EQ(pm->slots.back().get(), l1);
    EXPECT_TRUE(pm->lockedSlots.empty());
    EXPECT_FALSE(l1->IsLockedLookShown());
    EXPECT_TRUE(l1->normalLook()->activeSelf());
    EXPECT_TRUE(level.log.Contains("removed_"));
    EXPECT_EQ(pm->CheckForFreeSlot(), SlotAt(level, "S1"));
    SlotAt(level, "S1")->isOccupied = true;
    SlotAt(level, "S2")->isOccupied = true;
    EXPECT_EQ(pm->CheckForFreeSlot(), l1);
    // Nothing left to unlock: nothing happens.
    pm->UnlockSlot();
    EXPECT_EQ(pm->slots.size(), 3u);
}

// The tapped slot is only remembered in parkingSlot_Rv. The payout works through the locked list
// from its front, so a tap on L2 first unlocks L1, and it takes a second payout to unlock L2,
// ending at 1 + 2 = 3 slots.
TEST(ParkingLot, ALockedSlotAsksForAnAdAndThePayoutUnlocksTheFirstLockedOne) {
    Level level;
    level.LoadDoc(LevelDoc(Json::array(), 1, 2));
    level.Open();
    auto* pm = ParkingManager::Instance();
    ParkingSlots* l1 = SlotAt(level, "L1");
    ParkingSlots* l2 = SlotAt(level, "L2");
    level.TapNow("Level/Slots/L2");
    EXPECT_EQ(pm->parkingSlot_Rv.get(), l2);
    EXPECT_EQ(pm->slots.size(), 1u);            // nothing until the ad pays
    GameManager::instance->GameReviveNoSlot();  // what the ParkingSlot2 payout runs
    EXPECT_TRUE(pm->SlotsContain(l1));
    EXPECT_FALSE(pm->SlotsContain(l2));
    EXPECT_TRUE(level.log.Contains("no slot  callback"));
    level.TapNow("Level/Slots/L2");
    GameManager::instance->GameReviveNoSlot();
    EXPECT_TRUE(pm->SlotsContain(l2));
    EXPECT_EQ(pm->slots.size(), 3u);
}

TEST(ParkingLot, TappingAnOrdinarySlotChangesNothing) {
    Level level;
    level.LoadDoc(LevelDoc(Json::array(), 2));
    level.Open();
    level.TapNow("Level/Slots/S2");
    EXPECT_EQ(ParkingManager::Instance()->slots.size(), 2u);
    // The log line proves that the tap reached the slot, so the unchanged count is not just a tap
    // that missed.
    EXPECT_TRUE(level.log.Contains("Added Slot"));
}

TEST(ParkingLot, ALockedSlotTappedDuringTheInputLockDoesNothing) {
    Level level;
    level.LoadDoc(LevelDoc(Json::array(), 1, 1));
    // Open() is left out here, so the level is still in its opening lock. The tap must not even be
    // remembered for an ad.
    level.TapNow("Level/Slots/L1");
    EXPECT_FALSE(ParkingManager::Instance()->parkingSlot_Rv);
}

TEST(ParkingLot, UnlockWithoutTakingOffTheLockedList) {
    Level level;
    level.LoadDoc(LevelDoc(Json::array(), 1, 2));
    auto* pm = ParkingManager::Instance();
    // This call adds L1 to the usable slots but leaves it on the locked list, so L1 is on both and
    // the locked count stays at 2.
    SlotAt(level, "L1")->UnlockSlot_Callback_NoSlot();
    EXPECT_TRUE(level.log.Contains("2_locked slots"));
    EXPECT_TRUE(pm->SlotsContain(SlotAt(level, "L1")));
    EXPECT_EQ(pm->lockedSlots.size(), 2u);
    // The revive offer skips it and takes the next one.
    pm->UnlockSlot();
    EXPECT_TRUE(pm->SlotsContain(SlotAt(level, "L2")));
    EXPECT_EQ(pm->lockedSlots.size(), 1u);
}

}  // namespace
