/*
 * Runs the game's ads over two networks: a primary one with full-screen ads and banners, and a
 * secondary one with interstitials and rewarded videos. A request checks the connection, picks the
 * network by adPriority and, when that one has nothing ready, turns to the other and asks for a
 * new load. Answers come back through handles to the manager, which logs them, emits events, pays
 * rewards and queues the next load. A rewarded video stops game time; adState, rewardedOpen_ and
 * onRewardedVideoCompleteEvent carry it from request to payout, and RewardedEnded starts time
 * again. SetAdIds must run before the first load, as StartUp arranges.
 */
#include "ads/MyAdsManager.h"

#include <algorithm>

#include "board/GameManager.h"
#include "board/ParkingManager.h"
#include "board/ParkingSlots.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "powerups/PowerUps.h"
#include "presentation/UIManager.h"
#include "progression/GiftBox.h"
#include "progression/ShopManager.h"

namespace clearlot {

namespace {

constexpr const char* kPrimary = "primary";
constexpr const char* kSecondary = "secondary";

// The wording that opens a log line; LowerSubject gives the same kind for the middle of one. The
// return after the switch covers a value cast from outside the enum.
const char* Subject(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial: return "Interstitial ad";
        case FullScreenAdKind::Rewarded: return "Rewarded ad";
        case FullScreenAdKind::RewardedInterstitial: return "Rewarded interstitial ad";
        case FullScreenAdKind::AppOpen: return "App open ad";
    }
    return "Ad";
}

const char* LowerSubject(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial: return "interstitial ad";
        case FullScreenAdKind::Rewarded: return "rewarded ad";
        case FullScreenAdKind::RewardedInterstitial: return "rewarded interstitial ad";
        case FullScreenAdKind::AppOpen: return "app open ad";
    }
    return "ad";
}

// These words go into the "format" field of events, so changing one changes what a reader of the
// event stream sees, not just the log text.
const char* FormatName(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial: return "interstitial";
        case FullScreenAdKind::Rewarded: return "rewarded";
        case FullScreenAdKind::RewardedInterstitial: return "rewarded_interstitial";
        case FullScreenAdKind::AppOpen: return "app_open";
    }
    return "unknown";
}

// Used by OnFullScreenLoaded when a load ends with neither an ad nor an error.
const char* UnexpectedText(FullScreenAdKind k) {
    switch (k) {
        case FullScreenAdKind::Interstitial:
            return "Unexpected error: Interstitial load event fired with null ad and null error.";
        case FullScreenAdKind::Rewarded: return "Unexpected error: Rewarded load event fired with null ad and null error.";
        case FullScreenAdKind::RewardedInterstitial:
            return "Unexpected error: Rewarded interstitial load event fired with null ad and null error.";
        case FullScreenAdKind::AppOpen:
            return "Unexpected error: App open ad load event fired with  null ad and null error.";
    }
    return "";
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is taken to start in March, so that a leap day comes last in it: 2024-02-29 counts
    // to year 2023 and 2024-03-01 to year 2024.
    y -= m <= 2;
    // Rounds down for years before 0, where plain division would round towards zero: y = -1 gives
    // -400 / 400 = -1.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Days since 1 March. For March, m - 3 wraps through unsigned arithmetic and comes out as 0,
    // so 1 March gives 0; 1 January gives (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and the last number moves day 0 to 1970-01-01: that date
    // gives era 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

LocalDateTime CivilFromSeconds(long long t) {
    // Rounds down so that the rest of the day is never negative: t = -1 gives day -1 and rest
    // 86399, which is 23:59:59 on 1969-12-31.
    long long days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    long long rest = t - days * 86400;
    long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399, so it stays in the era's last year instead of spilling
    // into a 401st.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Turns the March-based month back: 0 is March, 9 is December, and 10 and 11 are January and
    // February, which also need the extra year added below.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d), static_cast<int>(rest / 3600),
            static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60)};
}

// No time zone is applied. The expiry check compares two values that both started from LocalNow,
// so only their difference counts, and adding seconds carries correctly over midnight and month
// ends.
long long ToSeconds(const LocalDateTime& t) {
    return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) * 86400 +
           t.hour * 3600LL + t.minute * 60LL + t.second;
}

// Prints without trailing zeros: 10 becomes "10.000000", then "10.", then "10", and 0.5 stays
// "0.5". The search stops at the point, so the zeros of a whole number are kept. Anything past six
// decimals is rounded away.
std::string Number(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Forwards the secondary network's notifications to the orchestrator while it lives.
class SecondaryBridge final : public ISecondaryAdListener {
public:
    // The bridge is shared with the network and may outlast the manager, so it holds a handle
    // instead of a pointer: after the manager is gone, get() gives null and a late notification is
    // dropped.
    explicit SecondaryBridge(MyAdsManager* m) : m_(m) {}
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
    Handle<MyAdsManager> m_;
};

}  // namespace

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
    // These three have no variant by memory size. SetAdIds overwrites them for test ads and leaves
    // the configured values alone for live ones.
    f("primaryRewardedInterstitialId", primaryRewardedInterstitialId);
    f("primaryAppOpenId", primaryAppOpenId);
    f("primaryRectBannerId", primaryRectBannerId);
    f("secondaryGameId", secondaryGameId);
    f("secondaryInterstitialId", secondaryInterstitialId);
    f("secondaryRewardedId", secondaryRewardedId);
    f("timeGap", timeGap);
}

void MyAdsManager::OnCreate() {
    // timeGap is both the configured gap and the running countdown. The configured length is
    // copied here, before any frame counts it down, and each interstitial that opens starts the
    // next gap from this copy.
    designerTimeGap_ = timeGap;
    listener_ = std::make_shared<SecondaryBridge>(this);
}

void MyAdsManager::OnFirstFrame() { StartRoutine(StartUp()); }

void MyAdsManager::OnDestroyed() {
    // The subscription is made only in LoadAllAdsRoutine, which may not have run, so the flag
    // decides whether there is an id to give back.
    if (appStateSubscribed_) engine().services().appState->Unsubscribe(appStateSubscription_);
    appStateSubscribed_ = false;
}

// Finds the manager on demand for callers that come before StartUp has set the shared handle, and
// marks it to survive scene loads just as StartUp would. Gives null when no engine is current or
// no manager exists, so callers must test the result.
MyAdsManager* MyAdsManager::Instance() {
    if (!instance)
        if (Engine* e = Engine::Current())
            if (MyAdsManager* found = e->FindObjectOfType<MyAdsManager>()) {
                instance = Handle<MyAdsManager>(found);
                found->object().MarkSurvivesSceneLoad();
            }
    return instance.get();
}

// Makes the bridge if it is asked for before OnCreate has done so; after that every secondary call
// passes the same one.
std::shared_ptr<ISecondaryAdListener> MyAdsManager::Listener() {
    if (!listener_) listener_ = std::make_shared<SecondaryBridge>(this);
    return listener_;
}

// --- small helpers -------------------------------------------------------------

void MyAdsManager::Log(const std::string& line) { engine().log().Info(line); }
void MyAdsManager::LogError(const std::string& line) { engine().log().Error(line); }

void MyAdsManager::Emit(std::string_view event, std::string_view format, std::string_view network) {
    engine().events().Emit(event, {{"format", std::string(format)}, {"network", std::string(network)}});
}

void MyAdsManager::SetTimeScale(double value) {
    // The end of a video can set the scale to 1 several times, in RewardCallBacks and again in
    // RewardedEnded. Stopping here when nothing changes keeps that to one "time_scale" event.
    if (engine().timeScale() == value) return;
    engine().SetTimeScale(value);
    engine().events().Emit("time_scale", {{"value", value}});
}

void MyAdsManager::Hint(const std::string& text) {
    // A scene with its own hint shows the text there and returns, so the toast and the "popup"
    // event below are not used for it.
    UIManager* ui = UIManager::instance.get();
    if (ui && ui->oneSpaceLeftHint) {
        ui->PlayOneSpaceLeftHint(text, true);
        return;
    }
    // No hint popup in this scene (the level map): a toast of our own says it instead.
    engine().events().Emit("popup", {{"text", text}});
    Log(text);
    SceneObject* toast = toast_.get();
    // The toast is built at the first hint that needs it and kept by handle; later hints only
    // change its text. If it has been destroyed, the handle gives null and it is built again.
    if (!toast) {
        SceneObject& root = engine().CreateObject("AdToast", &object());
        root.AddComponent<Canvas>();
        SceneObject& box = engine().CreateObject("AdToastBox", &root);
        auto& r = box.AddComponent<UIRect>();
        r.anchor = {0.5f, 0.5f};
        r.pivot = {0.5f, 0.5f};
        r.size = {760, 160};
        // Neither the box nor its label takes raycasts, so the toast does not swallow taps meant
        // for what lies under it.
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
    // Each hint takes a number, and only the newest one's timer may hide the toast. With hints at
    // 0 s and 1.5 s, the timer at 2.0 finds 1 against 2 and leaves it up; the one at 3.5 hides it.
    const unsigned shown = ++toastShown_;
    CallAfter(2.0, [this, shown] {
        if (shown == toastShown_)
            if (SceneObject* t = toast_.get()) t->SetActive(false);
    });
}

bool MyAdsManager::ConnectedToInternet() const {
    return engine().services().device->InternetReachability() != Reachability::NotReachable;
}

// --- start-up and pacing ------------------------------------------------------------

Routine MyAdsManager::StartUp() {
    // The first manager claims the shared handle. Instance() may have claimed this same object
    // earlier, in which case neither branch runs.
    if (!instance) {
        instance = Handle<MyAdsManager>(this);
        object().MarkSurvivesSceneLoad();
    } else if (instance.get() != this) {
        engine().Destroy(object());
    }
    // Ad callbacks start routines and change scene objects, so they are asked for on the main
    // thread before anything is loaded.
    engine().services().primaryAds->SetRaiseEventsOnMainThread(true);
    // Every later load and the banner read the ids chosen here, so this stays ahead of them all.
    SetAdIds();
    // The start is spread over short waits in real time, so it goes on even if game time is
    // stopped.
    co_await WaitRealSeconds(constantDelay_Zero_Two);
    InitializeAdNetworks();
    if (!ConnectedToInternet()) co_await NextFrame();
    // Only devices with more than 3072 MB load an interstitial ahead of need; on others this step
    // is left out, and a request that finds none ready queues the load.
    if (engine().services().device->SystemMemoryMB() > 3072) {
        co_await WaitRealSeconds(constantDelay_Zero_Two);
        DelayPrimaryInterstitialLoad();
    }
    ShowBanner();
    co_await WaitRealSeconds(constantDelay_Zero_Two);
    DelayPrimaryRewardedVideoLoad();
    canShowAds = Connectivity();
}

void MyAdsManager::SetAdIds() {
    switch (adType) {
        case AdsType::TestAds:
            primaryInterstitialId = kTestInterstitialId;
            primaryBannerId = kTestBannerId;
            primaryRectBannerId = kTestBannerId;
            primaryRewardedId = kTestRewardedId;
            primaryRewardedInterstitialId = kTestRewardedInterstitialId;
            primaryAppOpenId = kTestAppOpenId;
            // The switch belongs to the engine's log, so test ads turn on and live ads turn off
            // logging for the whole game, not just for ads.
            engine().log().SetEnabled(true);
            break;
        case AdsType::LiveAds: {
            int m = engine().services().device->SystemMemoryMB();
            // 2048 MB still counts as small. This limit differs from the 3072 in StartUp: a device
            // with 3000 MB uses the "above" ids but does not load an interstitial at start.
            bool small = m <= 2048;
            primaryBannerId = small ? twoGbPrimaryBannerId : aboveTwoGbPrimaryBannerId;
            primaryInterstitialId = small ? twoGbPrimaryInterstitialId : aboveTwoGbPrimaryInterstitialId;
            primaryRewardedId = small ? twoGbPrimaryRewardedId : aboveTwoGbPrimaryRewardedId;
            engine().log().SetEnabled(false);
            break;
        }
    }
}

void MyAdsManager::OnFrame() {
    // This call also runs the gap down, so it must happen once per frame, whether or not anyone is
    // about to ask for an ad.
    canShowAds = Connectivity();
    // Loads owed since the network went away are made as soon as it is back.
    bool reachable = ConnectedToInternet();
    // Acts only in the frame where the connection comes back, so it cannot ask again on each
    // frame. The ready checks matter because a load first destroys the ad already held.
    if (reachable && !wasReachable_) {
        if (interstitialRetry_.wanted && !IsPrimaryInterstitialReady()) LoadPrimaryInterstitialAd();
        if (rewardedRetry_.wanted && !IsPrimaryRewardedReady()) LoadPrimaryRewardedAd();
    }
    wasReachable_ = reachable;
}

bool MyAdsManager::Connectivity() {
    // Returns before TimeGapFinished is reached, so the gap does not count down while there is no
    // connection.
    if (!ConnectedToInternet()) return false;
    return TimeGapFinished();
}

bool MyAdsManager::TimeGapFinished() {
    // Once at or below zero the gap stays there until something sets it again. From 0.05 with
    // frames of 0.02 s it goes to 0.03, 0.01 and -0.01, and the third frame is the first to answer
    // true.
    if (timeGap <= 0) return true;
    timeGap -= static_cast<float>(engine().clock().deltaTime);
    return timeGap <= 0;
}

void MyAdsManager::ChangePriority() {
    adPriority = adPriority == AdPriority::Primary ? AdPriority::Secondary : AdPriority::Primary;
}

// --- the two requests ------------------------------------------------------------------

void MyAdsManager::ShowInterstitialAds() {
    // An interstitial is not something the player asked for, so a refusal gives no hint, unlike a
    // rewarded video.
    if (!ConnectedToInternet()) return;
    if (!canShowAds) {
        Log("Interstitial held back: the gap since the last ad has not passed.");
        return;
    }
    // One request per gap, even when two arrive before the ad opens.
    canShowAds = false;
    switch (adPriority) {
        case AdPriority::Secondary:
            if (IsSecondaryInterstitialAvailable()) {
                ShowSecondaryInterstitial();
            } else {
                // The primary network stands in for this request, while the secondary one is asked
                // for an ad that can serve a later request.
                ShowPrimaryInterstitialAd();
                LoadSecondaryInterstitial();
            }
            break;
        case AdPriority::Primary:
            Log("ShowInterstitialAds::Primary");
            if (IsPrimaryInterstitialReady()) {
                ShowPrimaryInterstitialAd();
            } else {
                // If the secondary network has nothing either, this call only starts a load there
                // and no ad appears this time. The primary load is queued in both cases.
                ShowSecondaryInterstitial();
                DelayPrimaryInterstitialLoad();
            }
            break;
    }
}

void MyAdsManager::ShowRewardedVideo(AdStates AdState) {
    if (!ConnectedToInternet()) {
        SetTimeScale(1);
        Log("No internet");
        Hint("No Internet!");
        return;
    }
    if (IsSecondaryRewardedAvailable() && IsPrimaryRewardedReady()) {
        Log("ShowRewardedVideo::");
        // Gives the interstitials a fresh gap of five seconds, counted down by TimeGapFinished.
        timeGap = 5;
        // Time, reward and flag are all set before the show call, because that call may end the
        // video on the spot: RewardedEnded runs there only if rewardedOpen_ is set, and the payout
        // reads adState.
        SetTimeScale(0);
        adState = AdState;
        rewardedOpen_ = true;
        // The type is spelled out to pick the overload that takes a callback; a bare {} would also
        // fit AdStates.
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
    // The callback is stored until a network answers, so it holds a handle and does nothing if the
    // manager is gone by then.
    Handle<MyAdsManager> self(this);
    onRewardedVideoCompleteEvent = [self] {
        if (MyAdsManager* m = self.get()) m->RewardCallBacks();
    };
    switch (adPriority) {
        case AdPriority::Primary:
            if (IsPrimaryRewardedReady()) {
                ShowPrimaryRewardedAd();
            } else {
                // If this network cannot show one either, it calls RewardedEnded itself, so game
                // time does not stay stopped.
                ShowSecondaryRewardedVideo();
                DelayPrimaryRewardedVideoLoad();
                LogError("Rewarded ad is not ready yet.");
            }
            break;
        case AdPriority::Secondary:
            if (IsSecondaryRewardedAvailable()) {
                ShowSecondaryRewardedVideo();
            } else {
                // As above, the fallback starts time again when it has nothing to open.
                ShowPrimaryRewardedAd();
                LoadSecondaryRewarded();
            }
            break;
    }
}

// Pays for the reward named by adState, reached through the stored completion callback. Time is
// started first, so a payout does not begin in a stopped game.
void MyAdsManager::RewardCallBacks() {
    SetTimeScale(1);
    PowerUps* pu = engine().FindObjectOfType<PowerUps>();
    const AdStates paying = adState;
    const auto index = static_cast<std::size_t>(paying);
    // Checked before the value is used as an index into the names. A negative value turns into a
    // huge unsigned one and fails the same test, so -1 and 9 are both refused, and adState is
    // cleared so they are not tried again.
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
    // The targets are looked up now instead of being remembered from the request, since the scene
    // may have changed meanwhile; each one is tested before use.
    switch (paying) {
        case AdStates::None: break;
        case AdStates::ParkingSlot:
            if (ParkingManager* lot = ParkingManager::Instance())
                if (ParkingSlots* slot = lot->parkingSlot_Rv.get()) slot->UnlockSlot_Callback();
            break;
        // Unlike ParkingSlot, this value does not unlock a slot here: it goes to the GameManager
        // as a revive.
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

// The common end for a video that closed, failed or never opened. A second call changes nothing
// more: the flag is already clear, and SetTimeScale ignores a value already set.
void MyAdsManager::RewardedEnded() {
    rewardedOpen_ = false;
    SetTimeScale(1);
}

void MyAdsManager::RewardedFailed() {
    // The player pressed for a video and none came: say so, as a refused request does.
    if (rewardedOpen_) Hint("Not available!");
    // Comes after the hint, because it clears the flag that decides whether the hint is shown.
    RewardedEnded();
}

// Pays at most once for each stored callback. It is moved out and the member emptied before the
// call, so a second notice for the same video finds nothing, and a payout that stores a new
// callback does not have it wiped. The explicit null is needed because a moved-from std::function
// need not be empty.
void MyAdsManager::PayRewardedVideo() {
    if (!onRewardedVideoCompleteEvent) return;
    auto pay = std::move(onRewardedVideoCompleteEvent);
    onRewardedVideoCompleteEvent = nullptr;
    pay();
}

// Both outcomes are stored before the ad is shown, because its close and failure handlers read
// them later.
void MyAdsManager::ShowRewardedInterstitial(std::function<void()> rewardFunction, std::function<void()> skipFunction) {
    onRewardedInterstitialCompleteAction = std::move(rewardFunction);
    onRewardedInterstitialSkipAction = std::move(skipFunction);
    ShowRewardedInterstitialAd();
}

// --- networks ------------------------------------------------------------------------------

void MyAdsManager::InitializeAdNetworks() {
    Handle<MyAdsManager> self(this);
    engine().services().primaryAds->Initialize([self] {
        if (MyAdsManager* m = self.get()) m->Log("Initialized");
    });
    // The flag follows adType, so the secondary network runs in test mode exactly when the primary
    // one uses test ids.
    engine().services().secondaryAds->Initialize(secondaryGameId, adType == AdsType::TestAds, Listener());
}

// --- primary full-screen family ----------------------------------------------------------------

std::shared_ptr<IFullScreenAd>& MyAdsManager::HandleFor(FullScreenAdKind kind) {
    switch (kind) {
        case FullScreenAdKind::Interstitial: return _interstitialAd;
        case FullScreenAdKind::Rewarded: return _rewardedAd;
        case FullScreenAdKind::RewardedInterstitial: return _rewardedInterstitialAd;
        case FullScreenAdKind::AppOpen: return _appOpenAd;
    }
    return _interstitialAd;
}

void MyAdsManager::LoadFullScreen(FullScreenAdKind kind) {
    // Only interstitials and rewarded videos have a Retry record. The other kinds ask the network
    // even when offline, and a failed load of theirs is not tried again by itself.
    const bool paced = kind == FullScreenAdKind::Interstitial || kind == FullScreenAdKind::Rewarded;
    // Nothing is requested and the held ad is kept; the wish is noted, and OnFrame makes the load
    // when the connection returns.
    if (paced && !ConnectedToInternet()) {
        (kind == FullScreenAdKind::Interstitial ? interstitialRetry_ : rewardedRetry_).wanted = true;
        return;
    }
    std::shared_ptr<IFullScreenAd>& held = HandleFor(kind);
    // The old ad goes before the new one is requested, so from here until the load succeeds there
    // is no ad of this kind to show.
    if (held) {
        Log(std::string("Destroying ") + LowerSubject(kind) + ".");
        held->Destroy();
        held.reset();
    }
    Log(std::string("Loading ") + LowerSubject(kind) + ".");
    const std::string& unit = kind == FullScreenAdKind::Interstitial ? primaryInterstitialId
                              : kind == FullScreenAdKind::Rewarded   ? primaryRewardedId
                              : kind == FullScreenAdKind::AppOpen    ? primaryAppOpenId
                                                                     : primaryRewardedInterstitialId;
    // Emitted ahead of the call, so that even a network answering at once leaves the request
    // before its result in the event stream.
    Emit("ad_request", FormatName(kind), kPrimary);
    Handle<MyAdsManager> self(this);
    engine().services().primaryAds->Load(kind, unit, [self, kind](std::shared_ptr<IFullScreenAd> ad, const AdError* error) {
        if (MyAdsManager* m = self.get()) m->OnFullScreenLoaded(kind, std::move(ad), error);
    });
}

void MyAdsManager::OnFullScreenLoaded(FullScreenAdKind kind, std::shared_ptr<IFullScreenAd> ad, const AdError* error) {
    const bool paced = kind == FullScreenAdKind::Interstitial || kind == FullScreenAdKind::Rewarded;
    // A missing ad counts as a failure even when no error comes with it; the two cases differ only
    // in the line logged.
    if (error || !ad) {
        if (error)
            LogError(std::string(Subject(kind)) + " failed to load an ad with error : " + error->ToString());
        else
            LogError(UnexpectedText(kind));
        Emit("ad_load_failed", FormatName(kind), kPrimary);
        if (paced) LoadFailed(kind == FullScreenAdKind::Interstitial);
        return;
    }
    Log(std::string(Subject(kind)) + " loaded with response : " + ad->ResponseInfo());
    HandleFor(kind) = ad;
    // Handlers are attached before the load is announced, so whoever shows the ad in response gets
    // its open and close handled.
    RegisterHandlers(kind, *ad);
    // Only app-open ads get an expiry. The sum is made in seconds and turned back into a date:
    // with a timeout of 7200, an ad loaded at 23:30 would expire at 01:30 the next day.
    if (kind == FullScreenAdKind::AppOpen)
        _expireTime = CivilFromSeconds(ToSeconds(engine().services().device->LocalNow()) + static_cast<long long>(TIMEOUT));
    Emit("ad_loaded", FormatName(kind), kPrimary);
    if (paced) LoadSucceeded(kind == FullScreenAdKind::Interstitial);
}

// The lambdas live in the ad and may run long after this call, so they copy the kind and subject
// and reach the manager through a handle.
void MyAdsManager::RegisterHandlers(FullScreenAdKind kind, IFullScreenAd& ad) {
    Handle<MyAdsManager> self(this);
    const std::string subject = Subject(kind);
    ad.events.onPaid = [self, kind, subject](const AdValue& v) {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->Log(subject + " paid " + std::to_string(v.value) + " " + v.currencyCode + ".");
        // A rewarded video is paid on this notice or on closing, whichever comes first.
        // PayRewardedVideo empties the callback, so the other one pays nothing.
        if (kind == FullScreenAdKind::Rewarded) {
            m->PayRewardedVideo();
            m->DelayPrimaryRewardedVideoLoad();
        }
    };
    ad.events.onImpression = [self, subject] {
        if (MyAdsManager* m = self.get()) m->Log(subject + " recorded an impression.");
    };
    ad.events.onClicked = [self, subject] {
        if (MyAdsManager* m = self.get()) m->Log(subject + " was clicked.");
    };
    ad.events.onOpened = [self, kind, subject] {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->Log(subject + " full screen content opened.");
        m->Emit("ad_shown", FormatName(kind), kPrimary);
        // The gap starts when an interstitial really opens, so one that fails to open does not
        // restart it. The kept length is used because timeGap itself has been counted down.
        if (kind == FullScreenAdKind::Interstitial) m->ResetAdsTimeLimit(m->designerTimeGap_);
    };
    ad.events.onClosed = [self, kind, subject] {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->Emit("ad_closed", FormatName(kind), kPrimary);
        switch (kind) {
            case FullScreenAdKind::Interstitial:
                m->Log(subject + " full screen content closed.");
                m->DelayPrimaryInterstitialLoad();
                break;
            case FullScreenAdKind::Rewarded:
                // Covers a video whose onPaid notice has not arrived by the time it closes. The
                // payout comes before the flag is cleared and the next load is queued.
                m->PayRewardedVideo();
                m->RewardedEnded();
                m->Log(subject + " full screen content closed.");
                m->DelayPrimaryRewardedVideoLoad();
                break;
            case FullScreenAdKind::RewardedInterstitial:
                // The action is a static member, which is why it is read without m. The check
                // avoids starting a routine that has nothing to pay.
                if (onRewardedInterstitialCompleteAction) m->StartRoutine(m->RewardedInterstitialPay(0.1));
                m->LoadRewardedInterstitialAd();
                m->Log(subject + " full screen content closed.");
                break;
            case FullScreenAdKind::AppOpen:
                m->Log(subject + " full screen content closed.");
                m->LoadAppOpenAd();
                break;
        }
    };
    ad.events.onFailedToOpen = [self, kind, subject](const AdError& e) {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->Emit("ad_show_failed", FormatName(kind), kPrimary);
        m->LogError(subject + " failed to open full screen content with error : " + e.ToString());
        switch (kind) {
            case FullScreenAdKind::Interstitial: m->DelayPrimaryInterstitialLoad(); break;
            case FullScreenAdKind::Rewarded:
                // Tells the player and starts time again; without this a video that failed to open
                // would leave the game stopped.
                m->RewardedFailed();
                m->DelayPrimaryRewardedVideoLoad();
                break;
            case FullScreenAdKind::RewardedInterstitial:
                // An ad that could not open runs the skip action, so the caller still gets an
                // answer.
                m->StartRoutine(m->RewardedInterstitialSkip(0.2));
                m->LoadRewardedInterstitialAd();
                break;
            case FullScreenAdKind::AppOpen: break;
        }
    };
}

Routine MyAdsManager::DelayedLoad(bool interstitial) {
    // The wait moves the load out of the ad's own handler. LoadFullScreen destroys the held ad,
    // which would otherwise happen while that ad's close or failure callback is still running.
    co_await WaitSeconds(0.5);
    if (interstitial)
        LoadPrimaryInterstitialAd();
    else
        LoadPrimaryRewardedAd();
}

void MyAdsManager::DelayPrimaryInterstitialLoad() { StartRoutine(DelayedLoad(true)); }
void MyAdsManager::LoadPrimaryInterstitialAd() { LoadFullScreen(FullScreenAdKind::Interstitial); }

void MyAdsManager::ShowPrimaryInterstitialAd() {
    if (IsPrimaryInterstitialReady()) {
        Log("Showing interstitial ad.");
        // An interstitial grants nothing, so no reward callback is passed.
        _interstitialAd->Show(nullptr);
        return;
    }
    // Only queues a load; the ad that arrives waits for a later request and does not open by
    // itself.
    DelayPrimaryInterstitialLoad();
    LogError("Interstitial ad is not ready yet.");
}

void MyAdsManager::DestroyPrimaryInterstitialAd() {
    if (!_interstitialAd) return;
    Log("Destroying interstitial ad.");
    _interstitialAd->Destroy();
    _interstitialAd.reset();
}

void MyAdsManager::DelayPrimaryRewardedVideoLoad() { StartRoutine(DelayedLoad(false)); }
void MyAdsManager::LoadPrimaryRewardedAd() { LoadFullScreen(FullScreenAdKind::Rewarded); }

void MyAdsManager::ShowPrimaryRewardedAd() {
    if (IsPrimaryRewardedReady()) {
        Log("Showing rewarded ad.");
        Handle<MyAdsManager> self(this);
        // The reward callback only logs. The payout comes from the onPaid and onClosed handlers,
        // so paying here as well would need the same guard against paying twice.
        _rewardedAd->Show([self](const AdReward& r) {
            if (MyAdsManager* m = self.get()) m->Log("Rewarded ad granted a reward: " + Number(r.amount) + " " + r.type);
        });
        return;
    }
    DelayPrimaryRewardedVideoLoad();
    LogError("Rewarded ad is not ready yet.");
    // Nothing opens, so nothing else would start game time again.
    if (rewardedOpen_) RewardedEnded();
}

void MyAdsManager::DestroyPrimaryRewardedAd() {
    if (!_rewardedAd) return;
    Log("Destroying rewarded ad.");
    _rewardedAd->Destroy();
    _rewardedAd.reset();
}

void MyAdsManager::LoadFailed(bool interstitial) {
    Retry& r = interstitial ? interstitialRetry_ : rewardedRetry_;
    // Also leaves a note for OnFrame: if the connection drops and returns before the timer fires,
    // the load is made then.
    r.wanted = true;
    ScheduleRetry(interstitial);
}

void MyAdsManager::LoadSucceeded(bool interstitial) {
    Retry& r = interstitial ? interstitialRetry_ : rewardedRetry_;
    // The reset clears the wish, the waiting flag and the grown delay, while the generation moves
    // on to cancel a timer still running. A timer started in generation 3 finds 4 and returns
    // without loading a second ad over the new one.
    unsigned next = r.generation + 1;
    r = Retry{};
    r.generation = next;
}

void MyAdsManager::ScheduleRetry(bool interstitial) {
    Retry& r = interstitial ? interstitialRetry_ : rewardedRetry_;
    // One timer at a time for each kind; further failures while it runs add nothing.
    if (r.waiting) return;
    r.waiting = true;
    unsigned generation = r.generation;
    CallAfter(r.delay, [this, interstitial, generation] {
        Retry& rr = interstitial ? interstitialRetry_ : rewardedRetry_;
        if (rr.generation != generation) return;
        // Cleared before the load below, so that its failure can schedule the next try.
        rr.waiting = false;
        // The delay grows only when a timer fires: a delay of 4 is followed by 8, then 16, until
        // kLongestRetry caps it. A successful load sets it back to its starting value.
        rr.delay = std::min(rr.delay * 2, kLongestRetry);
        if (interstitial ? IsPrimaryInterstitialReady() : IsPrimaryRewardedReady()) return;
        // If the device is offline at this point, LoadFullScreen only notes the wish and starts no
        // new timer; OnFrame takes over when the connection returns.
        Log(std::string("Retrying the ") + (interstitial ? "interstitial" : "rewarded") + " ad load.");
        if (interstitial)
            LoadPrimaryInterstitialAd();
        else
            LoadPrimaryRewardedAd();
    });
}

// --- rewarded interstitial ---------------------------------------------------------------------

void MyAdsManager::LoadRewardedInterstitialAd() { LoadFullScreen(FullScreenAdKind::RewardedInterstitial); }

bool MyAdsManager::isRewardedInterstitialAdReady() const {
    return _rewardedInterstitialAd && _rewardedInterstitialAd->CanShowAd();
}

void MyAdsManager::ShowRewardedInterstitialAd() {
    if (isRewardedInterstitialAdReady()) {
        Handle<MyAdsManager> self(this);
        // Logs the grant only; the stored reward action runs from the close handler, through
        // RewardedInterstitialPay.
        _rewardedInterstitialAd->Show([self](const AdReward& r) {
            if (MyAdsManager* m = self.get()) m->Log("Rewarded interstitial ad rewarded : " + Number(r.amount));
        });
        return;
    }
    LoadRewardedInterstitialAd();
    LogError("Rewarded interstitial ad is not ready yet.");
}

void MyAdsManager::DestroyRewardedInterstitialAd() {
    if (!_rewardedInterstitialAd) return;
    Log("Destroying rewarded interstitial ad.");
    _rewardedInterstitialAd->Destroy();
    _rewardedInterstitialAd.reset();
}

void MyAdsManager::LogResponseInfo() {
    if (_rewardedInterstitialAd) Log(_rewardedInterstitialAd->ResponseInfo());
}

Routine MyAdsManager::RewardedInterstitialPay(double time) {
    co_await WaitRealSeconds(time);
    if (onRewardedInterstitialCompleteAction) {
        // Called through a copy, so that an action which assigns to the member does not destroy
        // the function being run. Afterwards both actions are dropped, as a paid ad must not also
        // count as skipped.
        auto pay = onRewardedInterstitialCompleteAction;
        pay();
        onRewardedInterstitialCompleteAction = nullptr;
        onRewardedInterstitialSkipAction = nullptr;
    }
}

Routine MyAdsManager::RewardedInterstitialSkip(double time) {
    co_await WaitRealSeconds(time);
    if (onRewardedInterstitialSkipAction) {
        // The mirror of the pay routine: the skip action runs through a copy, then the reward is
        // dropped with it.
        auto skip = onRewardedInterstitialSkipAction;
        skip();
        onRewardedInterstitialSkipAction = nullptr;
        onRewardedInterstitialCompleteAction = nullptr;
    }
    StartRoutine(UnloadRewardedInterstitialAction(0.2));
    StartRoutine(RewardedInterstitialDelayLoad(0.6));
}

Routine MyAdsManager::UnloadRewardedInterstitialAction(double time) {
    co_await WaitRealSeconds(time);
    onRewardedInterstitialCompleteAction = nullptr;
    onRewardedInterstitialSkipAction = nullptr;
}

// Uses the same routine with a wait of zero to drop both actions without running either.
void MyAdsManager::unloadingActionsOnSKip() { StartRoutine(UnloadRewardedInterstitialAction(0)); }

Routine MyAdsManager::RewardedInterstitialDelayLoad(double time) {
    co_await WaitRealSeconds(time);
    LoadPrimaryInterstitialAd();
}

// --- app-open ------------------------------------------------------------------------------------

void MyAdsManager::LoadAppOpenAd() { LoadFullScreen(FullScreenAdKind::AppOpen); }

void MyAdsManager::ShowAppOpenAd() {
    if (_appOpenAd && _appOpenAd->CanShowAd()) {
        // An ad kept past its lifetime is no longer paid for: a fresh one replaces it.
        if (ToSeconds(engine().services().device->LocalNow()) >= ToSeconds(_expireTime)) {
            Log("App open ad expired; loading a fresh one.");
            // Destroys the old ad and asks for another. Nothing is shown this time; the fresh ad
            // serves a later request.
            LoadAppOpenAd();
            return;
        }
        Log("Showing app open ad.");
        _appOpenAd->Show(nullptr);
        return;
    }
    LogError("App open ad is not ready yet.");
}

void MyAdsManager::DestroyAppOpenAd() {
    if (!_appOpenAd) return;
    Log("Destroying app open ad.");
    _appOpenAd->Destroy();
    _appOpenAd.reset();
}

void MyAdsManager::OnAppStateChanged(AppState state) {
    Log(std::string("App State changed to : ") + Name(state));
    // Only a return to the foreground shows an ad; other changes are just logged. This is reached
    // once LoadAllAdsRoutine has subscribed.
    if (state == AppState::Foreground) ShowAppOpenAd();
}

// --- banners --------------------------------------------------------------------------------------

void MyAdsManager::RegisterBannerHandlers(IBannerView& view, bool rect) {
    Handle<MyAdsManager> self(this);
    // A pointer to a string literal, which lives as long as the program, so the handlers can keep
    // it without copying the text.
    const char* format = rect ? "rect_banner" : "banner";
    view.events.onLoaded = [self, rect, format] {
        MyAdsManager* m = self.get();
        if (!m) return;
        // The view is looked up through the manager when the answer comes, not captured, because
        // it may have been replaced or dropped meanwhile; with none held, the response text is
        // left empty.
        const auto& v = rect ? m->_rectBannerView : m->_bannerView;
        m->Log("Banner view loaded an ad with response : " + (v ? v->ResponseInfo() : std::string()));
        m->Emit("ad_loaded", format, kPrimary);
    };
    view.events.onFailedToLoad = [self, format](const AdError& e) {
        MyAdsManager* m = self.get();
        if (!m) return;
        m->LogError("Banner view failed to load an ad with error : " + e.ToString());
        m->Emit("ad_load_failed", format, kPrimary);
    };
    view.events.onPaid = [self](const AdValue& v) {
        if (MyAdsManager* m = self.get()) m->Log("Banner view paid " + std::to_string(v.value) + " " + v.currencyCode + ".");
    };
    view.events.onImpression = [self] {
        if (MyAdsManager* m = self.get()) m->Log("Banner view recorded an impression.");
    };
    view.events.onClicked = [self] {
        if (MyAdsManager* m = self.get()) m->Log("Banner view was clicked.");
    };
    view.events.onOpened = [self] {
        if (MyAdsManager* m = self.get()) m->Log("Banner view full screen content opened.");
    };
    view.events.onClosed = [self] {
        if (MyAdsManager* m = self.get()) m->Log("Banner view full screen content closed.");
    };
}

void MyAdsManager::CreateBannerView() {
    Log("Creating banner view.");
    // The old view is destroyed first, so that replacing it does not leave two banners.
    if (_bannerView) DestroyBanner();
    _bannerView = engine().services().primaryAds->CreateBannerView(primaryBannerId, AdSize::Banner(), bannerPosition);
    Log("Banner unit: " + primaryBannerId);
    // The network may give no view, so it is tested before use here and again before loading.
    if (_bannerView) RegisterBannerHandlers(*_bannerView, false);
    Log("Banner view created.");
}

void MyAdsManager::LoadBanner() {
    if (!ConnectedToInternet()) return;
    // Creating the view also attaches its handlers, so they are in place before the load below can
    // answer.
    if (!_bannerView) CreateBannerView();
    Log("Loading banner ad.");
    Emit("ad_request", "banner", kPrimary);
    if (_bannerView) _bannerView->Load();
}

void MyAdsManager::ShowBanner() {
    if (!ConnectedToInternet()) return;
    // Without a view this call creates one and loads it; with one held, it is only shown again,
    // with no new request.
    if (!_bannerView) {
        LoadBanner();
        return;
    }
    Log("Primary network: showing banner view.");
    _bannerView->Show();
}

// Keeps the view, so ShowBanner can bring it back without a load. DestroyBanner drops it, and the
// next ShowBanner then starts from nothing.
void MyAdsManager::HideBanner() {
    if (!_bannerView) return;
    Log("Hiding banner view.");
    _bannerView->Hide();
}

void MyAdsManager::DestroyBanner() {
    if (!_bannerView) return;
    Log("Destroying banner view.");
    _bannerView->Destroy();
    _bannerView.reset();
}

void MyAdsManager::CreateRectBannerView(AdPosition position) {
    Log("Creating rect banner view.");
    if (_rectBannerView) DestroyRectBanner();
    _rectBannerView =
        engine().services().primaryAds->CreateBannerView(primaryRectBannerId, AdSize::MediumRectangle(), position);
    if (_rectBannerView) RegisterBannerHandlers(*_rectBannerView, true);
    Log("rect Banner view created.");
}

void MyAdsManager::LoadRectBanner(AdPosition position) {
    // The position is used only when a view is created. With one already held, another position
    // changes nothing until DestroyRectBanner has run.
    if (!_rectBannerView) CreateRectBannerView(position);
    Log("Loading rect banner ad.");
    Emit("ad_request", "rect_banner", kPrimary);
    if (_rectBannerView) _rectBannerView->Load();
}

void MyAdsManager::ShowRectBanner(AdPosition position) {
    if (!_rectBannerView) {
        LoadRectBanner(position);
        return;
    }
    Log("Showing rect banner view.");
    _rectBannerView->Show();
}

void MyAdsManager::HideRectBanner() {
    if (!_rectBannerView) return;
    Log("Hiding rect banner view.");
    _rectBannerView->Hide();
}

void MyAdsManager::DestroyRectBanner() {
    if (!_rectBannerView) return;
    Log("Destroying rect banner view.");
    _rectBannerView->Destroy();
    _rectBannerView.reset();
}

// --- secondary network ----------------------------------------------------------------------------

bool MyAdsManager::IsSecondaryInterstitialAdReady(const std::string& id) const {
    // An empty unit is a configuration mistake; asking the network to show it could only fail.
    return !secondaryInterstitialId.empty() && id == secondaryInterstitialId;
}

// The empty check comes first because two empty ids would compare as equal.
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

// Shows an ad or asks for one, not both: an ad that loads after this call waits for the next
// request.
void MyAdsManager::ShowSecondaryInterstitial() {
    if (IsSecondaryInterstitialAvailable())
        engine().services().secondaryAds->Show(secondaryInterstitialId, Listener());
    else
        LoadSecondaryInterstitial();
}

void MyAdsManager::ShowSecondaryRewardedVideo() {
    if (IsSecondaryRewardedAvailable()) {
        engine().services().secondaryAds->Show(secondaryRewardedId, Listener());
        return;
    }
    LoadSecondaryRewarded();
    // Only a load was started and nothing will open, so the time stopped for this video must run
    // again.
    if (rewardedOpen_) RewardedEnded();
}

// Works out the format from the unit id, as the network's notices carry only that. The rewarded id
// is tested first, so if both units had the same id it would be reported as rewarded.
static const char* SecondaryFormat(const MyAdsManager& m, const std::string& id) {
    if (id == m.secondaryRewardedId) return "rewarded";
    if (id == m.secondaryInterstitialId) return "interstitial";
    return "unknown";
}

void MyAdsManager::OnSecondaryAdLoaded(const std::string& adUnitId) {
    Log("Ad Loaded: " + adUnitId);
    Emit("ad_loaded", SecondaryFormat(*this, adUnitId), kSecondary);
}

void MyAdsManager::OnSecondaryAdFailedToLoad(const std::string& adUnitId, SecondaryLoadError error,
                                             const std::string& message) {
    Log("Error loading Ad Unit " + adUnitId + ": " + Name(error) + " - " + message);
    Emit("ad_load_failed", SecondaryFormat(*this, adUnitId), kSecondary);
}

void MyAdsManager::OnSecondaryAdShowStart(const std::string& adUnitId) {
    Emit("ad_shown", SecondaryFormat(*this, adUnitId), kSecondary);
    // As on the primary network, the gap starts with an interstitial that has really opened; a
    // rewarded video does not restart it.
    if (adUnitId == secondaryInterstitialId) ResetAdsTimeLimit(designerTimeGap_);
}

void MyAdsManager::OnSecondaryAdShowClick(const std::string&) {}

void MyAdsManager::OnSecondaryAdShowComplete(const std::string& adUnitId, ShowCompletionState showCompletionState) {
    engine().events().Emit("ad_closed", {{"format", std::string(SecondaryFormat(*this, adUnitId))},
                                         {"network", kSecondary},
                                         {"state", std::string(Name(showCompletionState))}});
    if (adUnitId == secondaryRewardedId) {
        // Only a video watched to its end pays; any other state just starts time again.
        if (showCompletionState == ShowCompletionState::Completed) {
            Log("Secondary network: Rewarded Ad Completed");
            if (onRewardedVideoCompleteEvent) {
                // Called through a copy, because the payout may ask for another video, and that
                // assigns a new callback to the member while this one is running.
                auto pay = onRewardedVideoCompleteEvent;
                pay();
            }
            LoadSecondaryRewarded();
        } else {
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
    // Only a failed rewarded video concerns a waiting player and stopped time; a failed
    // interstitial is just logged and reported.
    if (adUnitId == secondaryRewardedId) RewardedFailed();
    // Both units are asked for again, whichever one failed.
    LoadSecondaryInterstitial();
    LoadSecondaryRewarded();
}

// --- full preload ------------------------------------------------------------------------------------

void MyAdsManager::LoadAllAds() { StartRoutine(LoadAllAdsRoutine()); }

// Asks for each full-screen ad used by the two networks except the rewarded interstitial, with
// real-time waits that keep the first requests from all starting in the same frame.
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
    // The routine may run more than once, and a second subscription would handle each return to
    // the foreground twice. The id is kept for OnDestroyed to give back.
    if (!appStateSubscribed_) {
        Handle<MyAdsManager> self(this);
        appStateSubscription_ = engine().services().appState->Subscribe([self](AppState s) {
            if (MyAdsManager* m = self.get()) m->OnAppStateChanged(s);
        });
        appStateSubscribed_ = true;
    }
}

// --- facade --------------------------------------------------------------------------------------------

void AdsManager::ShowInterstitial() {
    // As in the other calls here, game code needs no manager of its own at hand: with none to be
    // found, the call does nothing.
    if (MyAdsManager* m = MyAdsManager::Instance()) m->ShowInterstitialAds();
}
void AdsManager::ShowRewardedVideo(const std::function<void()>& rewarded) {
    if (MyAdsManager* m = MyAdsManager::Instance()) m->ShowRewardedVideo(rewarded);
}
void AdsManager::ShowBanner() {
    if (MyAdsManager* m = MyAdsManager::Instance()) m->ShowBanner();
}
void AdsManager::ShowRectangularBanner() {
    if (MyAdsManager* m = MyAdsManager::Instance()) m->ShowRectBanner(AdPosition::BottomLeft);
}
void AdsManager::HideBanner() {
    if (MyAdsManager* m = MyAdsManager::Instance()) {
        m->HideBanner();
        // The view is dropped as well as hidden, so the next ShowBanner creates and loads a new
        // one instead of bringing this one back.
        m->DestroyBanner();
    }
}
void AdsManager::HideRectBanner() {
    if (MyAdsManager* m = MyAdsManager::Instance()) {
        m->HideRectBanner();
        m->DestroyRectBanner();
    }
}
// Each call checks for its own view, so this also works when only one banner, or neither, exists.
void AdsManager::RemoveAdvertisements() {
    HideRectBanner();
    HideBanner();
}

}  // namespace clearlot
