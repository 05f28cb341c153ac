// How often ads may come: the gap between interstitials, and the retries of
// failed primary loads, doubling from half a second up to a minute.
#include "game/ads/MyAdsManager.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace clearlot {

// Returns before the countdown when offline, so the gap does not run down without a network.
bool MyAdsManager::Connectivity() {
    if (!ConnectedToInternet()) return false;
    return TimeGapFinished();
}

// Each call takes one frame's time off the gap, so it is a step of a countdown and not a plain
// query.
bool MyAdsManager::TimeGapFinished() {
    if (timeGap <= 0) return true;
    timeGap -= static_cast<float>(engine().clock().deltaTime);
    return timeGap <= 0;
}

Routine MyAdsManager::DelayedLoad(bool interstitial) {
    co_await WaitSeconds(0.5);
    if (interstitial) LoadPrimaryInterstitialAd();
    else LoadPrimaryRewardedAd();
}

void MyAdsManager::DelayPrimaryInterstitialLoad() { StartRoutine(DelayedLoad(true)); }

void MyAdsManager::DelayPrimaryRewardedVideoLoad() { StartRoutine(DelayedLoad(false)); }

void MyAdsManager::LoadFailed(bool interstitial) {
    Retry& r = interstitial ? interstitialRetry_ : rewardedRetry_;
    r.wanted = true;
    ScheduleRetry(interstitial);
}

// Raising the generation makes a retry that is already scheduled do nothing when it fires. The
// rest goes back to its defaults, so the next failure starts from the shortest delay.
void MyAdsManager::LoadSucceeded(bool interstitial) {
    Retry& r = interstitial ? interstitialRetry_ : rewardedRetry_;
    unsigned next = r.generation + 1;
    r = Retry{};
    r.generation = next;
}

void MyAdsManager::ScheduleRetry(bool interstitial) {
    Retry& r = interstitial ? interstitialRetry_ : rewardedRetry_;
    // One timer per ad format: failures that arrive while it waits add no second retry.
    if (r.waiting) return;
    r.waiting = true;
    unsigned generation = r.generation;
    CallAfter(r.delay, [this, interstitial, generation] {
        Retry& rr = interstitial ? interstitialRetry_ : rewardedRetry_;
        if (rr.generation != generation) return;
        rr.waiting = false;
        // Doubled before the load is tried, so a further failure waits longer: 0.5, 1, 2, up to 32
        // and then the cap.
        rr.delay = std::min(rr.delay * 2, kLongestRetry);
        if (interstitial ? IsPrimaryInterstitialReady() : IsPrimaryRewardedReady()) return;
        Log(std::string("Retrying the ") + (interstitial ? "interstitial" : "rewarded") + " ad load.");
        if (interstitial) LoadPrimaryInterstitialAd();
        else LoadPrimaryRewardedAd();
    });
}

}  // namespace clearlot
