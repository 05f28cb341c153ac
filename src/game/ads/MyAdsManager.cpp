/*
 * Chooses, shows and reloads ads from a primary and a secondary network, and stops game time
 * around rewarded videos. OnFirstFrame starts StartUp, which claims the shared instance, picks the
 * ad ids, initializes both networks and spreads out the first loads. From then on OnFrame
 * refreshes canShowAds and makes up for loads missed while offline. A rewarded request sets
 * adState and rewardedOpen_ and stops time; RewardedEnded or RewardedFailed undoes this. The
 * AdsManager functions at the end are static shortcuts that find the manager through the engine.
 */
#include "game/ads/MyAdsManager.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "game/ads/SecondaryBridge.h"
#include "game/powerups/PowerUps.h"

namespace clearlot {

void MyAdsManager::Describe(FieldVisitor& f) {
    f("adType", adType);
    f("adPriority", adPriority);
    f("bannerPosition", bannerPosition);
    f("twoGbPrimaryBannerId", twoGbPrimaryBannerId);
    f("aboveTwoGbPrimaryBannerId", aboveTwoGbPrimaryBannerId);
    f("twoGbPrimaryInterstitialId", twoGbPrimaryInterstitialId);
    f("aboveTwoGbPrimaryInterstitialId", aboveTwoGbPrimaryInterstitialId);
    f("twoGbPrimaryRewardedId", twoGbPrimaryRewardedId);
    f("aboveTwoGbPrimaryRewardedId", aboveTwoGbPrimaryRewardedId);
    f("primaryRewardedInterstitialId", primaryRewardedInterstitialId);
    f("primaryAppOpenId", primaryAppOpenId);
    f("primaryRectBannerId", primaryRectBannerId);
    f("secondaryGameId", secondaryGameId);
    f("secondaryInterstitialId", secondaryInterstitialId);
    f("secondaryRewardedId", secondaryRewardedId);
    f("timeGap", timeGap);
}

void MyAdsManager::OnCreate() {
    // Keeps the gap as the scene set it, since timeGap itself is worn down by the countdown in
    // TimeGapFinished.
    designerTimeGap_ = timeGap;
    listener_ = MakeSecondaryBridge(this);
}

void MyAdsManager::OnFirstFrame() { StartRoutine(StartUp()); }

// The subscription exists only after LoadAllAdsRoutine has run to its end, so the flag guards the
// unsubscribe.
void MyAdsManager::OnDestroyed() {
    if (appStateSubscribed_) engine().services().appState->Unsubscribe(appStateSubscription_);
    appStateSubscribed_ = false;
}

// Covers calls made before StartUp has claimed the slot: it finds the manager in the scene, claims
// the slot for it and marks it to survive scene loads. Returns null when the engine has none.
MyAdsManager* MyAdsManager::Instance(Engine& engine) {
    if (!instance)
        if (MyAdsManager* found = engine.FindObjectOfType<MyAdsManager>()) {
            instance = Handle<MyAdsManager>(found);
            found->object().MarkSurvivesSceneLoad();
        }
    return instance.get();
}

void MyAdsManager::Log(const std::string& line) { engine().log().Info(line); }

void MyAdsManager::LogError(const std::string& line) { engine().log().Error(line); }

void MyAdsManager::Emit(std::string_view event, std::string_view format, std::string_view network) {
    engine().events().Emit(event, {{"format", std::string(format)}, {"network", std::string(network)}});
}

// Every change of game time by an ad goes through here. A value that holdForPause takes is not
// applied now, and setting the scale it already has emits no event.
void MyAdsManager::SetTimeScale(double value) {
    // The player's pause holds game time; it resumes to what the ad left.
    if (holdForPause(value)) return;
    if (engine().timeScale() == value) return;
    engine().SetTimeScale(value);
    engine().events().Emit("time_scale", {{"value", value}});
}

// Prefers the scene's own hint popup; the toast below is built only when showHint declines the
// text.
void MyAdsManager::Hint(const std::string& text) {
    if (showHint(text)) return;
    // No hint popup in this scene (the level map): a toast of our own says it instead.
    engine().events().Emit("popup", {{"text", text}});
    Log(text);
    // Built once under this manager's object and then reused, so later hints only change the text
    // and show it again.
    SceneObject* toast = toast_.get();
    if (!toast) {
        SceneObject& root = engine().CreateObject("AdToast", &object());
        root.AddComponent<Canvas>();
        SceneObject& box = engine().CreateObject("AdToastBox", &root);
        auto& r = box.AddComponent<UIRect>();
        r.anchor = {0.5f, 0.5f};
        r.pivot = {0.5f, 0.5f};
        r.size = {760, 160};
        r.raycastTarget = false;
        box.AddComponent<Image>().sprite = "popup";
        SceneObject& label = engine().CreateObject("AdToastText", &box);
        auto& lr = label.AddComponent<UIRect>();
        lr.size = {740, 150};
        lr.raycastTarget = false;
        auto& t = label.AddComponent<Text>();
        t.fontSize = 56;
        t.color = Rgba{0.1f, 0.12f, 0.16f, 1};
        toast_ = Handle<SceneObject>(&root);
        toastText_ = Handle<Text>(&t);
        toast = &root;
    }
    if (Text* t = toastText_.get()) t->text = text;
    toast->SetActive(true);
    // Each hint gets its own number, so an old timer cannot hide a newer hint. With hints at 0 s
    // and 1.5 s, the first timer fires at 2 s, sees 1 against 2 and does nothing; the second hides
    // the toast at 3.5 s.
    const unsigned shown = ++toastShown_;
    CallAfter(2.0, [this, shown] {
        if (shown == toastShown_)
            if (SceneObject* t = toast_.get()) t->SetActive(false);
    });
}

// Anything other than NotReachable counts as connected, whatever kind of network it is.
bool MyAdsManager::ConnectedToInternet() const {
    return engine().services().device->InternetReachability() != Reachability::NotReachable;
}

Routine MyAdsManager::StartUp() {
    // The first manager to get here claims the slot, and a later copy has its own object
    // destroyed. If Instance(engine) already claimed the slot for this one, neither branch
    // applies.
    if (!instance) {
        instance = Handle<MyAdsManager>(this);
        object().MarkSurvivesSceneLoad();
    } else if (instance.get() != this) {
        engine().Destroy(object());
    }
    engine().services().primaryAds->SetRaiseEventsOnMainThread(true);
    // The ids must be chosen before any load or banner request below uses them.
    SetAdIds();
    co_await WaitRealSeconds(constantDelay_Zero_Two);
    InitializeAdNetworks();
    // Being offline costs one frame and no more; start-up then goes on, and OnFrame makes up for
    // failed loads when the network returns.
    if (!ConnectedToInternet()) co_await NextFrame();
    // Only devices with more than 3072 MB load an interstitial in advance. On the others the first
    // load can come from ShowInterstitialAds, which asks for one when it finds none ready.
    if (engine().services().device->SystemMemoryMB() > 3072) {
        co_await WaitRealSeconds(constantDelay_Zero_Two);
        DelayPrimaryInterstitialLoad();
    }
    ShowBanner();
    co_await WaitRealSeconds(constantDelay_Zero_Two);
    DelayPrimaryRewardedVideoLoad();
    canShowAds = Connectivity();
}

// Test mode replaces every primary id. Live mode picks the banner, interstitial and rewarded ids
// by memory and leaves the rectangular banner, rewarded interstitial and app-open ids as the scene
// set them.
void MyAdsManager::SetAdIds() {
    switch (adType) {
        case AdsType::TestAds:
            primaryInterstitialId = kTestInterstitialId;
            primaryBannerId = kTestBannerId;
            primaryRectBannerId = kTestBannerId;
            primaryRewardedId = kTestRewardedId;
            primaryRewardedInterstitialId = kTestRewardedInterstitialId;
            primaryAppOpenId = kTestAppOpenId;
            engine().log().SetEnabled(true);
            break;
        case AdsType::LiveAds: {
            int m = engine().services().device->SystemMemoryMB();
            // Exactly 2048 MB still counts as small. A device with 3000 MB takes the larger set of
            // ids, yet stays under the 3072 MB limit that StartUp uses for early loading.
            bool small = m <= 2048;
            primaryBannerId = small ? twoGbPrimaryBannerId : aboveTwoGbPrimaryBannerId;
            primaryInterstitialId = small ? twoGbPrimaryInterstitialId : aboveTwoGbPrimaryInterstitialId;
            primaryRewardedId = small ? twoGbPrimaryRewardedId : aboveTwoGbPrimaryRewardedId;
            // This switches the engine's log as a whole, so in live mode messages from other game
            // code are affected as well.
            engine().log().SetEnabled(false);
            break;
        }
    }
}

void MyAdsManager::OnFrame() {
    // This call also moves the gap countdown on by one frame, so it belongs here once a frame.
    canShowAds = Connectivity();
    // Loads owed since the network went away are made as soon as it is back.
    bool reachable = ConnectedToInternet();
    // Acts only on the frame where the network comes back; testing reachable alone would request
    // the loads again on every frame.
    if (reachable && !wasReachable_) {
        if (interstitialRetry_.wanted && !IsPrimaryInterstitialReady()) LoadPrimaryInterstitialAd();
        if (rewardedRetry_.wanted && !IsPrimaryRewardedReady()) LoadPrimaryRewardedAd();
    }
    wasReachable_ = reachable;
}

void MyAdsManager::ChangePriority() {
    adPriority = adPriority == AdPriority::Primary ? AdPriority::Secondary : AdPriority::Primary;
}

void MyAdsManager::ShowInterstitialAds() {
    if (!ConnectedToInternet()) return;
    if (!canShowAds) {
        Log("Interstitial held back: the gap since the last ad has not passed.");
        return;
    }
    // One request per gap, even when two arrive before the ad opens.
    canShowAds = false;
    // Each priority tries its own network first, falls back to the other, and asks for a new load
    // on the one that had nothing ready.
    switch (adPriority) {
        case AdPriority::Secondary:
            if (IsSecondaryInterstitialAvailable()) {
                ShowSecondaryInterstitial();
            } else {
                ShowPrimaryInterstitialAd();
                LoadSecondaryInterstitial();
            }
            break;
        case AdPriority::Primary:
            Log("ShowInterstitialAds::Primary");
            if (IsPrimaryInterstitialReady()) {
                ShowPrimaryInterstitialAd();
            } else {
                ShowSecondaryInterstitial();
                DelayPrimaryInterstitialLoad();
            }
            break;
    }
}

// Refusals for no network or no video set time running again, in case the caller had stopped it.
// The refusal for a video already open leaves the scale alone, because that video still needs time
// stopped.
void MyAdsManager::ShowRewardedVideo(AdStates AdState) {
    if (!ConnectedToInternet()) {
        SetTimeScale(1);
        Log("No internet");
        Hint("No Internet!");
        return;
    }
    if (rewardedOpen_) {
        // Only the video on screen may have a reward pending.
        Log("A rewarded video is already on screen; request refused.");
        return;
    }
    // Both networks must have a video ready, not just the preferred one; otherwise the player gets
    // the "Not available!" hint.
    if (IsSecondaryRewardedAvailable() && IsPrimaryRewardedReady()) {
        Log("ShowRewardedVideo::");
        // At least 5 s before the next interstitial, never less than the gap that remains.
        timeGap = std::max(timeGap, 5.0f);
        // Time, reward and flag are set before the show call, because the overload may fail at
        // once and its cleanup looks at rewardedOpen_.
        SetTimeScale(0);
        adState = AdState;
        rewardedOpen_ = true;
        // The explicit std::function selects the other overload; a plain call with AdState would
        // recurse into this one.
        ShowRewardedVideo(std::function<void()>{});
        return;
    }
    SetTimeScale(1);
    Hint("Not available!");
    Log("Rewarded Ads are Not Ready");
}

void MyAdsManager::ShowRewardedVideo(const std::function<void()>& /*rewardedFuction*/) {
    if (!ConnectedToInternet()) {
        // Nothing will open, so nothing would start time again.
        if (rewardedOpen_) RewardedEnded();
        return;
    }
    Log(std::string("adPriority: ") + std::string(EnumNames<AdPriority>::names[static_cast<int>(adPriority)]));
    onRewardedVideoCompleteEvent = nullptr;
    if (PowerUps* pu = engine().FindObjectOfType<PowerUps>())
        Log(std::string(EnumNames<PowerUp>::names[static_cast<int>(pu->currentPowerUp)]) + "_");
    // Captures a handle and not this, so a network that reports completion after the manager is
    // destroyed finds null and does nothing.
    Handle<MyAdsManager> self(this);
    onRewardedVideoCompleteEvent = [self] {
        if (MyAdsManager* m = self.get()) m->RewardCallBacks();
    };
    switch (adPriority) {
        case AdPriority::Primary:
            if (IsPrimaryRewardedReady()) {
                ShowPrimaryRewardedAd();
            } else {
                ShowSecondaryRewardedVideo();
                DelayPrimaryRewardedVideoLoad();
                LogError("Rewarded ad is not ready yet.");
            }
            break;
        case AdPriority::Secondary:
            if (IsSecondaryRewardedAvailable()) {
                ShowSecondaryRewardedVideo();
            } else {
                ShowPrimaryRewardedAd();
                LoadSecondaryRewarded();
            }
            break;
    }
}

// Clears the flag and restarts time together. A path that ends a rewarded video without coming
// through here would leave the game frozen and refuse later requests.
void MyAdsManager::RewardedEnded() {
    rewardedOpen_ = false;
    SetTimeScale(1);
}

// The order matters: the hint depends on rewardedOpen_, which RewardedEnded clears, and the
// pending reward is dropped before the game runs on.
void MyAdsManager::RewardedFailed() {
    // The player pressed for a video and none came: say so, as a refused request does.
    if (rewardedOpen_) Hint("Not available!");
    DropPendingReward();
    RewardedEnded();
}

// Both callbacks are stored before the ad is shown, replacing those of an earlier request.
void MyAdsManager::ShowRewardedInterstitial(std::function<void()> rewardFunction, std::function<void()> skipFunction) {
    onRewardedInterstitialCompleteAction = std::move(rewardFunction);
    onRewardedInterstitialSkipAction = std::move(skipFunction);
    ShowRewardedInterstitialAd();
}

// Needs the listener that OnCreate makes. Only the secondary network is told here whether this is
// a test run; for the primary one, test mode lies in the ids picked by SetAdIds.
void MyAdsManager::InitializeAdNetworks() {
    Handle<MyAdsManager> self(this);
    engine().services().primaryAds->Initialize([self] {
        if (MyAdsManager* m = self.get()) m->Log("Initialized");
    });
    engine().services().secondaryAds->Initialize(secondaryGameId, adType == AdsType::TestAds, Listener());
}

void MyAdsManager::LoadAllAds() { StartRoutine(LoadAllAdsRoutine()); }

// Spreads the requests out over real-time waits, so they do not all fall in one frame:
// initialization first, then primary interstitial, primary rewarded and finally the secondary and
// app-open loads.
Routine MyAdsManager::LoadAllAdsRoutine() {
    co_await WaitRealSeconds(constantDelay_Zero_Two);
    InitializeAdNetworks();
    co_await WaitRealSeconds(constantDelay_Zero_Two);
    LoadPrimaryInterstitialAd();
    co_await WaitRealSeconds(constantDelay_Zero_Two);
    LoadPrimaryRewardedAd();
    co_await WaitRealSeconds(constantDelay_Zero_Two);
    LoadSecondaryInterstitial();
    LoadSecondaryRewarded();
    LoadAppOpenAd();
    // LoadAllAds may be called more than once; the flag keeps it to one subscription, so a change
    // of app state is handled once.
    if (!appStateSubscribed_) {
        Handle<MyAdsManager> self(this);
        appStateSubscription_ = engine().services().appState->Subscribe([self](AppState s) {
            if (MyAdsManager* m = self.get()) m->OnAppStateChanged(s);
        });
        appStateSubscribed_ = true;
    }
}

// Like the other shortcuts here, this goes through Instance(engine), so it works before StartUp
// has claimed the slot and does nothing when there is no manager.
void AdsManager::ShowInterstitial(Engine& engine) {
    if (MyAdsManager* m = MyAdsManager::Instance(engine)) m->ShowInterstitialAds();
}

void AdsManager::ShowRewardedVideo(Engine& engine, const std::function<void()>& rewarded) {
    if (MyAdsManager* m = MyAdsManager::Instance(engine)) m->ShowRewardedVideo(rewarded);
}

void AdsManager::ShowBanner(Engine& engine) {
    if (MyAdsManager* m = MyAdsManager::Instance(engine)) m->ShowBanner();
}

void AdsManager::ShowRectangularBanner(Engine& engine) {
    if (MyAdsManager* m = MyAdsManager::Instance(engine)) m->ShowRectBanner(AdPosition::BottomLeft);
}

// Hides the banner and then destroys it, so showing one again starts from a new banner.
void AdsManager::HideBanner(Engine& engine) {
    if (MyAdsManager* m = MyAdsManager::Instance(engine)) {
        m->HideBanner();
        m->DestroyBanner();
    }
}

void AdsManager::HideRectBanner(Engine& engine) {
    if (MyAdsManager* m = MyAdsManager::Instance(engine)) {
        m->HideRectBanner();
        m->DestroyRectBanner();
    }
}

// Takes down the two kinds of banner only; interstitials and rewarded videos are not touched.
void AdsManager::RemoveAdvertisements(Engine& engine) {
    HideRectBanner(engine);
    HideBanner(engine);
}

}  // namespace clearlot
