// The random, greedy and lookahead players on small hand-made boards: what
// each may tap, what the greedy one prefers, what the lookahead one sees
// coming, and that a seed always gives the same game.
#include <gtest/gtest.h>

#include <set>

#include "levels/DifficultyPlot.h"
#include "levels/LookaheadPlayer.h"
#include "levels/PlayerModels.h"
#include "levels/Solver.h"

using namespace clearlot;
using namespace clearlot::levels;

namespace {

ModelVehicle Car(const char* path, ColorEnum c, std::vector<int> blockers = {}) {
    ModelVehicle v;
    v.path = path;
    v.color = c;
    v.seats = 4;
    v.blockers = std::move(blockers);
    return v;
}

// Red, Green and Blue cars; Blue stands in Green's lane. The queue wants Green
// first, then Red, then Blue.
Model GreenBehindBlue(int capacity) {
    Model m;
    m.capacity = capacity;
    m.vehicles = {Car("Red", ColorEnum::Red), Car("Green", ColorEnum::Green, {2}), Car("Blue", ColorEnum::Blue)};
    for (ColorEnum c : {ColorEnum::Green, ColorEnum::Red, ColorEnum::Blue})
        for (int i = 0; i < 4; ++i) m.queue.push_back(c);
    return m;
}

// Four free cars of four colours; the queue wants them in the order Blue, Red, Yellow, Green.
Model FourFreeCars(int capacity) {
    Model m;
    m.capacity = capacity;
    m.vehicles = {Car("Red", ColorEnum::Red), Car("Green", ColorEnum::Green), Car("Blue", ColorEnum::Blue),
                  Car("Yellow", ColorEnum::Yellow)};
    for (ColorEnum c : {ColorEnum::Blue, ColorEnum::Red, ColorEnum::Yellow, ColorEnum::Green})
        for (int i = 0; i < 4; ++i) m.queue.push_back(c);
    return m;
}

// Replays a player's line in the model, tap by tap: every tap must be one the
// board offered at that moment.
void ExpectEveryTapWasOffered(const Model& m, const PlayerGame& g) {
    ModelGame game(m);
    for (int v : g.taps) {
        std::vector<int> offered = game.Tappable();
        ASSERT_NE(std::find(offered.begin(), offered.end(), v), offered.end()) << "tapped " << m.vehicles[v].path;
        ASSERT_TRUE(game.Tap(v));
    }
    EXPECT_TRUE(game.Over()) << "the player stopped while it could still tap";
    EXPECT_EQ(game.Won(), g.won);
    EXPECT_EQ(game.boarded(), g.boarded);
}

TEST(ModelGame, OffersOnlyFreeVehiclesWhileASlotIsFree) {
    Model m = GreenBehindBlue(1);
    ModelGame game(m);
    EXPECT_EQ(game.Tappable(), (std::vector<int>{0, 2}));  // Green waits behind Blue
    EXPECT_EQ(game.Head(), ColorEnum::Green);
    EXPECT_FALSE(game.Tap(1));
    EXPECT_EQ(game.Tappable(), (std::vector<int>{0, 2}));  // a refused tap changes nothing
    // Red fills the only slot and nobody at the head wants it: the game is over and lost.
    ASSERT_TRUE(game.Tap(0));
    EXPECT_TRUE(game.Tappable().empty());
    EXPECT_FALSE(game.Tap(2));
    EXPECT_TRUE(game.Over());
    EXPECT_FALSE(game.Won());
}

TEST(PlayerModels, TheGreedyPlayerTapsTheHeadsColourWhenItCan) {
    // Every seed: Blue first (the head wants it), then Red, Yellow, Green, and a
    // win even with a single slot, where any other choice loses.
    Model m = FourFreeCars(1);
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        PlayerGame g = PlayAs(PlayerKind::Greedy, m, seed);
        EXPECT_EQ(g.taps, (std::vector<int>{2, 0, 3, 1})) << "seed " << seed;
        EXPECT_TRUE(g.won) << "seed " << seed;
        ExpectEveryTapWasOffered(m, g);
    }
    // The head wants Green, which waits behind Blue: the greedy player takes
    // one of the others, as the seed draws, and unblocks Green in time with two slots.
    Model blocked = GreenBehindBlue(2);
    std::set<int> firsts;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        PlayerGame g = PlayAs(PlayerKind::Greedy, blocked, seed);
        ASSERT_FALSE(g.taps.empty());
        firsts.insert(g.taps.front());
        ExpectEveryTapWasOffered(blocked, g);
        // Once Green is free it goes next, since the head still waits for it.
        auto blue = std::find(g.taps.begin(), g.taps.end(), 2);
        ASSERT_NE(blue, g.taps.end());
        if (blue + 1 != g.taps.end()) {
            EXPECT_EQ(*(blue + 1), 1) << "seed " << seed;
        }
    }
    EXPECT_EQ(firsts, (std::set<int>{0, 2}));
}

TEST(PlayerModels, TheRandomPlayerTapsOnlyWhatCanDriveOutAndLosesWhereChoiceMatters) {
    // Red and Blue, one slot, the head wants Blue: only Blue-first wins, so
    // about half the seeds win. No line ever holds a tap the board did not
    // offer, Green before Blue has gone among them.
    Model m = FourFreeCars(1);
    m.vehicles.resize(3);
    m.vehicles.erase(m.vehicles.begin() + 1);
    m.queue.resize(8);
    Model blocked = GreenBehindBlue(3);
    int won = 0;
    std::set<int> firsts;
    for (std::uint64_t seed = 1; seed <= 60; ++seed) {
        PlayerGame g = PlayAs(PlayerKind::Random, m, seed);
        won += g.won ? 1 : 0;
        ExpectEveryTapWasOffered(m, g);
        PlayerGame b = PlayAs(PlayerKind::Random, blocked, seed);
        ExpectEveryTapWasOffered(blocked, b);
        ASSERT_FALSE(b.taps.empty());
        firsts.insert(b.taps.front());
        EXPECT_TRUE(b.won) << "three slots hold all three cars";
    }
    EXPECT_GT(won, 10);
    EXPECT_LT(won, 50);
    EXPECT_EQ(firsts, (std::set<int>{0, 2}));
}

TEST(PlayerModels, TheLookaheadPlayerSeesATrapTwoTapsDeep) {
    // Two slots; the head wants Green, which waits behind Blue. Red first
    // fills the row with Blue still to come, so only Blue-then-Green wins:
    // the greedy player guesses, the lookahead player sees it every time.
    Model m = GreenBehindBlue(2);
    int greedyWon = 0;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        PlayerGame g = PlayAs(PlayerKind::Lookahead, m, seed);
        ExpectEveryTapWasOffered(m, g);
        EXPECT_TRUE(g.won) << "seed " << seed;
        EXPECT_EQ(g.taps, (std::vector<int>{2, 1, 0})) << "seed " << seed;
        greedyWon += PlayAs(PlayerKind::Greedy, m, seed).won ? 1 : 0;
    }
    EXPECT_LT(greedyWon, 30);
    EXPECT_GT(greedyWon, 0);
    // Looking one tap ahead sees no further than the greedy player: both
    // first taps leave a free slot, so it guesses too.
    std::set<int> firsts;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) firsts.insert(PlayLookahead(m, seed, 1).taps.front());
    EXPECT_EQ(firsts, (std::set<int>{0, 2}));
}

TEST(PlayerModels, ASeedAlwaysGivesTheSameGameAndSeedsDiffer) {
    Model m = FourFreeCars(4);
    for (PlayerKind kind : {PlayerKind::Random, PlayerKind::Greedy, PlayerKind::Lookahead}) {
        std::set<std::vector<int>> lines;
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            PlayerGame a = PlayAs(kind, m, seed);
            PlayerGame b = PlayAs(kind, m, seed);
            EXPECT_EQ(a.taps, b.taps) << PlayerName(kind) << " seed " << seed;
            lines.insert(a.taps);
        }
        // The greedy player's line is forced on this board; the random one's
        // is not, nor the lookahead one's: with a slot for every car, every
        // order boards as many within its sight, so it draws among them.
        if (kind == PlayerKind::Greedy) EXPECT_EQ(lines.size(), 1u);
        else EXPECT_GT(lines.size(), 5u) << PlayerName(kind);
    }
}

TEST(RankCorrelation, MatchesHandWorkedSeries) {
    struct Case {
        std::vector<double> x, y;
        double rho;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {10, 20, 30, 40}, 1.0},
        {{1, 2, 3, 4}, {0.9, 0.5, 0.2, 0.1}, -1.0},
        // Ranks of y with the tie: 3, 1.5, 1.5, 4 against 1, 2, 3, 4.
        {{1, 2, 3, 4}, {0.5, 0.1, 0.1, 0.9}, 0.3162277660},
        {{1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}, 0.8},
        {{1, 2, 3}, {7, 7, 7}, 0.0},
        {{1}, {1}, 0.0},
    };
    for (const Case& c : cases) EXPECT_NEAR(RankCorrelation(c.x, c.y), c.rho, 1e-9);
}

}  // namespace
