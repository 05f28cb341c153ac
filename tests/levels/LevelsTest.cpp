// The shipped levels build, load and can be won; the solver's lines win in the
// game itself; broken level files are refused with their line and what is wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "game/FixedStepRunner.h"
#include "frontends/common/OverlayAssets.h"
#include "levels/DifficultyPlot.h"
#include "levels/LevelFile.h"
#include "levels/LevelLikeness.h"
#include "levels/LevelSet.h"
#include "levels/PlayerModels.h"
#include "levels/SceneBuilder.h"
#include "levels/Solver.h"

using namespace clearlot;
using namespace clearlot::levels;

namespace {

struct Loaded {
    LevelEntry entry;
    LevelDef def;
    std::string scene;
};

std::vector<Loaded> Shipped() {
    std::vector<Loaded> out;
    for (const LevelEntry& e : ShippedLevels(CLEARLOT_ASSET_DIR)) {
        ParseResult r = ReadLevelFile(e.file);
        EXPECT_TRUE(r.ok()) << (r.errors.empty() ? e.file : r.errors.front());
        if (r.ok()) out.push_back({e, *r.level, BuildSceneText(*r.level)});
    }
    return out;
}

TEST(ShippedLevels, TwoHundredLevelsBuildLoadAndMatchTheirScenes) {
    auto levels = Shipped();
    ASSERT_EQ(levels.size(), 200u);
    OverlayAssets assets;
    for (const Loaded& l : levels) {
        EXPECT_EQ(l.entry.number, &l - levels.data() + 1);
        // The scene on disk is the builder's output for the level file.
        auto onDisk = assets.ReadText(l.entry.scene);
        ASSERT_TRUE(onDisk) << l.entry.scene << " missing: run clearlot-levels build";
        EXPECT_EQ(*onDisk, l.scene) << l.entry.scene << " is stale: run clearlot-levels build";
        FixedStepRunner runner(1);
        std::string error;
        ASSERT_TRUE(LoadLevelScene(runner, assets, l.scene, l.entry.file, &error)) << error;
        auto model = ReadModel(runner.engine(), &error);
        ASSERT_TRUE(model) << error;
        EXPECT_EQ(model->capacity, l.def.slots) << l.entry.file;
        std::size_t seats = 0;
        for (auto& v : model->vehicles) seats += static_cast<std::size_t>(v.seats);
        EXPECT_EQ(model->queue.size(), seats) << l.entry.file;
    }
    // Level L plays build index L + 1.
    auto list = assets.ReadText("build.json");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, BuildListText(ShippedLevels(CLEARLOT_ASSET_DIR)));
}

// One case a level, so that ctest spreads the replays over every core.
class ShippedLevel : public ::testing::TestWithParam<int> {
protected:
    const Loaded& level() const {
        static const std::vector<Loaded> levels = Shipped();
        const auto n = static_cast<std::size_t>(GetParam());
        if (n < 1 || n > levels.size()) throw std::out_of_range("no shipped level " + std::to_string(n));
        return levels[n - 1];
    }
};

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ShippedLevel, ::testing::Range(1, 201));

// A replay in the game costs far more than a search: every hand-made level,
// and a spread of the generated ones (51-200) that reaches both ends.
class ReplayedLevel : public ShippedLevel {};
std::vector<int> ReplayedLevels() {
    std::vector<int> out;
    for (int n = 1; n <= 50; ++n) out.push_back(n);
    for (int n : {51, 57, 64, 76, 88, 95, 103, 117, 122, 139, 146, 158, 163, 175, 184, 191, 197, 200}) out.push_back(n);
    return out;
}
INSTANTIATE_TEST_SUITE_P(ShippedLevels, ReplayedLevel, ::testing::ValuesIn(ReplayedLevels()));

TEST_P(ShippedLevel, ASeedsModelDrawnFromOneSetUpIsTheModelOfItsOwnSetUp) {
    // A few seeds far apart; CLEARLOT_SEED_MODEL_SEEDS=200 checks seeds
    // 1..200, which is what the win-rate report reads.
    std::vector<std::uint64_t> seeds = {1, 97, 200, (1ull << 40) + 3};
    if (const char* env = std::getenv("CLEARLOT_SEED_MODEL_SEEDS"); env && *env) {
        seeds.clear();
        for (int s = 1; s <= std::atoi(env); ++s) seeds.push_back(static_cast<std::uint64_t>(s));
    }
    OverlayAssets assets;
    const Loaded& l = level();
    std::string error;
    auto models = LevelModels::Read(assets, l.scene, l.entry.file, &error);
    ASSERT_TRUE(models) << error;
    for (std::uint64_t seed : seeds) {
        FixedStepRunner runner(seed);
        ASSERT_TRUE(LoadLevelScene(runner, assets, l.scene, l.entry.file, &error)) << error;
        auto own = ReadModel(runner.engine(), &error);
        ASSERT_TRUE(own) << error;
        Model drawn = models->ForSeed(seed);
        // The queue first: where the two part, it says the most.
        ASSERT_EQ(drawn.queue, own->queue) << l.entry.file << " seed " << seed;
        ASSERT_TRUE(drawn == *own) << l.entry.file << " seed " << seed;
    }
}

TEST_P(ReplayedLevel, SolverLinesWinInTheGameWithTheInvariantsHeld) {
    // One won seed a level, alternating between seed sequences so that
    // neighbouring levels differ; a replay costs far more than a search.
    OverlayAssets assets;
    const Loaded& l = level();
    std::string error;
    auto models = LevelModels::Read(assets, l.scene, l.entry.file, &error);
    ASSERT_TRUE(models) << error;
    const std::uint64_t first = l.entry.number % 2 ? 3 : 11;
    bool replayed = false;
    for (std::uint64_t seed = first; seed < first + 40 && !replayed; seed += 2) {
        SeedRun run = SolveSeed(*models, seed);
        ASSERT_TRUE(run.ok) << run.error;
        if (!run.solution.won) continue;
        replayed = true;
        EXPECT_TRUE(PlayInModel(run.model, run.solution.taps).won);
        FixedStepRunner runner(seed);
        ASSERT_TRUE(LoadLevelScene(runner, assets, l.scene, l.entry.file, &error)) << error;
        ReplayOptions o;
        o.checkInvariants = true;
        ReplayResult rr = Replay(runner, TapTargets(run.model, run.solution.taps), o);
        EXPECT_TRUE(rr.won) << l.entry.file << " seed " << seed;
        EXPECT_FALSE(rr.brokenInvariant) << l.entry.file << " seed " << seed << ": " << *rr.brokenInvariant;
        EXPECT_EQ(rr.tapsDelivered, static_cast<int>(run.solution.taps.size()));
    }
    EXPECT_TRUE(replayed) << l.entry.file << ": no won seed to replay";
}

TEST(ShippedLevels, ALineTheModelLosesAlsoLosesInTheGame) {
    // Level 1 with one slot: a car whose colour waits behind another's fills it.
    ParseResult r = ParseLevel("lot 6 4\nslots 1\ncar A 0 1 up\ncar B 2 1 up\n", "one_slot.txt");
    ASSERT_TRUE(r.ok());
    OverlayAssets assets;
    std::string scene = BuildSceneText(*r.level);
    SeedRun run = SolveSeed(assets, scene, "one_slot.txt", 5);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_TRUE(run.solution.won);
    // The other order: the car whose passengers stand behind goes first.
    std::vector<int> wrong(run.solution.taps.rbegin(), run.solution.taps.rend());
    ModelOutcome m = PlayInModel(run.model, wrong);
    FixedStepRunner runner(5);
    std::string error;
    ASSERT_TRUE(LoadLevelScene(runner, assets, scene, "one_slot.txt", &error)) << error;
    ReplayResult rr = Replay(runner, TapTargets(run.model, wrong));
    EXPECT_EQ(rr.won, m.won);
    EXPECT_EQ(rr.lost, m.lost || !m.legal);
}

// The full 200-seed figures are in docs/levels.md; a sample keeps this
// quick, so each floor sits a little below its 200-seed value for the
// sample's own noise.
constexpr int kSampleSeeds = 40;

TEST_P(ShippedLevel, WinRateFloorsHoldOnASample) {
    // Perfect play, and the random player on the same seeds.
    OverlayAssets assets;
    const Loaded& l = level();
    std::string error;
    auto models = LevelModels::Read(assets, l.scene, l.entry.file, &error);
    ASSERT_TRUE(models) << error;
    int won = 0, randomWon = 0;
    for (int s = 1; s <= kSampleSeeds; ++s) {
        SeedRun run = SolveSeed(*models, static_cast<std::uint64_t>(s));
        ASSERT_TRUE(run.ok) << run.error;
        won += run.solution.won ? 1 : 0;
        randomWon += PlayAs(PlayerKind::Random, run.model, static_cast<std::uint64_t>(s)).won ? 1 : 0;
    }
    const double rate = static_cast<double>(won) / kSampleSeeds;
    const double randomRate = static_cast<double>(randomWon) / kSampleSeeds;
    const int n = l.entry.number;
    const double floor = n <= 5 ? 1.0 : 0.85;  // 100 % and 90 % over 200 seeds
    EXPECT_GE(rate, floor) << l.entry.file;
    // The first levels forgive any order of taps; from level 6 on the order matters.
    if (n <= 5) EXPECT_GE(randomRate, 0.85) << l.entry.file << ": the random player must win at least 90 %";
    else EXPECT_LE(randomRate, 0.95) << l.entry.file << ": the random player must lose at least one seed in ten";
}

TEST(ShippedLevels, TheHarderPlayersWinLessAsTheLevelsGoOn) {
    // Breathers allowed. The greedy player over the hand-made levels 6-50,
    // where it still tells them apart; the lookahead player over all from 6,
    // since the greedy one wins almost nothing from level 38 on.
    OverlayAssets assets;
    std::vector<double> number, greedy, handNumber, lookahead;
    for (const Loaded& l : Shipped()) {
        if (l.entry.number < 6) continue;
        std::string error;
        auto models = LevelModels::Read(assets, l.scene, l.entry.file, &error);
        ASSERT_TRUE(models) << error;
        int greedyWon = 0, lookaheadWon = 0;
        for (int s = 1; s <= kSampleSeeds; ++s) {
            const auto seed = static_cast<std::uint64_t>(s);
            const Model m = models->ForSeed(seed);
            greedyWon += PlayAs(PlayerKind::Greedy, m, seed).won ? 1 : 0;
            lookaheadWon += PlayAs(PlayerKind::Lookahead, m, seed).won ? 1 : 0;
        }
        number.push_back(l.entry.number);
        lookahead.push_back(static_cast<double>(lookaheadWon) / kSampleSeeds);
        if (l.entry.number <= 50) {
            handNumber.push_back(l.entry.number);
            greedy.push_back(static_cast<double>(greedyWon) / kSampleSeeds);
        }
    }
    EXPECT_LE(RankCorrelation(handNumber, greedy), -0.65);
    EXPECT_LE(RankCorrelation(number, lookahead), -0.7);
}

TEST(ShippedLevels, NoTwoLevelsAreAlike) {
    std::vector<LevelDef> defs;
    for (const Loaded& l : Shipped()) defs.push_back(l.def);
    ASSERT_EQ(defs.size(), 200u);
    std::vector<std::string> alike = AlikePairs(defs);
    EXPECT_TRUE(alike.empty()) << alike.size() << " pairs alike, the first: " << alike.front();
}

struct BadCase {
    const char* text;
    const char* error;
};

TEST(LevelFile, BrokenFilesNameTheLineAndTheFault) {
    const BadCase cases[] = {
        {"slots 4\ncar A 0 0 up\n", "bad.txt:2: missing \"lot COLS ROWS\""},
        {"lot 6 4\ncar A 0 0 up\n", "bad.txt:2: missing \"slots N\""},
        {"lot 6 4\nslots 4\ntruck A 0 0 up\n", "bad.txt:3: unknown statement \"truck\""},
        {"lot 6 4\nslots 4\ncar A 0 0 north\n", "bad.txt:3: car A: heading \"north\" is not up, down, left or right"},
        {"lot 6 4\nslots 4\ncar A 5 0 right\n", "bad.txt:3: car A: cell (6, 0) is outside the 6x4 lot"},
        {"lot 6 4\nslots 4\ncar A 0 0 up\nvan B 0 1 down\n", "bad.txt:4: van B overlaps car A at cell (0, 1)"},
        {"lot 6 4\nslots 4\ncar A 0 0 up\ncar A 2 0 up\n", "bad.txt:4: car A: id used twice"},
        {"lot 6 4\nslots 4\ncar A x 0 up\n", "bad.txt:3: car A: column and row must be whole numbers"},
        {"lot 6 4\nslots 4\ncar A 0 0\n", "bad.txt:3: car takes: car ID COL ROW HEADING"},
        {"lot 6 4\nslots 7\nlocked 2\ncar A 0 0 up\n", "bad.txt:3: 7 usable and 2 locked slots"},
        {"lot 12 4\nslots 4\n", "bad.txt:1: lot: 12 columns"},
        {"lot 6 4\nslots 4\nshuffle 2\ncar A 0 0 up\n", "bad.txt:3: shuffle: \"2\" is not an intensity"},
        {"lot 6 4\nslots 4\ngarage G 0 0 up car\n",
         "bad.txt:3: garage G: its door span reaches cell (0, -2) outside the lot"},
        {"lot 6 4\nslots 4\ngarage G 0 3 up plane\n", "bad.txt:3: garage G: unknown kind \"plane\""},
        {"lot 6 4\nslots 4\n", "bad.txt:1: the level has no vehicle"},
        {"lot 6 4\nslots 4\ncar A 0 0 up\ncar B 0 2 up\ntutorial B A\n",
         "bad.txt:5: tutorial: A comes after B but stands in its lane at cell (0, 1)"},
        {"lot 6 4\nslots 4\ncar A 0 0 up\ntutorial A Z\n", "bad.txt:4: tutorial: \"Z\" is no lot vehicle"},
        {"lot 6 6\nslots 4\ngarage G 2 3 up car\ncar A 2 4 up\n",
         "bad.txt:3: garage G: cell (2, 4) behind its building must stay empty, but car A stands there"},
        {"lot 6 6\nslots 4\ngarage G 2 5 up car car\ncar A 2 2 down\n",
         "bad.txt:4: car A: it stands on the door span of garage G and must not head into the building"},
    };
    for (const BadCase& c : cases) {
        ParseResult r = ParseLevel(c.text, "bad.txt");
        EXPECT_FALSE(r.ok()) << c.text;
        ASSERT_FALSE(r.errors.empty()) << c.text;
        EXPECT_EQ(r.errors.front().rfind(c.error, 0), 0u) << "got: " << r.errors.front() << "\nwanted: " << c.error;
    }
}

TEST(ShippedLevels, TheTutorialLevelIsSolvedInTheHandsOrder) {
    // Only the vehicle under the hand has its collider on, so the line must
    // follow the hand, and the replay must still win with the others switched off.
    std::vector<Loaded> levels = Shipped();
    ASSERT_FALSE(levels.empty());
    const Loaded& first = levels.front();
    ASSERT_FALSE(first.def.tutorial.empty());
    OverlayAssets assets;
    SeedRun run = SolveSeed(assets, first.scene, first.entry.file, 7);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(run.model.tutorial.size(), first.def.tutorial.size());
    ASSERT_TRUE(run.solution.won);
    std::vector<std::string> targets = TapTargets(run.model, run.solution.taps);
    for (std::size_t i = 0; i < first.def.tutorial.size(); ++i)
        EXPECT_EQ(targets.at(i), VehiclePath(first.def.tutorial[i]));
    // Out of the hand's order the model refuses the line.
    std::vector<int> swapped = run.solution.taps;
    std::swap(swapped[0], swapped[1]);
    EXPECT_FALSE(PlayInModel(run.model, swapped).legal);
    FixedStepRunner runner(7);
    std::string error;
    ASSERT_TRUE(LoadLevelScene(runner, assets, first.scene, first.entry.file, &error)) << error;
    ReplayOptions o;
    o.checkInvariants = true;
    ReplayResult rr = Replay(runner, targets, o);
    EXPECT_TRUE(rr.won);
    EXPECT_FALSE(rr.brokenInvariant) << *rr.brokenInvariant;
}

TEST(LevelFile, ABlockerOnTheDoorSpanBecomesTheGaragesObstacle) {
    ParseResult r = ParseLevel("lot 6 6\nslots 4\ngarage G 2 5 up car car\ncar A 2 2 up\ncar B 0 0 up\n", "g.txt");
    ASSERT_TRUE(r.ok()) << r.errors.front();
    EXPECT_EQ(DoorBlockers(*r.level, r.level->garages[0]), std::vector<std::string>{"A"});
    OverlayAssets assets;
    SeedRun run = SolveSeed(assets, BuildSceneText(*r.level), "g.txt", 2);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(run.model.garages.size(), 1u);
    EXPECT_EQ(run.model.garages[0].obstacles.size(), 1u);
    EXPECT_EQ(run.model.garages[0].queue.size(), 2u);
    // The garage's cars stand where A stood: only after A has gone may they leave.
    for (std::size_t i = 0; i < run.solution.taps.size(); ++i)
        if (run.model.vehicles[run.solution.taps[i]].garage == 0) {
            auto a = std::find_if(run.solution.taps.begin(), run.solution.taps.end(),
                                  [&](int v) { return run.model.vehicles[v].path == "Level/Lot/A"; });
            EXPECT_LT(a - run.solution.taps.begin(), static_cast<long>(i));
        }
}

}  // namespace
