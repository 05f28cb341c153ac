// What each rewarded video pays, by the pending reward it was asked for.
#include "game/ads/MyAdsManager.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "game/board/ParkingSlots.h"
#include "game/powerups/PowerUps.h"
#include "game/progression/GiftBox.h"
#include "game/progression/ShopManager.h"

namespace clearlot {

// Restores the time scale, reads and clears the pending reward, then calls the object that pays
// it. Each payout looks its target up at that moment and does nothing if it is absent; by then
// ad_paid has been emitted and the pending reward is gone.
void MyAdsManager::RewardCallBacks() {
    SetTimeScale(1);
    PowerUps* pu = engine().FindObjectOfType<PowerUps>();
    const AdStates paying = adState;
    // The unsigned cast lets one comparison reject both ends: a value of -1 would wrap to a huge
    // index and fail the size test just as a value past the last name does.
    const auto index = static_cast<std::size_t>(paying);
    if (index >= EnumNames<AdStates>::names.size()) {
        LogError("RewardCallBacks: pending reward " + std::to_string(static_cast<int>(paying)) +
                 " is not one the game pays; nothing paid");
        adState = AdStates::None;
        return;
    }
    if (paying != AdStates::None)
        engine().events().Emit("ad_paid", {{"reward", std::string(EnumNames<AdStates>::names[index])}});
    // Cleared before paying: a payout that asks for another video starts afresh.
    adState = AdStates::None;
    switch (paying) {
        case AdStates::None: break;
        case AdStates::ParkingSlot:
            if (ParkingManager* lot = ParkingManager::Instance())
                if (ParkingSlots* slot = lot->parkingSlot_Rv.get()) slot->UnlockSlot_Callback();
            break;
        case AdStates::ParkingSlot2:
            if (GameManager* gm = GameManager::instance.get()) gm->GameReviveNoSlot();
            break;
        case AdStates::PlayerSort:
            if (pu) pu->PlayerSort_CallBack();
            break;
        case AdStates::CarShuffle:
            if (pu) pu->CarShuffle_CallBack();
            break;
        case AdStates::claim3XCoins:
            if (GiftBox* gift = GiftBox::instance.get()) gift->ClaimWithAds();
            break;
        case AdStates::Heli_VIP:
            if (pu) pu->Helicopte_Vip_CallBack();
            break;
        case AdStates::Revive:
            if (GameManager* gm = GameManager::instance.get()) gm->GameRevive_CallBack();
            break;
        case AdStates::coins:
            if (ShopManager* shop = ShopManager::Instance()) shop->AwardReward();
            break;
    }
}

void MyAdsManager::PayRewardedVideo() {
    if (!onRewardedVideoCompleteEvent) return;
    auto pay = std::move(onRewardedVideoCompleteEvent);
    // A moved-from callback need not be empty, so it is cleared explicitly. Doing this before the
    // call means a repeated notification pays nothing, and a callback that pay() installs for
    // another video is kept.
    onRewardedVideoCompleteEvent = nullptr;
    pay();
}

// Forgets the callback and the reward together, so neither can be paid by a later video. The time
// scale is left as it is.
void MyAdsManager::DropPendingReward() {
    onRewardedVideoCompleteEvent = nullptr;
    adState = AdStates::None;
}

}  // namespace clearlot
