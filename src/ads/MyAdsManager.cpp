#include "ads/MyAdsManager.h"

namespace clearlot {

void MyAdsManager::ShowRewardedVideo(AdStates /*AdState*/) {
    // The rewarded request, the pause of game time and the payout come with the ads work.
}

void MyAdsManager::ShowInterstitialAds() {
    // The interstitial request comes with the ads work.
}

}  // namespace clearlot
