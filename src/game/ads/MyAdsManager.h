#pragma once
// The ad orchestrator: one per process, in the launch scene, alive across
// every scene load. It owns the game's dealings with the two ad networks:
// which unit each format uses, when an interstitial or a rewarded video is
// asked for and of which network, the pause of game time while a rewarded
// video plays, and the routing of the reward to whoever asked for it through
// one pending value `adState`.
//
// Every format's load, show, notifications and reload live here too (the
// primary network: banner, rectangle banner, interstitial, rewarded,
// rewarded interstitial, app-open; the secondary: interstitial, rewarded).
//
// Beyond what the networks themselves promise:
//   - Interstitials wait for the pacing gap (`canShowAds`); one that opens
//     starts the gap again at the designer's `timeGap`.
//   - Failed primary interstitial and rewarded loads are retried after 0.5 s
//     of real time, doubling up to 60 s, and once more as soon as the
//     network becomes reachable again; a load that brings an ad ends it.
//   - Every way a rewarded video can end leaves game time running; one that
//     fails to open tells the player "Not available!".
//   - A rewarded video pays only once the viewer has earned its reward (the
//     network's reward-earned notification, or a secondary show completed);
//     one left before that pays nothing (ad_skipped).
//   - A reward is pending only for the one video on screen: a request while
//     one plays is refused, and a video that fails to open or is left
//     unpaid leaves nothing pending.
//   - A load never replaces a loaded ad that has not been shown, nor starts
//     while another load of the same format is under way.
//   - The player's pause holds game time: what an ad does to the time scale
//     while the pause panel is open takes effect when it closes.
//   - A pending reward outside the table pays nothing and is cleared.
//
// Events: ad_request, ad_loaded, ad_load_failed, ad_shown, ad_closed,
// ad_show_failed, ad_skipped (format, network), ad_paid (reward), time_scale (value).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "game/rewards/AdStates.h"
#include "core/Handle.h"
#include "core/Hook.h"
#include "core/StaticEvent.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/UI.h"
#include "platform/Ads.h"
#include "platform/AppState.h"
#include "platform/Device.h"

namespace clearlot {

enum class AdsType { TestAds = 0, LiveAds = 1 };
enum class AdPriority { Primary = 0, Secondary = 1 };

template <>
struct EnumNames<AdsType> {
    static constexpr std::array<std::string_view, 2> names{"TestAds", "LiveAds"};
};
template <>
struct EnumNames<AdPriority> {
    static constexpr std::array<std::string_view, 2> names{"Primary", "Secondary"};
};
template <>
struct EnumNames<AdPosition> {
    static constexpr std::array<std::string_view, 7> names{"Top",        "Bottom",      "TopLeft", "TopRight",
                                                           "BottomLeft", "BottomRight", "Center"};
};

class MyAdsManager final : public Component {
    CLEARLOT_COMPONENT(MyAdsManager)
public:
    // The identifiers the house networks answer to in test mode.
    static constexpr const char* kTestBannerId = "house-test-banner";
    static constexpr const char* kTestInterstitialId = "house-test-interstitial";
    static constexpr const char* kTestRewardedId = "house-test-rewarded";
    static constexpr const char* kTestRewardedInterstitialId = "house-test-rewarded-interstitial";
    static constexpr const char* kTestAppOpenId = "house-test-app-open";

    // --- designer-set and computed fields ----------------------------------
    AdsType adType = AdsType::TestAds;
    AdPriority adPriority = AdPriority::Primary;
    AdPosition bannerPosition = AdPosition::Top;
    AdStates adState = AdStates::None;
    std::string twoGbPrimaryBannerId, aboveTwoGbPrimaryBannerId;
    std::string twoGbPrimaryInterstitialId, aboveTwoGbPrimaryInterstitialId;
    std::string twoGbPrimaryRewardedId, aboveTwoGbPrimaryRewardedId;
    std::string primaryRewardedInterstitialId;
    std::string primaryAppOpenId;
    std::string primaryBannerId;
    std::string primaryRectBannerId;
    std::string primaryInterstitialId;
    std::string primaryRewardedId;
    std::string secondaryGameId;
    std::string secondaryInterstitialId = "Interstitial_Android";
    std::string secondaryRewardedId = "Rewarded_Android";
    StaticEvent onInterstitialAdCloseEvent;
    static constexpr double constantDelay_Zero_Two = 0.1;
    bool canShowAds = false;
    float timeGap = 0;

    static constexpr double TIMEOUT = 4 * 3600.0;  // an app-open ad's lifetime, seconds
    LocalDateTime _expireTime{};

    std::shared_ptr<IBannerView> _bannerView;
    std::shared_ptr<IBannerView> _rectBannerView;
    std::shared_ptr<IFullScreenAd> _interstitialAd;
    std::shared_ptr<IFullScreenAd> _rewardedAd;
    std::shared_ptr<IFullScreenAd> _rewardedInterstitialAd;
    std::shared_ptr<IFullScreenAd> _appOpenAd;

    static inline Handle<MyAdsManager> instance;
    static inline std::function<void()> onRewardedVideoCompleteEvent;
    static inline std::function<void()> onRewardedInterstitialCompleteAction;
    static inline std::function<void()> onRewardedInterstitialSkipAction;
    // The screens' hint popup, where the scene has one: shows the text and says so.
    static inline Hook<bool(const std::string&)> showHint;
    // The player's pause panel, while open: keeps the time scale an ad asks
    // for until Resume and says so.
    static inline Hook<bool(double)> holdForPause;

    void Describe(FieldVisitor& f) override;
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroyed() override;

    // --- orchestration -------------------------------------------------------
    // The shared orchestrator; the first asked for while none is registered
    // is looked for in `engine`'s scene and kept.
    static MyAdsManager* Instance(Engine& engine);
    void ShowInterstitialAds();
    void ShowRewardedVideo(AdStates AdState);
    void ShowRewardedVideo(const std::function<void()>& rewardedFuction);
    void RewardCallBacks();
    void ShowRewardedInterstitial(std::function<void()> rewardFunction, std::function<void()> skipFunction);
    void ChangePriority();
    bool ConnectedToInternet() const;
    bool Connectivity();
    bool TimeGapFinished();
    void ResetAdsTimeLimit(float val) { timeGap = val; }
    void SetAdIds();

    // --- formats ---------------------------------------------------------------
    void InitializeAdNetworks();
    void CreateBannerView();
    void LoadBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void CreateRectBannerView(AdPosition position);
    void LoadRectBanner(AdPosition position);
    void ShowRectBanner(AdPosition position);
    void HideRectBanner();
    void DestroyRectBanner();
    void DelayPrimaryInterstitialLoad();
    void LoadPrimaryInterstitialAd();
    void ShowPrimaryInterstitialAd();
    void DestroyPrimaryInterstitialAd();
    void DelayPrimaryRewardedVideoLoad();
    void LoadPrimaryRewardedAd();
    void ShowPrimaryRewardedAd();
    void DestroyPrimaryRewardedAd();
    void LoadRewardedInterstitialAd();
    void DestroyRewardedInterstitialAd();
    bool isRewardedInterstitialAdReady() const;
    void LogResponseInfo();
    void LoadAppOpenAd();
    void ShowAppOpenAd();
    void DestroyAppOpenAd();
    bool IsSecondaryInterstitialAvailable() const { return IsSecondaryInterstitialAdReady(secondaryInterstitialId); }
    bool IsSecondaryRewardedAvailable() const { return IsSecondaryRewardedAdReady(secondaryRewardedId); }
    bool IsSecondaryInterstitialAdReady(const std::string& id) const;
    bool IsSecondaryRewardedAdReady(const std::string& id) const;
    void LoadSecondaryInterstitial();
    void LoadSecondaryRewarded();
    void ShowSecondaryInterstitial();
    void ShowSecondaryRewardedVideo();
    void LoadAllAds();

    // The secondary network's listener calls.
    void OnSecondaryAdLoaded(const std::string& adUnitId);
    void OnSecondaryAdFailedToLoad(const std::string& adUnitId, SecondaryLoadError error, const std::string& message);
    void OnSecondaryAdShowStart(const std::string& adUnitId);
    void OnSecondaryAdShowClick(const std::string& adUnitId);
    void OnSecondaryAdShowComplete(const std::string& adUnitId, ShowCompletionState showCompletionState);
    void OnSecondaryAdShowFailure(const std::string& adUnitId, SecondaryShowError error, const std::string& message);

    // Whether a primary full-screen ad is held and the network says it can be shown.
    bool IsPrimaryInterstitialReady() const { return _interstitialAd && _interstitialAd->CanShowAd(); }
    bool IsPrimaryRewardedReady() const { return _rewardedAd && _rewardedAd->CanShowAd(); }
    // A rewarded video has been let through and has not ended yet: the only
    // time game time may stand still.
    bool RewardedAdOpen() const { return rewardedOpen_; }
    // Seconds of real time before the next retry of a failed load; 0 when none is waiting.
    double interstitialRetryDelay() const { return interstitialRetry_.waiting ? interstitialRetry_.delay : 0; }
    double rewardedRetryDelay() const { return rewardedRetry_.waiting ? rewardedRetry_.delay : 0; }
    float designerTimeGap() const { return designerTimeGap_; }

private:
    struct Retry {
        double delay = kFirstRetry;  // the wait of the next retry
        bool waiting = false;        // a retry is scheduled
        bool wanted = false;         // a load is owed: failed, or skipped while offline
        unsigned generation = 0;     // a successful load voids scheduled retries
    };
    static constexpr double kFirstRetry = 0.5;
    static constexpr double kLongestRetry = 60;

    Routine StartUp();
    Routine DelayedLoad(bool interstitial);
    Routine RewardedInterstitialPay(double time);
    Routine RewardedInterstitialSkip(double time);
    Routine UnloadRewardedInterstitialAction(double time);
    Routine RewardedInterstitialDelayLoad(double time);
    Routine LoadAllAdsRoutine();
    void unloadingActionsOnSKip();
    void ShowRewardedInterstitialAd();
    void OnAppStateChanged(AppState state);

    void LoadFullScreen(FullScreenAdKind kind);
    void OnFullScreenLoaded(FullScreenAdKind kind, std::shared_ptr<IFullScreenAd> ad, const AdError* error);
    void RegisterHandlers(FullScreenAdKind kind, IFullScreenAd& ad);
    std::shared_ptr<IFullScreenAd>& HandleFor(FullScreenAdKind kind);
    void RegisterBannerHandlers(IBannerView& view, bool rect);
    void PayRewardedVideo();
    // Leaves nothing pending: the video on screen ended without paying.
    void DropPendingReward();
    void RewardedEnded();
    void RewardedFailed();
    void LoadFailed(bool interstitial);
    void LoadSucceeded(bool interstitial);
    void ScheduleRetry(bool interstitial);
    void SetTimeScale(double value);
    void Hint(const std::string& text);
    void Log(const std::string& line);
    void LogError(const std::string& line);
    void Emit(std::string_view event, std::string_view format, std::string_view network);
    std::shared_ptr<ISecondaryAdListener> Listener();

    bool rewardedOpen_ = false;
    bool rewardEarned_ = false;      // the primary rewarded video on screen has earned its reward
    std::array<bool, 4> loading_{};  // a primary full-screen load in flight, by FullScreenAdKind
    std::array<bool, 4> shown_{};    // the held primary full-screen ad has been shown, by FullScreenAdKind
    bool wasReachable_ = false;
    float designerTimeGap_ = 0;
    Retry interstitialRetry_, rewardedRetry_;
    int appStateSubscription_ = 0;
    bool appStateSubscribed_ = false;
    std::shared_ptr<ISecondaryAdListener> listener_;
    Handle<SceneObject> toast_;  // says "No Internet!" or "Not available!" where no hint popup exists
    Handle<Text> toastText_;
    unsigned toastShown_ = 0;
};

// A static facade over the shared orchestrator, for controls bound in scenes.
class AdsManager {
public:
    static void ShowInterstitial(Engine& engine);
    static void ShowRewardedVideo(Engine& engine, const std::function<void()>& rewarded);
    static void ShowBanner(Engine& engine);
    static void ShowRectangularBanner(Engine& engine);
    static void HideBanner(Engine& engine);
    static void HideRectBanner(Engine& engine);
    static void RemoveAdvertisements(Engine& engine);
};

}  // namespace clearlot
