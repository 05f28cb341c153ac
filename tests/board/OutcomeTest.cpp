// Win, loss, fill hints and revives.
#include "game/board/GameManager.h"
#include "game/board/ParkingManager.h"
#include "board/PuzzleHarness.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "engine/Prefs.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/screens/UIManager.h"

using namespace puzzle_test;

namespace {

// A screen controller wired to four panels by path, plus a looping music source. The panels start
// inactive, so a panel found active later was opened by the game.
Json Screens() {
    return Json::array(
        {{{"name", "Screens"},
          {"components",
           {{{"type", "UIManager"},
             {"winPanel", "/Screens/Win"},
             {"gameOverPanle", "/Screens/GameOver"},
             {"outOfSlotPanel", "/Screens/OutOfSlot"},
             {"outOfSlotFailPanel", "/Screens/OutOfSlotFail"}}}},
          {"children",
           {{{"name", "Win"}, {"active", false}},
            {{"name", "GameOver"}, {"active", false}},
            {{"name", "OutOfSlot"}, {"active", false}},
            {{"name", "OutOfSlotFail"}, {"active", false}}}}},
         {{"name", "BGM"}, {"components", {{{"type", "AudioSource"}, {"clip", "music"}, {"loop", true}}}}}});
}

// Five cars in one row, at x = -6, -3, 0, 3 and 6, so none stands in another's lane.
Json FiveCars() {
    Json lot = Json::array();
    for (int i = 0; i < 5; ++i) lot.push_back(Veh("car", "C" + std::to_string(i), -6 + 3 * i, 0));
    return lot;
}

// Taps every vehicle of `names` in turn as soon as the lot lets it go.
void TapInTurn(Level& level, const std::vector<std::string>& names) {
    for (auto& n : names) {
        // One shared flag covers every vehicle driving straight, and a tap made while it is set
        // would not give "drive". A failed assertion leaves this helper only; the calling test
        // goes on.
        ASSERT_TRUE(level.RunUntil([&] { return !Vehicle::isMovingStraight; }, 3.0));
        level.TapNow("Level/Lot/" + n);
        ASSERT_EQ(level.TapResults("Level/Lot/" + n).back(), "drive") << n;
    }
}

// Five cars and five slots, so the lot can take them all whatever the queue's order. Times are
// counted from the fifth departure: progress is saved at once, the sound follows after 1.5 seconds
// and the panel after 2.
TEST(Outcome, TheLastDepartureWinsWithTheSoundAndPanelAfterIt) {
    Level level;
    level.LoadDoc(LevelDoc(FiveCars(), 5, 0, Screens()));
    level.Open();
    EXPECT_EQ(level.engine.targetFrameRate(), 120);
    // The second argument is the value read when nothing is stored, so a fresh level counts as
    // progress 1 and the win must raise it to 2.
    EXPECT_EQ(level.engine.prefs().GetInt("LVLPRGRS", 1), 1);
    TapInTurn(level, {"C0", "C1", "C2", "C3", "C4"});
    ASSERT_TRUE(level.RunUntil([&] { return level.Events("vehicle_departed").size() == 5; }, 40));
    double lastDeparture = level.Now();
    auto* gm = GameManager::instance.get();
    EXPECT_EQ(gm->winCount, 5);
    EXPECT_TRUE(gm->gameOver);
    EXPECT_EQ(level.engine.prefs().GetInt("LVLPRGRS", 1), 2);  // at once
    EXPECT_FALSE(gm->GetBgm()->enabled());
    ASSERT_TRUE(level.RunUntil([&] { return level.OneShots("win") > 0; }, 3));
    // The tolerance is one and a half frames at 120 frames per second, 0.0125 seconds, since
    // events can only fall on a frame.
    EXPECT_NEAR(level.Now() - lastDeparture, 1.5, 1.5 / 120);
    // The sound comes half a second before the panel, so the panel must still be hidden at this
    // moment.
    EXPECT_FALSE(level.Obj("Screens/Win")->activeSelf());
    ASSERT_TRUE(level.RunUntil([&] { return !level.Events("level_won").empty(); }, 3));
    EXPECT_NEAR(level.Events("level_won")[0].t - lastDeparture, 2.0, 1.5 / 120);
    EXPECT_TRUE(level.Obj("Screens/Win")->activeSelf());
    // A departure counted after the win changes nothing.
    gm->CheckGameWin();
    level.RunFor(3);
    EXPECT_EQ(gm->winCount, 5);
    EXPECT_EQ(level.Events("level_won").size(), 1u);
    EXPECT_EQ(level.engine.prefs().GetInt("LVLPRGRS", 1), 2);
    EXPECT_FALSE(level.broken) << *level.broken;
}

// The level is built without Screens(), so it has neither panels nor a music source. The win event
// must still come 2 seconds after the last departure.
TEST(Outcome, WithoutAScreenControllerTheWinIsStillLogged) {
    Level level;
    level.LoadDoc(LevelDoc(FiveCars(), 5));
    level.Open();
    TapInTurn(level, {"C4", "C3", "C2", "C1", "C0"});
    ASSERT_TRUE(level.RunUntil([&] { return !level.Events("level_won").empty(); }, 45));
    double won = level.Events("level_won")[0].t;
    EXPECT_NEAR(won - level.Events("vehicle_departed").back().t, 2.0, 1.5 / 120);
}

// Seven cars of seven colours and two slots: C5 and C6 have colours that
// stand at the back of the queue, so they never match the head.
struct FullLot {
    Level level;
    explicit FullLot(int locked = 0) {
        Json lot = Json::array();
        for (int i = 0; i < 7; ++i) lot.push_back(Veh("car", "C" + std::to_string(i), -6 + 2 * i, 0));
        level.LoadDoc(LevelDoc(lot, 2, locked, Screens()));
        level.Open();
    }
    // Waits for the road to be free, taps the car and waits until the lot lists it as parked. The
    // time returned is the moment of parking, from which the tests measure hints and losses.
    double Park(const std::string& n) {
        Vehicle* v = level.Get<Vehicle>("Level/Lot/" + n);
        EXPECT_TRUE(level.RunUntil([&] { return !Vehicle::isMovingStraight; }, 3.0));
        level.TapNow("Level/Lot/" + n);
        EXPECT_TRUE(level.RunUntil([&] { return ParkingManager::Instance()->IsParked(v); }, 3.0));
        return level.Now();
    }
    std::vector<std::string> Hints() {
        std::vector<std::string> out;
        for (auto& e : level.Events("hint")) out.push_back(e.fields["text"]);
        return out;
    }
};

// With two slots, the first car leaves one space and the second leaves none, and each brings its
// own hint. The loss is counted from the second parking. No locked slot remains to be offered, so
// the panel is outOfSlotFailPanel.
TEST(Outcome, AFullLotWithoutAMatchIsLostThreeSecondsAfterTheCheck) {
    FullLot f;
    double first = f.Park("C5");
    ASSERT_TRUE(f.level.RunUntil([&] { return !f.Hints().empty(); }, 1));
    EXPECT_NEAR(f.level.Events("hint")[0].t - first, 0.2, 1.5 / 120);
    EXPECT_EQ(f.Hints(), std::vector<std::string>{"Only one space left!"});
    double second = f.Park("C6");
    ASSERT_TRUE(f.level.RunUntil([&] { return f.Hints().size() == 2; }, 1));
    EXPECT_EQ(f.Hints()[1], "Out of Space!");
    ASSERT_TRUE(f.level.RunUntil([&] { return !f.level.Events("level_lost").empty(); }, 4));
    auto lost = f.level.Events("level_lost")[0];
    EXPECT_NEAR(lost.t - second, 3.0, 1.5 / 120);
    EXPECT_EQ(lost.fields["panel"], "outOfSlotFailPanel");
    EXPECT_TRUE(f.level.Obj("Screens/OutOfSlotFail")->activeSelf());
    EXPECT_FALSE(f.level.Obj("Screens/GameOver")->activeSelf());
    EXPECT_EQ(f.level.OneShots("fail"), 1);
    EXPECT_TRUE(GameManager::instance->gameOver);
    // C0 is still in the lot and could otherwise drive; the tap is ignored because the level is
    // over.
    f.level.TapNow("Level/Lot/C0");
    EXPECT_EQ(f.level.TapResults("Level/Lot/C0"), std::vector<std::string>{"ignored"});
    EXPECT_FALSE(f.level.broken) << *f.level.broken;
}

// The one locked slot changes the panel to gameOverPanle. Reviving hides it, clears gameOver,
// turns the music on again and unlocks that slot, which makes 2 + 1 = 3 slots and gives C4
// somewhere to go.
TEST(Outcome, WithALockedSlotLeftTheLossOffersTheReviveAndTheReviveRestoresPlay) {
    FullLot f(1);
    f.Park("C5");
    f.Park("C6");
    ASSERT_TRUE(f.level.RunUntil([&] { return !f.level.Events("level_lost").empty(); }, 4));
    EXPECT_EQ(f.level.Events("level_lost")[0].fields["panel"], "gameOverPanle");
    EXPECT_TRUE(f.level.Obj("Screens/GameOver")->activeSelf());
    auto* gm = GameManager::instance.get();
    EXPECT_FALSE(gm->GetBgm()->enabled());
    gm->GameRevive_CallBack();
    EXPECT_FALSE(f.level.Obj("Screens/GameOver")->activeSelf());
    EXPECT_FALSE(gm->gameOver);
    EXPECT_TRUE(gm->GetBgm()->enabled());
    EXPECT_EQ(ParkingManager::Instance()->slots.size(), 3u);
    f.level.RunFor(0.1);
    f.level.TapNow("Level/Lot/C4");
    EXPECT_EQ(f.level.TapResults("Level/Lot/C4"), std::vector<std::string>{"drive"});
    f.level.RunFor(2);
    EXPECT_FALSE(f.level.broken) << *f.level.broken;
}

TEST(Outcome, NoLossWhenTheLotIsNoLongerFullOrTimeStandsStill) {
    {
        FullLot f(1);
        f.Park("C5");
        f.Park("C6");
        f.level.RunFor(1);
        // The slot is added one second into the three-second wait. The loss must look at the lot
        // again when the wait ends, find it no longer full and stay away.
        GameManager::instance->GameReviveNoSlot();  // a slot bought during the wait
        f.level.RunFor(4);
        EXPECT_TRUE(f.level.Events("level_lost").empty());
    }
    // One level at a time: shared instances belong to the live one.
    FullLot g;
    g.Park("C5");
    double second = g.Park("C6");
    g.level.RunFor(1);
    g.level.engine.SetTimeScale(0);  // a rewarded ad is showing
    // One of the three seconds has passed when time stops, and these five seconds do not count.
    // After time resumes, two are left, which fits the limit of 3 below.
    g.level.RunFor(5);
    EXPECT_TRUE(g.level.Events("level_lost").empty());
    g.level.engine.SetTimeScale(1);
    ASSERT_TRUE(g.level.RunUntil([&] { return !g.level.Events("level_lost").empty(); }, 3));
    EXPECT_NEAR(g.level.Events("level_lost")[0].t - second, 3.0, 1.5 / 120);  // game time
}

TEST(Outcome, NoHintWhenAParkedVehicleMatchesTheHead) {
    FullLot f;
    // The car of the head's colour (one of C0..C3, which colour the front of the queue).
    ColorEnum head = PlayerManager::instance->activePlayerList.front()->color;
    std::string match;
    for (int i = 0; i < 4; ++i)
        if (f.level.Get<Vehicle>("Level/Lot/C" + std::to_string(i))->vehicleColor == head)
            match = "C" + std::to_string(i);
    ASSERT_FALSE(match.empty());
    // Keep the head where it is: with the queue switched off nobody boards.
    PlayerManager::instance->SetEnabled(false);
    f.Park(match);
    f.level.RunFor(0.5);
    EXPECT_TRUE(f.Hints().empty());
    EXPECT_FALSE(f.level.broken) << *f.level.broken;
}

TEST(Outcome, PlayOpensAfterThreeTenthsOfASecond) {
    Level level;
    level.Load("small.json");
    // gameOver doubles as the lock before play opens, so it is set from the first step. The two
    // waits bracket the opening: 0.29 seconds is still too early and 0.31 is past it.
    level.Steps(1);
    EXPECT_TRUE(GameManager::instance->gameOver);
    level.RunFor(0.29);
    EXPECT_TRUE(GameManager::instance->gameOver);
    level.RunFor(0.02);
    EXPECT_FALSE(GameManager::instance->gameOver);
}

}  // namespace
