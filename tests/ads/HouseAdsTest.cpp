// The house-ad networks on their own: latency and fill by profile, the
// overlay's countdowns and buttons in real time, skips and failures to open,
// the secondary network's placements, and banners.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "frontends/common/HouseAds.h"
#include "game/GameRegistry.h"
#include "platform/testing/Recording.h"

using namespace clearlot;

namespace {

// Stage runs the house networks on an engine of its own with an empty scene. Time moves only
// through engine.Step(), so a test decides exactly how far a latency or a countdown has got.
struct Stage {
    // The result of AdProfileNamed is dereferenced at once, so the profile has to be one it knows.
    explicit Stage(const char* profile, bool offline = false) : house(*AdProfileNamed(profile)) {
        RegisterGameComponents(engine.registry());
        std::string error;
        EXPECT_TRUE(engine.LoadSceneFromText(R"({"objects": []})", "empty", &error)) << error;
        house.Install(engine, device, offline);
    }
    // This body runs before the members are destroyed, so the services are reset while the
    // networks and the device they were given still exist.
    ~Stage() { engine.services().Reset(); }
    void Run(double seconds) {
        // A second is 120 steps. Rounding keeps a product that lands just under a whole number
        // from losing a step.
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 120)); i < n; ++i) engine.Step();
    }
    double Now() const { return engine.clock().realTime; }
    // A missing object counts as not shown, and so does one that is switched off through a parent.
    bool Shown(const char* name) const {
        SceneObject* o = engine.FindObject(name);
        return o && o->activeInHierarchy();
    }
    // Gives an empty string when the object or its Text is missing, so a comparison fails instead
    // of crashing.
    std::string Countdown() const {
        SceneObject* o = engine.FindObject("AdCountdown");
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "";
    }
    // The tap is only queued; the step after it lets the engine act on it, so callers can check
    // the outcome straight away. The clock moves on by that step as well.
    void Tap(const std::string& name) {
        engine.input().QueueScriptedTap("ui:" + name);
        engine.Step();
    }
    // Steps until the load answers, for at most 240 steps. That is 2 s, longer than the 1.5 s
    // latency limit tested below. A failed load gives null, which is why callers assert the
    // result.
    std::shared_ptr<IFullScreenAd> LoadOne(FullScreenAdKind kind) {
        std::shared_ptr<IFullScreenAd> got;
        bool done = false;
        house.primary().Load(kind, "unit", [&](std::shared_ptr<IFullScreenAd> ad, const AdError*) {
            got = std::move(ad);
            done = true;
        });
        for (int i = 0; i < 240 && !done; ++i) engine.Step();
        return got;
    }

    // Order matters here: the engine is built first and destroyed last, so it is there for as long
    // as the device and the networks installed on it.
    Engine engine{11};
    FixedDevice device;
    HouseAds house;
};

TEST(HouseAds, LatencyAndFillFollowTheProfile) {
    // The fill bounds are fractions of the loads made. For "flaky", 0.55 and 0.78 of 300 allow 165
    // to 234 fills, around an expected 200.
    struct Case {
        const char* profile;
        bool offline;
        double minFill, maxFill;
    };
    const Case cases[] = {
        {"normal", false, 1.0, 1.0},  {"nofill", false, 0.0, 0.0}, {"flaky", false, 0.55, 0.78},  // two thirds fill
        {"offline", false, 0.0, 0.0}, {"normal", true, 0.0, 0.0},                                 // --offline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.offline ? " --offline" : ""));
        Stage s(c.profile, c.offline);
        EXPECT_EQ(s.engine.services().device->InternetReachability() == Reachability::NotReachable,
                  c.offline || std::string(c.profile) == "offline");
        const int n = 300;
        int filled = 0, done = 0;
        double minLatency = 1e9, maxLatency = 0;
        for (int i = 0; i < n; ++i) {
            // Captured by value below, because many loads are in flight at once and each needs its
            // own start time.
            double asked = s.Now();
            s.house.primary().Load(FullScreenAdKind::Interstitial, "unit",
                                   [&, asked](std::shared_ptr<IFullScreenAd> ad, const AdError* error) {
                                       ++done;
                                       // Compares two truth values: exactly one of ad and error
                                       // may be set.
                                       EXPECT_NE(ad == nullptr, error == nullptr);
                                       if (ad) ++filled;
                                       minLatency = std::min(minLatency, s.Now() - asked);
                                       maxLatency = std::max(maxLatency, s.Now() - asked);
                                   });
            s.engine.Step();
        }
        // The last load was asked for one step ago, so 2 s outlasts even the longest latency.
        s.Run(2);
        EXPECT_EQ(done, n);  // every load completes, one way or the other
        EXPECT_GE(filled, c.minFill * n);
        EXPECT_LE(filled, c.maxFill * n);
        EXPECT_GE(minLatency, 0.3 - 1e-6);
        // An answer arrives on a step, so it may come up to one step after its drawn time.
        EXPECT_LE(maxLatency, 1.5 + 1.0 / 120 + 1e-9);
        // Failures are timed too, so the profiles that fill nothing must show the same spread. The
        // limits leave 1.2 s between shortest and longest.
        EXPECT_GT(maxLatency - minLatency, 0.9);  // drawn, not fixed
    }
    // No networks at all: the engine keeps its empty ones.
    Stage off("off");
    EXPECT_NE(off.engine.services().primaryAds, &off.house.primary());
}

TEST(HouseAds, AnInterstitialClosesAfterThreeSecondsAndARewardedAdPaysAfterFive) {
    Stage s("normal");
    auto interstitial = s.LoadOne(FullScreenAdKind::Interstitial);
    ASSERT_TRUE(interstitial);
    std::vector<std::string> seen;
    interstitial->events.onOpened = [&] { seen.push_back("opened"); };
    interstitial->events.onPaid = [&](const AdValue&) { seen.push_back("paid"); };
    interstitial->events.onClosed = [&] { seen.push_back("closed"); };
    interstitial->Show(nullptr);
    EXPECT_FALSE(interstitial->CanShowAd());
    EXPECT_TRUE(s.Shown("AdOverlay"));
    EXPECT_FALSE(s.Shown("AdSkipButton"));
    // With 0.1 s left the text still reads 1: the seconds are rounded up. The next 0.2 s carry the
    // total to 3.1 s, past the end.
    s.Run(2.9);
    EXPECT_FALSE(s.Shown("AdCloseButton"));
    EXPECT_EQ(s.Countdown(), "Close in 1");
    s.Run(0.2);
    EXPECT_TRUE(s.Shown("AdCloseButton"));
    s.Tap("AdCloseButton");
    EXPECT_FALSE(s.Shown("AdOverlay"));
    EXPECT_EQ(seen, (std::vector<std::string>{"opened", "paid", "closed"}));

    // Rewarded: the reward and the revenue come at the end of the countdown, the close after.
    auto rewarded = s.LoadOne(FullScreenAdKind::Rewarded);
    ASSERT_TRUE(rewarded);
    seen.clear();
    double earnedAt = -1;
    rewarded->events.onPaid = [&](const AdValue&) { seen.push_back("paid"); };
    rewarded->events.onClosed = [&] { seen.push_back("closed"); };
    double shownAt = s.Now();
    s.engine.SetTimeScale(0);  // as a rewarded request leaves it: the countdown is real time
    rewarded->Show([&](const AdReward& r) {
        earnedAt = s.Now();
        EXPECT_EQ(r.amount, 1);
    });
    // No step has run since Show, so Show itself must have set up the countdown.
    EXPECT_EQ(s.Countdown(), "Reward in 5");
    EXPECT_TRUE(s.Shown("AdSkipButton"));
    s.Run(5.1);
    // Allows one step of error but not two.
    EXPECT_NEAR(earnedAt - shownAt, 5, 1.5 / 120);
    EXPECT_EQ(s.Countdown(), "Reward earned!");
    EXPECT_FALSE(s.Shown("AdSkipButton"));
    s.Tap("AdCloseButton");
    EXPECT_EQ(seen, (std::vector<std::string>{"paid", "closed"}));
    // Shown once, never again.
    bool failed = false;
    rewarded->events.onFailedToOpen = [&](const AdError&) { failed = true; };
    rewarded->Show(nullptr);
    // Leaves a few steps for the failure to be reported.
    s.Run(0.1);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(s.Shown("AdOverlay"));
}

TEST(HouseAds, SkippingARewardedAdClosesItUnpaid) {
    Stage s("normal");
    auto rewarded = s.LoadOne(FullScreenAdKind::Rewarded);
    ASSERT_TRUE(rewarded);
    bool earned = false, closed = false;
    rewarded->events.onClosed = [&] { closed = true; };
    rewarded->Show([&](const AdReward&) { earned = true; });
    s.Run(2);
    s.Tap("AdSkipButton");
    // Brings the total to 7 s, past the 5 s countdown, so a reward still running after the skip
    // would be caught.
    s.Run(5);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(earned);
    EXPECT_FALSE(s.Shown("AdOverlay"));
}

// Writes each callback as one line, in order of arrival. Tests compare the whole list, so an
// extra, missing or misplaced call fails them. The message texts are dropped.
class Listener final : public ISecondaryAdListener {
public:
    std::vector<std::string> heard;
    void OnInitializationComplete() override { heard.push_back("init"); }
    void OnInitializationFailed(const std::string&) override { heard.push_back("init failed"); }
    void OnAdLoaded(const std::string& u) override { heard.push_back("loaded " + u); }
    void OnAdFailedToLoad(const std::string& u, SecondaryLoadError e, const std::string&) override {
        heard.push_back("load failed " + u + " " + Name(e));
    }
    void OnShowStart(const std::string& u) override { heard.push_back("start " + u); }
    void OnShowClick(const std::string& u) override { heard.push_back("click " + u); }
    void OnShowComplete(const std::string& u, ShowCompletionState st) override {
        heard.push_back("complete " + u + " " + Name(st));
    }
    void OnShowFailure(const std::string& u, SecondaryShowError e, const std::string&) override {
        heard.push_back("show failed " + u + " " + Name(e));
    }
};

TEST(HouseAds, TheSecondaryNetworkShowsOnlyWhatItLoaded) {
    Stage s("normal");
    auto l = std::make_shared<Listener>();
    s.house.secondary().Initialize("game", true, l);
    s.house.secondary().Show("Rewarded_Android", l);  // never loaded
    s.Run(0.1);
    EXPECT_EQ(l->heard, (std::vector<std::string>{"init", "show failed Rewarded_Android NOT_READY"}));
    l->heard.clear();
    s.house.secondary().Load("Rewarded_Android", l);
    s.house.secondary().Load("Interstitial_Android", l);
    s.Run(1.6);
    // Only the number is checked: each load draws its own latency, so either may finish first.
    EXPECT_EQ(l->heard.size(), 2u);
    l->heard.clear();
    // A rewarded placement runs its countdown and can be skipped.
    s.house.secondary().Show("Rewarded_Android", l);
    EXPECT_TRUE(s.Shown("AdSkipButton"));
    s.Tap("AdSkipButton");
    // An interstitial placement has no skip; closing it completes it.
    s.house.secondary().Show("Interstitial_Android", l);
    EXPECT_FALSE(s.Shown("AdSkipButton"));
    // The close button appears only after the 3 s countdown.
    s.Run(3.1);
    s.Tap("AdCloseButton");
    EXPECT_EQ(l->heard,
              (std::vector<std::string>{"start Rewarded_Android", "complete Rewarded_Android SKIPPED",
                                        "start Interstitial_Android", "complete Interstitial_Android COMPLETED"}));
    // A shown unit is used up.
    l->heard.clear();
    s.house.secondary().Show("Interstitial_Android", l);
    s.Run(0.1);
    EXPECT_EQ(l->heard, std::vector<std::string>{"show failed Interstitial_Android NOT_READY"});
}

TEST(HouseAds, BannersAppearWhenLoadedAndHide) {
    Stage s("normal");
    auto banner = s.house.primary().CreateBannerView("unit", AdSize::Banner(), AdPosition::Bottom);
    bool loaded = false;
    banner->events.onLoaded = [&] { loaded = true; };
    // Loading is enough to put the banner on screen; Show is needed only after Hide.
    banner->Load();
    EXPECT_FALSE(s.Shown("AdBanner"));
    s.Run(1.6);
    EXPECT_TRUE(loaded);
    // Asserted, because the next line uses the object without a null check.
    ASSERT_TRUE(s.Shown("AdBanner"));
    UIRect* r = s.engine.FindObject("AdBanner")->GetComponent<UIRect>();
    PixelRect px = r->ScreenRect();
    // 320x50 points on a screen 360 points wide, at the bottom edge.
    float w = static_cast<float>(s.engine.screenWidth());
    // Both sides scale with the screen's width: at 1080 pixels wide, the banner would be 960 by
    // 150.
    EXPECT_NEAR(px.w, w * 320 / 360, 1);
    EXPECT_NEAR(px.h, w * 50 / 360, 1);
    EXPECT_NEAR(px.y + px.h, static_cast<float>(s.engine.screenHeight()), 1);
    // The banner must not swallow taps.
    EXPECT_FALSE(r->TakesTaps());
    banner->Hide();
    EXPECT_FALSE(s.Shown("AdBanner"));
    banner->Show();
    EXPECT_TRUE(s.Shown("AdBanner"));
    banner->Destroy();
    EXPECT_FALSE(s.Shown("AdBanner"));
}

}  // namespace
