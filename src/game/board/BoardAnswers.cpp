/*
 * Registers the payouts for ParkingSlot, ParkingSlot2 and Revive. Each one finds the lot, slot or
 * game manager when it pays, not when it is registered, and does nothing if that object is absent
 * at that moment.
 */
#include "game/board/BoardAnswers.h"

#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "game/rewards/RewardTable.h"

namespace clearlot {

void InstallBoardAnswers() {
    RewardTable::Register(AdStates::ParkingSlot, [](Engine&) {
        if (ParkingManager* lot = ParkingManager::Instance())
            if (ParkingSlots* slot = lot->parkingSlot_Rv.get()) slot->UnlockSlot_Callback();
    });
    RewardTable::Register(AdStates::ParkingSlot2, [](Engine&) {
        if (GameManager* gm = GameManager::instance.get()) gm->GameReviveNoSlot();
    });
    RewardTable::Register(AdStates::Revive, [](Engine&) {
        if (GameManager* gm = GameManager::instance.get()) gm->GameRevive_CallBack();
    });
}

}  // namespace clearlot
