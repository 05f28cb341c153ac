// The shipped levels with flaky house networks and random taps, the board's
// invariants and time's checked after every step: no reward is paid twice,
// none is lost, and game time is never left stopped.
//
// The test command plays a sample of levels; CLEARLOT_AD_SOAK=all plays every
// level scene of the build list:
//   CLEARLOT_AD_SOAK=all build/tests/clearlot_tests --gtest_filter='AdSoak*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ads/MyAdsManager.h"
#include "game/Invariants.h"
#include "game/board/Vehicle.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Services.h"
#include "engine/UI.h"
#include "frontends/common/FileAssetSource.h"
#include "frontends/common/HouseAds.h"
#include "game/FixedStepRunner.h"
#include "platform/testing/Recording.h"

using namespace clearlot;
using Json = nlohmann::json;

namespace {

struct Tally {
    int goAheads = 0, paid = 0, shown = 0, skipped = 0;
};

// Random taps as a player makes them: while a full-screen ad is up only its
// own buttons can be reached, and the player mostly waits for the close
// button, now and then leaving a video early with Skip.
std::string PickTap(Engine& engine, Rng& rng) {
    std::vector<std::string> targets;
    SceneObject* overlay = engine.FindObject("AdOverlay");
    const bool skips = overlay && rng.Value() < 0.05;
    engine.ForEachObject([&](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        if (overlay && o.name != "AdCloseButton" && !(skips && o.name == "AdSkipButton")) return;
        // The player's pause stops time as well; the reward accounting below
        // reads stopped time as a video let through, so this soak leaves it be.
        if (o.name == "PauseButton") return;
        if (Button* b = o.GetComponent<Button>(); b && b->IsClickable()) targets.push_back("ui:" + o.name);
    });
    if (!overlay)
        for (Vehicle* v : engine.FindObjectsOfType<Vehicle>()) targets.push_back(v->object().Path());
    if (targets.empty()) return "";
    return targets[rng.Range(0, static_cast<int>(targets.size()))];
}

// Checks the log of one level in stretches from one rewarded request let
// through (game time stopped) to the next: each pays at most once, one
// whose video was watched to its close pays exactly once, and one left
// early (ad_skipped) pays nothing.
void CheckRewards(const std::vector<std::string>& lines, int scene, Tally& tally) {
    std::vector<Json> events;
    for (auto& l : lines) events.push_back(Json::parse(l));
    int paid = 0;
    bool started = false, watched = false, skipped = false;
    std::size_t from = 0;
    auto close = [&](std::size_t at) {
        if (!started) return;
        std::string stretch;
        for (std::size_t k = from; k < at && k < from + 40; ++k)
            if (events[k]["event"] != "sound" && events[k]["event"] != "passenger_boarded")
                stretch += events[k].dump() + "\n";
        EXPECT_LE(paid, 1) << "scene " << scene << ": paid twice\n" << stretch;
        if (skipped) {
            EXPECT_EQ(paid, 0) << "scene " << scene << ": a video left early paid\n" << stretch;
        } else if (watched) {
            EXPECT_EQ(paid, 1) << "scene " << scene << ": a watched video paid nothing\n" << stretch;
        }
    };
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Json& e = events[i];
        std::string name = e["event"];
        if (name == "time_scale" && e["value"] == 0.0) {
            close(i);
            ++tally.goAheads;
            started = true;
            watched = false;
            skipped = false;
            paid = 0;
            from = i;
        } else if (name == "ad_paid") {
            ++tally.paid;
            ++paid;
        } else if (name == "ad_shown" && e["format"] == "rewarded") {
            ++tally.shown;
        } else if (name == "ad_skipped") {
            ++tally.skipped;
            skipped = true;
        } else if (name == "ad_closed" && e["format"] == "rewarded") {
            if (e["network"] == "primary" || e.value("state", "") == "COMPLETED") watched = true;
        }
    }
    close(events.size());
}

TEST(AdSoak, FlakyNetworksAndRandomTapsOverTheLevels) {
    FileAssetSource assets(CLEARLOT_ASSET_DIR);
    std::vector<int> scenes;
    int count = 0;
    {
        Engine probe;
        probe.SetAssetSource(&assets);
        ASSERT_TRUE(probe.LoadBuildList());
        count = probe.sceneCount();
    }
    const char* all = std::getenv("CLEARLOT_AD_SOAK");
    for (int s = 2; s < count; ++s)
        if ((all && std::string(all) == "all") || s % 9 == 2) scenes.push_back(s);
    ASSERT_FALSE(scenes.empty());

    Tally tally;
    for (int scene : scenes) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        FixedStepRunner runner(1000 + static_cast<std::uint64_t>(scene));
        Engine& engine = runner.engine();
        clearlot::testing::RecordingEvents events;
        clearlot::testing::RecordingLog log;
        engine.events().SetSink(&events);
        engine.log().SetSink(&log);
        FixedDevice device;
        HouseAds house(*AdProfileNamed("flaky"));
        house.Install(engine, device, false);
        std::string error;
        ASSERT_TRUE(runner.Start(assets, nullptr, 0, &error)) << error;
        runner.RunUntil(0.2);
        MyAdsManager* ads = MyAdsManager::instance.get();
        ASSERT_TRUE(ads);
        // Half the levels ask the secondary network first, so both networks' videos are watched.
        if (scene % 2) ads->ChangePriority();
        engine.RequestSceneLoad(scene);
        Rng rng(static_cast<std::uint64_t>(scene) * 7919);
        double nextTap = 1.0;
        std::optional<std::string> broken;
        while (engine.clock().realTime < 60 && !broken) {
            if (engine.clock().realTime >= nextTap) {
                std::string target = PickTap(engine, rng);
                if (!target.empty()) engine.input().QueueScriptedTap(target);
                nextTap += 0.15 + 0.6 * rng.Value();
            }
            runner.StepOnce();
            broken = FirstBrokenInvariant(engine);
        }
        EXPECT_FALSE(broken) << *broken << " at frame " << engine.clock().frameCount;
        EXPECT_TRUE(engine.timeScale() == 1 || ads->RewardedAdOpen());
        CheckRewards(events.lines, scene, tally);
        engine.services().Reset();
    }
    // The soak did watch videos, on both networks' turns.
    EXPECT_GT(tally.goAheads, 0);
    EXPECT_GT(tally.paid, 0);
    EXPECT_GT(tally.shown, 0);
    std::printf("ad soak: %zu levels, %d rewarded requests let through, %d shown, %d paid, %d left early\n",
                scenes.size(), tally.goAheads, tally.shown, tally.paid, tally.skipped);
}

}  // namespace
