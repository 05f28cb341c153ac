// The level-start report through AnalyticsReporter: from the launch scene on,
// across restarts and level numbers, before and after the preparation, and
// the player's switch.
#include "game/analytics/AnalyticsReporter.h"
#include "game/progression/LevelManager.h"
#include "progression/ProgressionHarness.h"

namespace progression_test {
namespace {

// The store and the recorder belong to the fixture, not to a World, so preferences and recorded
// calls outlast each World. A test that builds several worlds in a row has to clear the recorder
// itself.
class AnalyticsReporterTest : public ::testing::Test {
protected:
    // The list is static and would otherwise carry loaded levels over from the test before.
    void SetUp() override { LevelManager::loadedLevels.clear(); }
    // The real launch scene, with the puzzle fixture as every level scene.
    std::unique_ptr<World> Launch(int counter = 1) {
        auto w = std::make_unique<World>(store);
        // The service has to be in place before the scene loads, because the reporter starts
        // working with the launch scene.
        w->engine.services().analytics = &analytics;
        w->Build(12, true, "small.json");
        // A counter of 1 leaves the key unset, so those tests also cover a player with no stored
        // progress. Any other value must be stored before Load(0), since it decides where the
        // launch leads: 1 goes straight to level 1, 3 goes to the map.
        if (counter != 1) w->engine.prefs().SetInt("LVLPRGRS", counter);
        w->Load(0);
        return w;
    }
    // Keeps the order of arrival and the duplicates, so one comparison checks order, count and
    // names together.
    std::vector<std::string> EventNames() const {
        std::vector<std::string> v;
        for (auto& e : analytics.events) v.push_back(e.name);
        return v;
    }
    clearlot::testing::MemoryPrefsBackend store;
    clearlot::testing::RecordingAnalytics analytics;
};

TEST_F(AnalyticsReporterTest, TheFirstLevelReportsBeforeThePreparationWhichFollowsTwoSecondsLater) {
    auto w = Launch();
    w->Steps(4);  // launch, then level 1 and its first frame
    ASSERT_EQ(LevelManager::GetCurrentSceneBuildIndex(w->engine), 2);
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "level_1started");
    EXPECT_EQ(analytics.checks, 0) << "the event went out before the preparation began";
    EXPECT_FALSE(analytics.collection);
    EXPECT_EQ(analytics.consent, std::optional<bool>(true));
    // The reporter survived the load and prepares 2 s after its own first frame.
    ASSERT_TRUE(AnalyticsReporter::instance());
    EXPECT_TRUE(AnalyticsReporter::instance()->object().survivesSceneLoad());
    // The two waits bracket the 2 s delay: 1.9 s falls short of it, and 1.9 + 0.2 = 2.1 s is past
    // it.
    w->Seconds(1.9);
    EXPECT_EQ(analytics.checks, 0);
    w->Seconds(0.2);
    EXPECT_EQ(analytics.checks, 1);
    EXPECT_TRUE(analytics.collection);
    // The same report must also reach the game's own event record and its text log, apart from
    // what the service received.
    EXPECT_EQ(w->Count("analytics_event"), 1);
    EXPECT_EQ(w->Events("analytics_event")[0]["name"], "level_1started");
    EXPECT_TRUE(w->log.Contains("level_1started"));
}

TEST_F(AnalyticsReporterTest, AFailedCheckIsLoggedByNameAndCollectionGoesOnAnyway) {
    struct Row {
        AnalyticsDependencyStatus status;
        const char* logged;  // nullptr: no error line
    };
    const Row rows[] = {
        {AnalyticsDependencyStatus::Available, nullptr},
        {AnalyticsDependencyStatus::QueueNotWritable, "queue_not_writable"},
        {AnalyticsDependencyStatus::NoDataFolder, "no_data_folder"},
    };
    for (const Row& r : rows) {
        // Clears the counts and flags of the row before, so that each row can expect exactly one
        // check. The status is set before the launch because the check reads it about two seconds
        // later.
        analytics = {};
        analytics.status = r.status;
        auto w = Launch();
        w->Seconds(2.1);
        EXPECT_EQ(analytics.checks, 1);
        EXPECT_TRUE(analytics.collection) << AnalyticsDependencyStatusName(r.status);
        int errors = 0;
        // Only error lines that mention analytics count, so an unrelated error cannot fail a row.
        // With no expected name there is nothing to search for, and the count of 0 below catches a
        // stray line.
        for (auto& [level, line] : w->log.lines)
            if (level == LogLevel::Error && line.find("analytics") != std::string::npos) {
                ++errors;
                if (r.logged) {
                    EXPECT_NE(line.find(r.logged), std::string::npos) << line;
                }
            }
        EXPECT_EQ(errors, r.logged ? 1 : 0) << AnalyticsDependencyStatusName(r.status);
    }
}

TEST_F(AnalyticsReporterTest, EventsGoOutWhileTheCheckIsStillRunning) {
    // The recorder counts the check but keeps its completion callback, so the check stays
    // unanswered until the test calls heldCompletion.
    analytics.holdCompletion = true;
    auto w = Launch(3);
    w->Steps(4);  // launch, then the map
    // At counter 3 the launch ends on the map, so the level scene is loaded by hand. The reported
    // number is the counter's 3, not the build index 4.
    w->Load(4);
    w->Seconds(2.5);
    ASSERT_EQ(analytics.checks, 1);
    EXPECT_FALSE(analytics.collection);
    // A restart while the check has not answered still reports.
    LevelManager::ReloadLevel(w->engine);
    w->Steps(3);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"level_3started", "level_3started"}));
    // Collection is switched on by the answer, not by the start of the check: it was still off
    // after 2.5 s.
    analytics.heldCompletion(AnalyticsDependencyStatus::Available);
    EXPECT_TRUE(analytics.collection);
}

TEST_F(AnalyticsReporterTest, RestartsRepeatTheNameAndEveryLevelHasItsOwn) {
    auto w = Launch(3);
    w->Steps(4);  // launch, then the map at level 3
    w->Load(4);
    w->Steps(2);
    LevelManager::ReloadLevel(w->engine);
    w->Steps(3);
    w->engine.prefs().SetInt("LVLPRGRS", 4);
    w->Load(5);
    w->Steps(2);
    // Scene 5 is loaded twice with different counters and reports level_4 and then level_100, so
    // the name follows the stored progress and not the scene.
    w->engine.prefs().SetInt("LVLPRGRS", 100);
    w->Load(5);
    w->Steps(2);
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"level_3started", "level_3started", "level_4started", "level_100started"}));
    for (auto& e : analytics.events) {
        EXPECT_EQ(e.parameter, e.name);
        EXPECT_EQ(e.value, "started");
    }
    // Properties are keyed by name, so the restart of level 3 overwrites its own entry: four
    // events leave three properties.
    EXPECT_EQ(analytics.properties,
              (std::map<std::string, std::string>{
                  {"level_3started", "started"}, {"level_4started", "started"}, {"level_100started", "started"}}));
}

TEST_F(AnalyticsReporterTest, ThePlayersSwitchStopsReportsAndIsFollowedAtOnce) {
    store.stored.reset();
    {
        // Off before the launch: nothing reported, the service told to delete what it kept.
        auto w = std::make_unique<World>(store);
        w->engine.prefs().SetInt(AnalyticsReporter::kEnabledKey, 0);
        // This world is gone at the closing brace, so the 0 reaches the next one only through the
        // shared store, and it has to be saved first.
        w->engine.prefs().Save();
    }
    auto w = Launch();
    w->Steps(4);
    EXPECT_TRUE(analytics.events.empty());
    EXPECT_TRUE(analytics.properties.empty());
    // The optional tells a refusal from silence: an empty value would mean that the service was
    // never told.
    EXPECT_EQ(analytics.consent, std::optional<bool>(false));
    EXPECT_EQ(w->Count("analytics_event"), 0);
    // A settings control only stores the preference; the reporter follows within a frame.
    w->engine.prefs().SetInt(AnalyticsReporter::kEnabledKey, 1);
    w->Steps(1);
    EXPECT_EQ(analytics.consent, std::optional<bool>(true));
    // Switching on does not report the level already running. The single event below comes from
    // this reload.
    LevelManager::ReloadLevel(w->engine);
    w->Steps(3);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"level_1started"}));
    AnalyticsReporter::SetAnalyticsEnabled(w->engine, false);
    // No frame is stepped in between, so the setter itself passes the choice on, unlike a bare
    // change of the preference.
    EXPECT_EQ(analytics.consent, std::optional<bool>(false));
    // The fallback is 1, so a 0 can only be the stored value.
    EXPECT_EQ(w->engine.prefs().GetInt(AnalyticsReporter::kEnabledKey, 1), 0);
    LevelManager::ReloadLevel(w->engine);
    w->Steps(3);
    EXPECT_EQ(analytics.events.size(), 1u);
}

TEST_F(AnalyticsReporterTest, ALevelStartedWithoutTheLaunchSceneStillHonoursTheSwitch) {
    for (int enabled : {1, 0}) {
        analytics = {};
        auto w = std::make_unique<World>(store);
        w->engine.services().analytics = &analytics;
        w->Build(12, true, "small.json");
        w->engine.prefs().SetInt(AnalyticsReporter::kEnabledKey, enabled);
        w->engine.prefs().SetInt("LVLPRGRS", 12);
        // Scene 0 is never loaded here, so the level scene has to bring up reporting and read the
        // switch by itself.
        w->Load(4);
        w->Steps(2);
        EXPECT_EQ(analytics.events.size(), enabled ? 1u : 0u);
        EXPECT_EQ(analytics.consent, std::optional<bool>(enabled == 1));
    }
}

}  // namespace
}  // namespace progression_test
