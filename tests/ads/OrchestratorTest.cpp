// The ad orchestrator over recording networks: start-up, the choice of
// units, the two requests and their fallbacks, the payout and every way a
// rewarded video can end, pacing, retries, banners, the app-open ad and the
// rewarded interstitial's timings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ads/MyAdsManager.h"
#include "game/Invariants.h"
#include "game/screens/PauseMenu.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "game/GameRegistry.h"
#include "platform/testing/Recording.h"

using namespace clearlot;
using clearlot::testing::RecordingFullScreenAd;
using Json = nlohmann::json;

namespace {

// Drives MyAdsManager through networks that only record what they are asked, so each test decides
// when a load fills or fails and which notification ends a show. The Ads fixture puts the fakes
// into the engine's services, loads a scene holding just the orchestrator, and steps time by 1/120
// s. Outcomes are read from the time scale, the pending reward in adState, the logged events and
// the calls the networks recorded. The orchestrator's instance and its reward actions are static,
// so only one Ads may be alive at a time.
class FakeAppState final : public IAppStateNotifier {
public:
    // Holds the latest subscriber only; tests call it directly to play the app going to the
    // background or coming back.
    std::function<void(AppState)> listener;
    int Subscribe(std::function<void(AppState)> f) override {
        listener = std::move(f);
        return 1;
    }
    void Unsubscribe(int) override { listener = nullptr; }
};

struct Ads {
    explicit Ads(Json fields = Json::object(), int memoryMB = 4096, Reachability reach = Reachability::ViaLocalArea) {
        RegisterGameComponents(engine.registry());
        engine.log().SetSink(&log);
        engine.events().SetSink(&events);
        device.memoryMB = memoryMB;
        device.reach = reach;
        engine.services().device = &device;
        engine.services().primaryAds = &primary;
        engine.services().secondaryAds = &secondary;
        engine.services().appState = &appState;
        fields["type"] = "MyAdsManager";
        Json doc = {{"objects", {{{"name", "AdsManager"}, {"components", {fields}}}}}};
        std::string error;
        EXPECT_TRUE(engine.LoadSceneFromText(doc.dump(), "ads scene", &error)) << error;
        ads = engine.FindObjectOfType<MyAdsManager>();
    }
    ~Ads() {
        engine.services().Reset();
        MyAdsManager::onRewardedVideoCompleteEvent = nullptr;
        MyAdsManager::onRewardedInterstitialCompleteAction = nullptr;
        MyAdsManager::onRewardedInterstitialSkipAction = nullptr;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step();
    }
    void Run(double seconds) { Steps(static_cast<int>(std::lround(seconds * 120))); }
    // Start-up done and the two primary full-screen ads it asks for filled.
    void Ready() {
        Run(1.0);
        interstitial = primary.Fill(FullScreenAdKind::Interstitial);
        rewarded = primary.Fill(FullScreenAdKind::Rewarded);
        Steps(1);
    }

    // Counts logged events by name, and by one string field if given. Dumps are compared, so a
    // missing field reads as null and a number never equals its text: 5 does not match "5".
    int Count(const std::string& name, const std::string& field = "", const std::string& value = "") const {
        int n = 0;
        for (auto& line : events.lines) {
            Json j = Json::parse(line);
            if (j["event"] != name) continue;
            if (!field.empty() && j.value(field, Json()).dump() != Json(value).dump()) continue;
            ++n;
        }
        return n;
    }
    // The popup texts in the order they were raised, so a comparison also shows that there was no
    // extra one.
    std::vector<std::string> Popups() const {
        std::vector<std::string> out;
        for (auto& line : events.lines) {
            Json j = Json::parse(line);
            if (j["event"] == "popup") out.push_back(j["text"]);
        }
        return out;
    }
    double Now() const { return engine.clock().realTime; }

    Engine engine{3};
    clearlot::testing::RecordingLog log;
    clearlot::testing::RecordingEvents events;
    clearlot::testing::FakeDevice device;
    clearlot::testing::RecordingPrimaryNetwork primary;
    clearlot::testing::RecordingSecondaryNetwork secondary;
    FakeAppState appState;
    // Owned by the engine's scene, not by this fixture.
    MyAdsManager* ads = nullptr;
    // Null until Ready or the test itself fills them.
    std::shared_ptr<RecordingFullScreenAd> interstitial, rewarded;
};

// Live units come in pairs, one for devices with up to 2048 MB and one for those above; the
// rectangle banner has a single unit. The short values tell at a glance which of a pair was
// picked.
Json LiveIds() {
    return {{"adType", "LiveAds"},
            {"twoGbPrimaryBannerId", "b2"},
            {"aboveTwoGbPrimaryBannerId", "b4"},
            {"twoGbPrimaryInterstitialId", "i2"},
            {"aboveTwoGbPrimaryInterstitialId", "i4"},
            {"twoGbPrimaryRewardedId", "r2"},
            {"aboveTwoGbPrimaryRewardedId", "r4"},
            {"primaryRectBannerId", "rect"}};
}

TEST(AdsStartUp, MemoryPicksTheUnitsAndWhetherAnInterstitialLoads) {
    struct Case {
        int memory;
        const char* banner;
        const char* interstitial;
        const char* rewarded;
        // Rides on a second limit, apart from the one for units: 3072 MB already gets the larger
        // units but no interstitial at start-up, and 3073 MB gets both.
        int interstitialLoads;
    };
    const Case cases[] = {
        {2048, "b2", "i2", "r2", 0},
        {2049, "b4", "i4", "r4", 0},
        {3072, "b4", "i4", "r4", 0},
        {3073, "b4", "i4", "r4", 1},
    };
    for (const Case& c : cases) {
        Ads a(LiveIds(), c.memory);
        a.Run(1.0);
        SCOPED_TRACE(c.memory);
        // The instance is static, so this also shows that the orchestrator of the previous case
        // has gone.
        EXPECT_EQ(MyAdsManager::instance.get(), a.ads);
        EXPECT_EQ(a.ads->primaryBannerId, c.banner);
        EXPECT_EQ(a.ads->primaryInterstitialId, c.interstitial);
        EXPECT_EQ(a.ads->primaryRewardedId, c.rewarded);
        EXPECT_EQ(a.ads->primaryRectBannerId, "rect");  // the designer's value stays
        EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Interstitial), c.interstitialLoads);
        EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Rewarded), 1);
        ASSERT_EQ(a.primary.banners.size(), 1u);
        EXPECT_EQ(a.primary.banners[0]->unit, c.banner);
        EXPECT_EQ(a.primary.banners[0]->size(), AdSize::Banner());
        EXPECT_TRUE(a.primary.mainThread);
        EXPECT_FALSE(a.engine.log().enabled());  // live ads keep the log quiet
        // Nothing is loaded on the secondary network at start-up; it is initialised live.
        EXPECT_EQ(a.secondary.calls.size(), 1u);
        EXPECT_FALSE(a.secondary.testMode);
        a.engine.log().SetEnabled(true);
    }
}

TEST(AdsStartUp, TestAdsUseFiveDistinctUnitsAndSurviveSceneLoads) {
    Ads a;
    a.Run(1.0);
    MyAdsManager& m = *a.ads;
    std::vector<std::string> ids{m.primaryInterstitialId, m.primaryBannerId, m.primaryRewardedId,
                                 m.primaryRewardedInterstitialId, m.primaryAppOpenId};
    std::sort(ids.begin(), ids.end());
    // After sorting, equal ids would be neighbours, and unique returns the end only if it found
    // none.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());
    // In test mode the rectangle banner has no unit of its own and shares the banner's.
    EXPECT_EQ(m.primaryRectBannerId, m.primaryBannerId);
    EXPECT_TRUE(a.secondary.testMode);
    EXPECT_EQ(a.secondary.calls[0], (std::pair<std::string, std::string>{"init", ""}));
    // A later scene keeps the orchestrator and its own copy meets it and goes.
    std::string error;
    Json doc = {{"objects", {{{"name", "Other"}, {"components", {{{"type", "MyAdsManager"}}}}}}}};
    ASSERT_TRUE(a.engine.LoadSceneFromText(doc.dump(), "second scene", &error)) << error;
    // Gives the second orchestrator some frames to find the first and remove itself. The first has
    // to be the survivor, since it holds the loaded ads.
    a.Run(0.5);
    EXPECT_EQ(MyAdsManager::instance.get(), a.ads);
    EXPECT_EQ(a.engine.FindObjectsOfType<MyAdsManager>().size(), 1u);
}

TEST(AdsRewarded, RequestsThatCannotGoAheadSayWhyAndLeaveTimeRunning) {
    struct Case {
        const char* name;
        // Being offline is reported first: that case has a loaded primary ad and still says there
        // is no internet.
        bool online;
        bool primaryLoaded;
        AdPriority priority;
        const char* popup;
    };
    const Case cases[] = {
        {"offline", false, true, AdPriority::Primary, "No Internet!"},
        {"nothing loaded", true, false, AdPriority::Primary, "Not available!"},
        {"only the secondary loaded", true, false, AdPriority::Secondary, "Not available!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ads a;
        a.Run(1.0);
        if (c.primaryLoaded) a.rewarded = a.primary.Fill(FullScreenAdKind::Rewarded);
        a.ads->adPriority = c.priority;
        // The secondary video is announced as loaded in each case, yet the last one is still
        // refused: even with Secondary priority, a request goes ahead only if the primary rewarded
        // ad is loaded.
        a.secondary.listener->OnAdLoaded(a.ads->secondaryRewardedId);
        if (!c.online) a.device.reach = Reachability::NotReachable;
        // A marker that differs from the reward asked for below, so a refused request that
        // overwrote the pending reward would show.
        a.ads->adState = AdStates::Revive;
        std::size_t calls = a.secondary.calls.size();
        a.ads->ShowRewardedVideo(AdStates::coins);
        EXPECT_EQ(a.Popups(), std::vector<std::string>{c.popup});
        EXPECT_EQ(a.engine.timeScale(), 1);
        EXPECT_EQ(a.ads->adState, AdStates::Revive);  // untouched
        // The refusal neither shows nor loads anything on the secondary network.
        EXPECT_EQ(a.secondary.calls.size(), calls);
        if (a.rewarded) {
            EXPECT_EQ(a.rewarded->shows, 0);
        }
        EXPECT_FALSE(a.ads->RewardedAdOpen());
        // No hint popup in this scene: the orchestrator's own toast says it, for 2 s.
        SceneObject* toast = a.engine.FindObject("AdToastText");
        ASSERT_TRUE(toast);
        EXPECT_EQ(toast->GetComponent<Text>()->text, c.popup);
        // Looking at 1.9 s and again at 2.1 s brackets the 2 s for which the toast stands.
        a.Run(1.9);
        EXPECT_TRUE(a.engine.FindObject("AdToastText"));
        a.Run(0.2);
        EXPECT_FALSE(a.engine.FindObject("AdToastText"));
    }
}

// How a shown primary rewarded ad ends, and what each ending pays: only a
// video whose reward was earned (its countdown ran) pays, once.
TEST(AdsRewarded, EveryEndingOfThePrimaryVideoPaysAtMostOnceAndRestartsTime) {
    struct Case {
        const char* name;
        std::vector<const char*> notifications;
        int paid;
        int skipped;  // ad_skipped events
    };
    const Case cases[] = {
        {"revenue reported, then left before the reward", {"paid", "closed"}, 0, 1},
        {"closed before the reward", {"closed"}, 0, 1},
        {"earned, paid, closed", {"earned", "paid", "closed"}, 1, 0},
        {"earned, closed", {"earned", "closed"}, 1, 0},
        {"paid, then earned, then closed", {"paid", "earned", "closed"}, 1, 0},
        {"failed to open", {"failed"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ads a;
        a.Ready();
        a.ads->ShowRewardedVideo(AdStates::coins);
        EXPECT_EQ(a.engine.timeScale(), 0);
        EXPECT_EQ(a.ads->adState, AdStates::coins);
        EXPECT_FLOAT_EQ(a.ads->timeGap, 5);
        ASSERT_EQ(a.rewarded->shows, 1);
        EXPECT_TRUE(a.ads->RewardedAdOpen());
        EXPECT_FALSE(FirstBrokenInvariant(a.engine));
        a.Run(0.5);  // game time stands still; the ad plays on
        int loadsBefore = a.primary.LoadsOf(FullScreenAdKind::Rewarded);
        for (const char* n : c.notifications) {
            std::string s = n;
            if (s == "paid") a.rewarded->events.onPaid(AdValue{10, "USD"});
            if (s == "closed") a.rewarded->events.onClosed();
            if (s == "failed") a.rewarded->events.onFailedToOpen(AdError{1, "cannot open"});
            if (s == "earned") a.rewarded->onEarned(AdReward{1, "coins"});
        }
        EXPECT_EQ(a.Count("ad_paid", "reward", "coins"), c.paid);
        EXPECT_EQ(a.Count("ad_skipped"), c.skipped);
        const bool failed = std::string(c.name) == "failed to open";
        EXPECT_EQ(a.Popups(), failed ? std::vector<std::string>{"Not available!"} : std::vector<std::string>{});
        EXPECT_EQ(a.engine.timeScale(), 1);
        // Whatever the ending, nothing is left pending for a later video.
        EXPECT_EQ(a.ads->adState, AdStates::None);
        EXPECT_FALSE(MyAdsManager::onRewardedVideoCompleteEvent);
        EXPECT_FALSE(a.ads->RewardedAdOpen());
        a.Run(0.6);
        EXPECT_GT(a.primary.LoadsOf(FullScreenAdKind::Rewarded), loadsBefore);  // reloaded after 0.5 s
        EXPECT_FALSE(FirstBrokenInvariant(a.engine));
    }
}

TEST(AdsRewarded, SecondaryVideoEndings) {
    struct Case {
        const char* name;
        bool failure;
        ShowCompletionState state;
        int paid;
        int rewardedLoads;  // loads of the rewarded unit afterwards
        int interstitialLoads;
    };
    const Case cases[] = {
        {"completed", false, ShowCompletionState::Completed, 1, 1, 0},
        {"skipped", false, ShowCompletionState::Skipped, 0, 0, 0},
        {"not determined", false, ShowCompletionState::Unknown, 0, 0, 0},
        {"never loaded: show failure", true, ShowCompletionState::Unknown, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ads a(Json{{"adPriority", "Secondary"}});
        a.Ready();
        a.ads->ShowRewardedVideo(AdStates::Revive);
        const std::string unit = a.ads->secondaryRewardedId;
        EXPECT_EQ(a.secondary.Count("show", unit), 1);
        EXPECT_EQ(a.rewarded->shows, 0);
        EXPECT_EQ(a.engine.timeScale(), 0);
        if (c.failure) a.secondary.listener->OnShowFailure(unit, SecondaryShowError::NotReady, "not loaded");
        else a.secondary.listener->OnShowComplete(unit, c.state);
        EXPECT_EQ(a.Count("ad_paid", "reward", "Revive"), c.paid);
        // Only a video that never came is announced; a skipped one was the viewer's choice.
        EXPECT_EQ(a.Popups().size(), c.failure ? 1u : 0u);
        EXPECT_EQ(a.engine.timeScale(), 1);
        EXPECT_FALSE(a.ads->RewardedAdOpen());
        EXPECT_EQ(a.secondary.Count("load", unit), c.rewardedLoads);
        EXPECT_EQ(a.secondary.Count("load", a.ads->secondaryInterstitialId), c.interstitialLoads);
    }
}

TEST(AdsPayout, AValueOutsideTheTablePaysNothingAndClearsThePendingReward) {
    Ads a;
    a.Ready();
    a.ads->ShowRewardedVideo(AdStates::coins);
    a.ads->adState = static_cast<AdStates>(42);
    a.rewarded->onEarned(AdReward{1, "coins"});
    a.rewarded->events.onClosed();
    EXPECT_EQ(a.Count("ad_paid"), 0);
    EXPECT_EQ(a.ads->adState, AdStates::None);
    EXPECT_EQ(a.engine.timeScale(), 1);
    EXPECT_TRUE(a.log.Contains("pending reward 42"));
    // A payout with nothing pending only starts time again.
    a.engine.SetTimeScale(0);
    a.ads->RewardCallBacks();
    EXPECT_EQ(a.engine.timeScale(), 1);
    EXPECT_EQ(a.Count("ad_paid"), 0);
}

TEST(AdsInterstitial, FallbacksForBothPriorities) {
    struct Case {
        AdPriority priority;
        bool primaryLoaded;
        int primaryShows;
        int secondaryShows;
        // Only a primary request that found nothing loaded asks for a primary load. With Secondary
        // priority the primary ad is left alone, loaded or not.
        int primaryLoadsAfter;  // primary interstitial loads requested by the request
    };
    const Case cases[] = {
        {AdPriority::Primary, true, 1, 0, 0},
        {AdPriority::Primary, false, 0, 1, 1},
        {AdPriority::Secondary, true, 0, 1, 0},
        {AdPriority::Secondary, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.priority)) + (c.primaryLoaded ? " loaded" : " empty"));
        // With 2048 MB nothing is loaded at start-up, so the case alone decides whether a primary
        // interstitial is there.
        Ads a({{"adPriority", c.priority == AdPriority::Primary ? "Primary" : "Secondary"}}, 2048);
        a.Run(1.0);
        std::shared_ptr<RecordingFullScreenAd> ad;
        if (c.primaryLoaded) {
            a.ads->LoadPrimaryInterstitialAd();
            ad = a.primary.Fill(FullScreenAdKind::Interstitial);
        }
        int loads = a.primary.LoadsOf(FullScreenAdKind::Interstitial);
        a.Steps(1);
        // Checked first, because a request held back by pacing would also give no shows and could
        // pass for a wrong choice of network.
        ASSERT_TRUE(a.ads->canShowAds);
        a.ads->ShowInterstitialAds();
        EXPECT_EQ(ad ? ad->shows : 0, c.primaryShows);
        EXPECT_EQ(a.secondary.Count("show", a.ads->secondaryInterstitialId), c.secondaryShows);
        // Unlike a rewarded video, an interstitial request leaves game time running.
        EXPECT_EQ(a.engine.timeScale(), 1);
        // The checks at 0.4 s and 0.6 s bracket the 0.5 s delay of the load.
        a.Run(0.4);
        EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Interstitial), loads);
        a.Run(0.2);  // 0.5 s of game time after the request
        EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Interstitial), loads + c.primaryLoadsAfter);
    }
}

TEST(AdsInterstitial, PacingHoldsInterstitialsUntilTheGapHasPassed) {
    Ads a(Json{{"timeGap", 30}});
    a.Ready();
    a.ads->ShowInterstitialAds();
    EXPECT_EQ(a.interstitial->shows, 0);  // the gap has not passed
    a.Run(29.5);
    EXPECT_TRUE(a.ads->canShowAds);
    a.ads->ShowInterstitialAds();
    ASSERT_EQ(a.interstitial->shows, 1);
    a.interstitial->events.onOpened();
    EXPECT_FLOAT_EQ(a.ads->timeGap, 30);
    a.interstitial->events.onClosed();
    a.Run(0.6);
    auto next = a.primary.Fill(FullScreenAdKind::Interstitial);  // reloaded after closing
    a.Steps(1);
    a.ads->ShowInterstitialAds();  // a quick restart gets no second one
    EXPECT_EQ(next->shows, 0);
    // A rewarded video never shortens the gap that remains...
    float remaining = a.ads->timeGap;
    ASSERT_GT(remaining, 5);
    a.ads->ShowRewardedVideo(AdStates::coins);
    EXPECT_FLOAT_EQ(a.ads->timeGap, remaining);
    // ...and the countdown is game time: the video's pause holds it.
    a.Run(10);
    EXPECT_FLOAT_EQ(a.ads->timeGap, remaining);
    // Offline no interstitial is asked for and the countdown waits.
    a.rewarded->events.onClosed();
    a.device.reach = Reachability::NotReachable;
    float gap = a.ads->timeGap;
    a.Run(1);
    EXPECT_FLOAT_EQ(a.ads->timeGap, gap);
    EXPECT_FALSE(a.ads->canShowAds);
}

TEST(AdsRetry, FailedLoadsRetryWithBackoffAndWhenTheNetworkReturns) {
    {
        Ads a;
        a.Run(1.0);
        // The start-up rewarded load fails, and so do the retries: 0.5, 1, 2, 4 s apart.
        std::vector<double> at;
        a.primary.Fail(FullScreenAdKind::Rewarded);
        double failedAt = a.Now();
        // Each new load is timed from the failure before it and then failed at once, which starts
        // the next, longer wait. The 20 s limit ends the loop if no retry ever comes.
        while (at.size() < 4 && a.Now() < failedAt + 20) {
            a.Steps(1);
            if (a.primary.LoadsOf(FullScreenAdKind::Rewarded) > 0) {
                at.push_back(a.Now() - failedAt);
                a.primary.Fail(FullScreenAdKind::Rewarded);
                failedAt = a.Now();
            }
        }
        ASSERT_EQ(at.size(), 4u);
        const double expected[] = {0.5, 1, 2, 4};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(at[i], expected[i], 1.5 / 120) << i;
        // A fill ends the retries.
        a.Run(9);
        a.rewarded = a.primary.Fill(FullScreenAdKind::Rewarded);
        EXPECT_EQ(a.ads->rewardedRetryDelay(), 0);
        // Longer than the 60 s ceiling, so a retry still scheduled would have shown up.
        a.Run(70);
        EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Rewarded), 0);
    }
    // The backoff stops at 60 s (one orchestrator per process: the first is gone).
    Ads b;
    b.Run(1.0);
    for (int i = 0; i < 9; ++i) {
        b.primary.Fail(FullScreenAdKind::Rewarded);
        b.Steps(1);
        double wait = b.ads->rewardedRetryDelay();
        // The value is the whole wait, not the time left of it. It runs 0.5, 1, 2 and so on up to
        // 32 for i = 6; at i = 7 doubling would give 64 and the ceiling holds it at 60.
        EXPECT_EQ(wait, std::min(60.0, 0.5 * std::pow(2, i)));
        // Passes the wait by 0.1 s so that the next load is outstanding for the following round to
        // fail.
        b.Run(wait + 0.1);
    }
}

TEST(AdsRetry, LaunchedOfflineTheRewardedAdLoadsOnceTheNetworkIsBack) {
    Ads a(Json::object(), 4096, Reachability::NotReachable);
    a.Run(2.0);
    EXPECT_TRUE(a.primary.loads.empty());
    EXPECT_TRUE(a.primary.banners.empty());  // the banner is never made offline
    a.ads->ShowRewardedVideo(AdStates::coins);
    EXPECT_EQ(a.Popups(), std::vector<std::string>{"No Internet!"});
    // A mobile connection counts as online as well. Its return is noticed within two steps,
    // without waiting out a backoff.
    a.device.reach = Reachability::ViaCarrier;
    a.Steps(2);
    // Exactly one load: neither the start-up made offline nor the refused request left another
    // behind.
    EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Rewarded), 1);
    EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Interstitial), 1);
    a.rewarded = a.primary.Fill(FullScreenAdKind::Rewarded);
    a.ads->ShowRewardedVideo(AdStates::coins);
    EXPECT_EQ(a.rewarded->shows, 1);
}

TEST(AdsBanners, OfflineBannerAndRectangleBannerRules) {
    {
        Ads off(Json::object(), 4096, Reachability::NotReachable);
        off.Run(1.0);
        off.ads->ShowBanner();
        EXPECT_TRUE(off.primary.banners.empty());
        // The rectangle banner asks the network even offline.
        off.ads->ShowRectBanner(AdPosition::BottomLeft);
        ASSERT_EQ(off.primary.banners.size(), 1u);
        EXPECT_EQ(off.primary.banners[0]->size(), AdSize::MediumRectangle());
        EXPECT_EQ(off.primary.banners[0]->loads, 1);
        // Held already: shown where it was made, not where asked.
        off.ads->ShowRectBanner(AdPosition::Top);
        EXPECT_EQ(off.primary.banners.size(), 1u);
        EXPECT_EQ(off.primary.banners[0]->shows, 1);
        EXPECT_EQ(off.primary.banners[0]->position(), AdPosition::BottomLeft);
        AdsManager::RemoveAdvertisements(off.engine);
        EXPECT_TRUE(off.primary.banners[0]->destroyed);
        EXPECT_FALSE(off.ads->_rectBannerView);
    }

    Ads on(Json{{"bannerPosition", "Bottom"}});
    on.Run(1.0);
    ASSERT_EQ(on.primary.banners.size(), 1u);
    EXPECT_EQ(on.primary.banners[0]->position(), AdPosition::Bottom);
    EXPECT_EQ(on.primary.banners[0]->loads, 1);
    on.ads->ShowBanner();
    EXPECT_EQ(on.primary.banners[0]->shows, 1);
}

TEST(AdsAppOpen, ForegroundWithoutAnAdLogsAndWithOneShowsIt) {
    Ads a;
    a.Run(1.0);
    a.ads->LoadAllAds();
    a.Run(0.5);
    ASSERT_TRUE(a.appState.listener);
    a.appState.listener(AppState::Foreground);
    EXPECT_TRUE(a.log.Contains("App State changed to : Foreground"));
    EXPECT_TRUE(a.log.Contains("App open ad is not ready yet."));
    auto ad = a.primary.Fill(FullScreenAdKind::AppOpen);
    // An app-open ad is good for four hours from its load, by the device's clock.
    EXPECT_EQ(a.ads->_expireTime.hour, a.device.now.hour + 4);
    a.appState.listener(AppState::Background);
    EXPECT_EQ(ad->shows, 0);
    a.appState.listener(AppState::Foreground);
    EXPECT_EQ(ad->shows, 1);
    // Past its lifetime it is replaced, not shown.
    auto fresh = [&] {
        ad->events.onClosed();
        return a.primary.Fill(FullScreenAdKind::AppOpen);
    }();
    // Five hours go past the four-hour lifetime of the fresh ad.
    a.device.now.hour += 5;
    a.appState.listener(AppState::Foreground);
    EXPECT_EQ(fresh->shows, 0);
    EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::AppOpen), 1);
}

TEST(AdsRewardedInterstitial, PayAndSkipTimings) {
    struct Case {
        const char* name;
        bool fails;
        double actionAt;  // seconds after the notification
    };
    for (const Case& c : {Case{"closed pays 0.1 s later", false, 0.1}, Case{"failure skips 0.2 s later", true, 0.2}}) {
        SCOPED_TRACE(c.name);
        Ads a(Json::object(), 2048);
        a.Run(1.0);
        a.ads->LoadRewardedInterstitialAd();
        auto ad = a.primary.Fill(FullScreenAdKind::RewardedInterstitial);
        double paidAt = -1, skippedAt = -1;
        a.ads->ShowRewardedInterstitial([&] { paidAt = a.Now(); }, [&] { skippedAt = a.Now(); });
        ASSERT_EQ(ad->shows, 1);
        double t0 = a.Now();
        if (c.fails) ad->events.onFailedToOpen(AdError{1, "no"});
        else ad->events.onClosed();
        EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::RewardedInterstitial), 1);  // reloaded at once
        a.Run(1.0);
        double got = c.fails ? skippedAt : paidAt;
        EXPECT_NEAR(got - t0, c.actionAt, 1.5 / 120);
        EXPECT_EQ(c.fails ? paidAt : skippedAt, -1);
        EXPECT_FALSE(MyAdsManager::onRewardedInterstitialCompleteAction);
        EXPECT_FALSE(MyAdsManager::onRewardedInterstitialSkipAction);
        // After a failure the primary interstitial is loaded 0.8 s after it.
        EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Interstitial), c.fails ? 1 : 0);
    }
    // Cleared 0.4 s after the failure even when the skip action was already gone.
    Ads a(Json::object(), 2048);
    a.Run(1.0);
    a.ads->LoadRewardedInterstitialAd();
    auto ad = a.primary.Fill(FullScreenAdKind::RewardedInterstitial);
    a.ads->ShowRewardedInterstitial([] {}, nullptr);
    ad->events.onFailedToOpen(AdError{1, "no"});
    a.Run(0.35);
    EXPECT_TRUE(MyAdsManager::onRewardedInterstitialCompleteAction);
    a.Run(0.1);
    EXPECT_FALSE(MyAdsManager::onRewardedInterstitialCompleteAction);
    a.Run(0.3);
    EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Interstitial), 0);
    a.Run(0.1);
    EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Interstitial), 1);
    // Not ready: both actions stay and neither runs; a load is asked for at once.
    bool ran = false;
    a.ads->ShowRewardedInterstitial([&] { ran = true; }, [&] { ran = true; });
    a.Run(1);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(MyAdsManager::onRewardedInterstitialCompleteAction);
    EXPECT_TRUE(MyAdsManager::onRewardedInterstitialSkipAction);
    EXPECT_GE(a.primary.LoadsOf(FullScreenAdKind::RewardedInterstitial), 1);
}

// Stopped time breaks the invariant when no rewarded video is open, and the same stopped time
// passes once a request has gone ahead.
TEST(AdsInvariant, TimeStoppedWithoutARewardedVideoIsNamed) {
    Ads a;
    a.Ready();
    a.engine.SetTimeScale(0);
    EXPECT_EQ(FirstBrokenInvariant(a.engine), std::optional<std::string>("time_stopped_only_during_rewarded_ad"));
    a.engine.SetTimeScale(1);
    a.ads->ShowRewardedVideo(AdStates::coins);
    EXPECT_FALSE(FirstBrokenInvariant(a.engine));
}

// After a rewarded video the gap to the next interstitial is the larger of
// what remains and 5 s.
TEST(AdsInterstitial, ARewardedVideoLeavesAtLeastFiveSecondsBeforeTheNext) {
    struct Case {
        float remaining;
        float expected;
    };
    for (const Case& c : {Case{0, 5}, Case{3, 5}, Case{5, 5}, Case{22, 22}}) {
        SCOPED_TRACE(c.remaining);
        Ads a;
        a.Ready();
        a.ads->timeGap = c.remaining;
        a.ads->ShowRewardedVideo(AdStates::coins);
        EXPECT_FLOAT_EQ(a.ads->timeGap, c.expected);
    }
}

// Only the video on screen has a reward pending: asking again while it plays
// is refused, and a second video that fails to open leaves nothing behind
// for the first one's close to pay.
TEST(AdsRewarded, OneVideoOnScreenPaysOneReward) {
    Ads a;
    a.Ready();
    a.ads->ShowRewardedVideo(AdStates::PlayerSort);
    ASSERT_EQ(a.rewarded->shows, 1);
    a.rewarded->onEarned(AdReward{1, "coins"});
    a.rewarded->events.onPaid(AdValue{10, "USD"});
    EXPECT_EQ(a.Count("ad_paid"), 1);
    // A fresh ad is in while the first one is still on screen.
    a.Run(0.6);
    auto second = a.primary.Fill(FullScreenAdKind::Rewarded);
    a.Steps(1);
    a.ads->ShowRewardedVideo(AdStates::CarShuffle);
    EXPECT_EQ(second->shows, 0);
    EXPECT_EQ(a.ads->adState, AdStates::None);
    a.rewarded->events.onClosed();
    EXPECT_EQ(a.Count("ad_paid"), 1);

    // The next video fails to open: nothing stays pending.
    a.ads->ShowRewardedVideo(AdStates::CarShuffle);
    ASSERT_EQ(second->shows, 1);
    second->events.onFailedToOpen(AdError{1, "cannot open"});
    EXPECT_EQ(a.ads->adState, AdStates::None);
    EXPECT_FALSE(MyAdsManager::onRewardedVideoCompleteEvent);
    a.rewarded->events.onClosed();  // a late close of the earlier one
    a.rewarded->events.onPaid(AdValue{10, "USD"});
    EXPECT_EQ(a.Count("ad_paid"), 1);
}

// The payout and the close each ask for a reload; the second must not
// destroy the ad the first brought in, nor start a second request.
TEST(AdsRewarded, AReloadKeepsALoadedAdAndNeverDoublesARequest) {
    Ads a;
    a.Ready();
    a.ads->ShowRewardedVideo(AdStates::coins);
    a.rewarded->onEarned(AdReward{1, "coins"});
    a.rewarded->events.onPaid(AdValue{10, "USD"});
    a.Run(0.6);
    ASSERT_EQ(a.primary.LoadsOf(FullScreenAdKind::Rewarded), 1);
    // The close comes while the reload is in flight: no second request.
    a.rewarded->events.onClosed();
    a.Run(0.6);
    EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Rewarded), 1);
    auto fresh = a.primary.Fill(FullScreenAdKind::Rewarded);
    a.Steps(1);
    // Any later reload leaves the loaded, unshown ad alone.
    a.ads->LoadPrimaryRewardedAd();
    EXPECT_FALSE(fresh->destroyed);
    EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Rewarded), 0);
    a.ads->ShowRewardedVideo(AdStates::coins);
    EXPECT_EQ(fresh->shows, 1);
    // Once shown it is spent: the next load replaces it.
    fresh->onEarned(AdReward{1, "coins"});
    fresh->events.onClosed();
    a.Run(0.6);
    EXPECT_EQ(a.primary.LoadsOf(FullScreenAdKind::Rewarded), 1);
    EXPECT_TRUE(fresh->destroyed);
}

// The player's pause holds game time whatever an ad does: a video that pays
// or ends while the pause panel is open leaves time stopped until the
// player resumes, and the invariant names a pause that lets time run.
TEST(AdsPause, ThePlayersPauseHoldsGameTimeThroughAPayout) {
    Ads a;
    a.Ready();
    SceneObject& menuObject = a.engine.CreateObject("Pause");
    auto& menu = menuObject.AddComponent<PauseMenu>();
    a.Steps(1);
    a.ads->ShowRewardedVideo(AdStates::coins);
    ASSERT_EQ(a.engine.timeScale(), 0);
    menu.Open();
    a.rewarded->onEarned(AdReward{1, "coins"});
    a.rewarded->events.onPaid(AdValue{10, "USD"});
    a.rewarded->events.onClosed();
    EXPECT_EQ(a.Count("ad_paid"), 1);
    EXPECT_EQ(a.engine.timeScale(), 0);
    EXPECT_FALSE(FirstBrokenInvariant(a.engine));
    double before = a.engine.clock().gameTime;
    a.Run(1);
    EXPECT_EQ(a.engine.clock().gameTime, before);
    menu.Close();
    EXPECT_EQ(a.engine.timeScale(), 1);
    EXPECT_FALSE(FirstBrokenInvariant(a.engine));

    menu.Open();
    a.engine.SetTimeScale(1);  // what an ad did before: time runs under the panel
    EXPECT_EQ(FirstBrokenInvariant(a.engine), std::optional<std::string>("pause_holds_game_time"));
    menu.Close();
}

// ChangePriority switches between the two values and nothing else, so an even number of calls
// leaves the priority unchanged.
TEST(AdsPriority, ChangePriorityTwiceIsWhereItStarted) {
    Ads a;
    EXPECT_EQ(a.ads->adPriority, AdPriority::Primary);
    a.ads->ChangePriority();
    EXPECT_EQ(a.ads->adPriority, AdPriority::Secondary);
    a.ads->ChangePriority();
    EXPECT_EQ(a.ads->adPriority, AdPriority::Primary);
}

}  // namespace
