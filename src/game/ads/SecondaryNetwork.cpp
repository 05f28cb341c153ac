// The secondary network: its interstitial and rewarded video, and the
// listener that brings its notifications back to the orchestrator.
#include "game/ads/MyAdsManager.h"

#include "game/ads/SecondaryBridge.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Services.h"

namespace clearlot {

namespace {

constexpr const char* kSecondary = "secondary";

// Forwards the secondary network's notifications to the orchestrator while it lives.
class SecondaryBridge final : public ISecondaryAdListener {
public:
    explicit SecondaryBridge(MyAdsManager* m) : m_(m) {}
    // Initialization results are not forwarded; the manager hears only about loading and showing.
    void OnInitializationComplete() override {}
    void OnInitializationFailed(const std::string&) override {}
    void OnAdLoaded(const std::string& id) override {
        if (auto* m = m_.get()) m->OnSecondaryAdLoaded(id);
    }
    void OnAdFailedToLoad(const std::string& id, SecondaryLoadError e, const std::string& msg) override {
        if (auto* m = m_.get()) m->OnSecondaryAdFailedToLoad(id, e, msg);
    }
    void OnShowStart(const std::string& id) override {
        if (auto* m = m_.get()) m->OnSecondaryAdShowStart(id);
    }
    void OnShowClick(const std::string& id) override {
        if (auto* m = m_.get()) m->OnSecondaryAdShowClick(id);
    }
    void OnShowComplete(const std::string& id, ShowCompletionState s) override {
        if (auto* m = m_.get()) m->OnSecondaryAdShowComplete(id, s);
    }
    void OnShowFailure(const std::string& id, SecondaryShowError e, const std::string& msg) override {
        if (auto* m = m_.get()) m->OnSecondaryAdShowFailure(id, e, msg);
    }

private:
    // A handle rather than a raw pointer, because shared ownership can keep this listener alive
    // longer than the manager; get() then yields null and the notification is dropped.
    Handle<MyAdsManager> m_;
};

}  // namespace

std::shared_ptr<ISecondaryAdListener> MakeSecondaryBridge(MyAdsManager* manager) {
    return std::make_shared<SecondaryBridge>(manager);
}

// Built on first use and then shared by every load and show request below, so all notifications
// come back through one bridge.
std::shared_ptr<ISecondaryAdListener> MyAdsManager::Listener() {
    if (!listener_) listener_ = MakeSecondaryBridge(this);
    return listener_;
}

// Ready here means that the id is the configured, non-empty unit. The network is not asked whether
// an ad has loaded. With no unit configured, an empty id would equal the empty setting, and the
// first test still answers false.
bool MyAdsManager::IsSecondaryInterstitialAdReady(const std::string& id) const {
    // An empty unit is a configuration mistake; asking the network to show it could only fail.
    return !secondaryInterstitialId.empty() && id == secondaryInterstitialId;
}

bool MyAdsManager::IsSecondaryRewardedAdReady(const std::string& id) const {
    return !secondaryRewardedId.empty() && id == secondaryRewardedId;
}

void MyAdsManager::LoadSecondaryInterstitial() {
    Emit("ad_request", "interstitial", kSecondary);
    engine().services().secondaryAds->Load(secondaryInterstitialId, Listener());
}

void MyAdsManager::LoadSecondaryRewarded() {
    Emit("ad_request", "rewarded", kSecondary);
    engine().services().secondaryAds->Load(secondaryRewardedId, Listener());
}

// Without an available ad this call shows nothing and only requests one; the loaded notification
// does not show it either, so the caller has to ask again.
void MyAdsManager::ShowSecondaryInterstitial() {
    if (IsSecondaryInterstitialAvailable()) engine().services().secondaryAds->Show(secondaryInterstitialId, Listener());
    else LoadSecondaryInterstitial();
}

void MyAdsManager::ShowSecondaryRewardedVideo() {
    if (IsSecondaryRewardedAvailable()) {
        engine().services().secondaryAds->Show(secondaryRewardedId, Listener());
        return;
    }
    LoadSecondaryRewarded();
    // No video will play for this request, so if a rewarded session is open it is closed here. The
    // pending reward is dropped first, so that the video now being loaded cannot pay for a request
    // that has already ended.
    if (rewardedOpen_) {
        DropPendingReward();
        RewardedEnded();
    }
}

// Maps a unit id to the format name used in the events. The rewarded unit is compared first, so it
// wins if both settings hold the same id; an id matching neither gives "unknown".
static const char* SecondaryFormat(const MyAdsManager& m, const std::string& id) {
    if (id == m.secondaryRewardedId) return "rewarded";
    if (id == m.secondaryInterstitialId) return "interstitial";
    return "unknown";
}

void MyAdsManager::OnSecondaryAdLoaded(const std::string& adUnitId) {
    Log("Ad Loaded: " + adUnitId);
    Emit("ad_loaded", SecondaryFormat(*this, adUnitId), kSecondary);
}

// Logs and reports only: no new load is requested from here, unlike after a failed show.
void MyAdsManager::OnSecondaryAdFailedToLoad(const std::string& adUnitId, SecondaryLoadError error,
                                             const std::string& message) {
    Log("Error loading Ad Unit " + adUnitId + ": " + Name(error) + " - " + message);
    Emit("ad_load_failed", SecondaryFormat(*this, adUnitId), kSecondary);
}

void MyAdsManager::OnSecondaryAdShowStart(const std::string& adUnitId) {
    Emit("ad_shown", SecondaryFormat(*this, adUnitId), kSecondary);
    // The interstitial time limit restarts when the ad opens, not when it closes, and rewarded
    // videos leave it alone.
    if (adUnitId == secondaryInterstitialId) ResetAdsTimeLimit(designerTimeGap_);
}

void MyAdsManager::OnSecondaryAdShowClick(const std::string&) {}

// Reports the close for any unit, then settles it by format. A completed rewarded video pays and
// requests the next one; any other outcome forfeits the reward. RewardedEnded follows in both
// cases, after the callback has been used or dropped.
void MyAdsManager::OnSecondaryAdShowComplete(const std::string& adUnitId, ShowCompletionState showCompletionState) {
    engine().events().Emit("ad_closed", {{"format", std::string(SecondaryFormat(*this, adUnitId))},
                                         {"network", kSecondary},
                                         {"state", std::string(Name(showCompletionState))}});
    if (adUnitId == secondaryRewardedId) {
        if (showCompletionState == ShowCompletionState::Completed) {
            Log("Secondary network: Rewarded Ad Completed");
            PayRewardedVideo();
            LoadSecondaryRewarded();
        } else {
            // A callback still set means a reward was outstanding, so this test has to come before
            // DropPendingReward clears it. With none waiting, no skip is reported.
            if (onRewardedVideoCompleteEvent) Emit("ad_skipped", "rewarded", kSecondary);
            DropPendingReward();
            // Nothing is paid on this path, so RewardCallBacks does not run to restore the time
            // scale; it is done here.
            SetTimeScale(1);
        }
        RewardedEnded();
    }
    if (adUnitId == secondaryInterstitialId && showCompletionState == ShowCompletionState::Completed) {
        Log("Secondary network: Interstitial Ad Completed");
        if (onInterstitialAdCloseEvent.Count() > 0) onInterstitialAdCloseEvent.Raise();
        LoadSecondaryInterstitial();
    }
}

void MyAdsManager::OnSecondaryAdShowFailure(const std::string& adUnitId, SecondaryShowError error,
                                            const std::string& message) {
    LogError("Error showing Ad Unit " + adUnitId + ": " + Name(error) + " - " + message);
    Emit("ad_show_failed", SecondaryFormat(*this, adUnitId), kSecondary);
    // Only a failed rewarded unit ends the rewarded request. Both formats are then requested
    // again, whichever one failed.
    if (adUnitId == secondaryRewardedId) RewardedFailed();
    LoadSecondaryInterstitial();
    LoadSecondaryRewarded();
}

}  // namespace clearlot
