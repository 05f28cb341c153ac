/*
 * Connects ad requests made by lower subsystems to whichever MyAdsManager is current; without one
 * they do nothing.
 */
#include "game/ads/AdsAnswers.h"

#include "game/ads/MyAdsManager.h"
#include "game/progression/LevelManager.h"
#include "game/rewards/AdRequests.h"

namespace clearlot {

void InstallAdsAnswers() {
    // True means a manager received the request, not that a video opened: ShowRewardedVideo may
    // still refuse it.
    AdRequests::rewardedVideo.Set([](AdStates reward) {
        MyAdsManager* ads = MyAdsManager::instance.get();
        if (ads) ads->ShowRewardedVideo(reward);
        return ads != nullptr;
    });
    AdRequests::interstitial.Set([] {
        if (MyAdsManager* ads = MyAdsManager::instance.get()) ads->ShowInterstitialAds();
    });
    AdRequests::afterLevelWon.Set([](Engine& engine) {
        if (LevelManager::GetCurrentLeveLNumber(engine) > 2)
            if (MyAdsManager* ads = MyAdsManager::instance.get()) ads->ShowInterstitialAds();
    });
}

}  // namespace clearlot
