// Paying a rewarded video: the pending reward is looked up in the reward
// table, where the subsystem that offered it registered what it pays.
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "game/ads/MyAdsManager.h"
#include "game/rewards/RewardTable.h"

namespace clearlot {

void MyAdsManager::RewardCallBacks() {
    SetTimeScale(1);
    const AdStates paying = adState;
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
    RewardTable::Pay(paying, engine());
}

void MyAdsManager::PayRewardedVideo() {
    if (!onRewardedVideoCompleteEvent) return;
    auto pay = std::move(onRewardedVideoCompleteEvent);
    onRewardedVideoCompleteEvent = nullptr;
    pay();
}

void MyAdsManager::DropPendingReward() {
    onRewardedVideoCompleteEvent = nullptr;
    adState = AdStates::None;
}

}  // namespace clearlot
