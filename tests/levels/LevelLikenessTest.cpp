// Two levels are alike when one is the other's layout in a mirror, or when
// most of their vehicles' cells and headings are the same.
#include <gtest/gtest.h>

#include "levels/LevelLikeness.h"

using namespace clearlot::levels;

namespace {

// A text that fails to parse marks the test failed but does not stop it: the caller gets an empty
// LevelDef and its later checks still run.
LevelDef Level(const std::string& text, const std::string& file = "a.txt") {
    ParseResult r = ParseLevel(text, file);
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front());
    return r.level.value_or(LevelDef{});
}

// Cars and vans cover two cells each and the bus three, so this level has 9 vehicle cells, the
// divisor in the cases below. COL and ROW give a vehicle's lowest cell whichever way it heads.
constexpr const char* kBase = "lot 6 5\nslots 4\ncar A 0 0 up\nvan B 2 1 right\nbus C 5 0 down\ncar D 1 3 left\n";

TEST(LevelLikeness, MirrorsAndNearCopiesAreAlikeOthersAreNot) {
    struct Case {
        const char* name;
        const char* other;
        bool same;
        double shared;  // of the smaller level's cells
    };
    // Mirroring flips headings as well as cells: in six columns, car D on columns 1 and 2 heading
    // left lands on 3 and 4 heading right. Moving or turning one car loses its two cells, leaving
    // 7 of 9. A lot of another size shares nothing, even with identical vehicle lines.
    const Case cases[] = {
        {"itself with other slots and ids",
         "lot 6 5\nslots 6\ncar X 0 0 up\nvan Y 2 1 right\nbus Z 5 0 down\ncar W 1 3 left\n", true, 1},
        {"left-right mirror", "lot 6 5\nslots 4\ncar A 5 0 up\nvan B 2 1 left\nbus C 0 0 down\ncar D 3 3 right\n", true,
         1},
        {"front-back mirror", "lot 6 5\nslots 4\ncar A 0 3 down\nvan B 2 3 right\nbus C 5 2 up\ncar D 1 1 left\n", true,
         1},
        {"one car moved", "lot 6 5\nslots 4\ncar A 0 0 up\nvan B 2 1 right\nbus C 5 0 down\ncar D 2 4 left\n", false,
         7.0 / 9},
        {"one car turned about", "lot 6 5\nslots 4\ncar A 0 0 down\nvan B 2 1 right\nbus C 5 0 down\ncar D 1 3 left\n",
         false, 7.0 / 9},
        {"another layout", "lot 6 5\nslots 4\ncar A 3 3 up\nvan B 0 4 right\n", false, 0},
        {"a bigger lot", "lot 7 5\nslots 4\ncar A 0 0 up\nvan B 2 1 right\nbus C 5 0 down\ncar D 1 3 left\n", false, 0},
    };
    const LevelDef base = Level(kBase);
    for (const Case& c : cases) {
        const LevelDef other = Level(c.other, "b.txt");
        EXPECT_EQ(SameLayout(base, other), c.same) << c.name;
        // Likeness must not depend on which level is passed first.
        EXPECT_EQ(SameLayout(other, base), c.same) << c.name;
        EXPECT_NEAR(SharedCells(base, other), c.shared, 1e-9) << c.name;
    }
}

TEST(LevelLikeness, AlikePairsNamesBothFilesAndWhy) {
    const LevelDef a = Level(kBase, "levels/level_07.txt");
    const LevelDef mirror = Level("lot 6 5\nslots 4\ncar A 5 0 up\nvan B 2 1 left\nbus C 0 0 down\ncar D 3 3 right\n",
                                  "levels/level_31.txt");
    // A garage added to the same vehicles: a new layout, but every vehicle cell is shared.
    const LevelDef more = Level(
        "lot 6 5\nslots 4\ncar A 0 0 up\nvan B 2 1 right\nbus C 5 0 down\ncar D 1 3 left\ngarage G 4 4 left car\n",
        "levels/level_90.txt");
    // Its four vehicle cells match none of the base's in cell and heading together, in any mirror,
    // so it must appear in no pair.
    const LevelDef apart = Level("lot 6 5\nslots 4\ncar A 3 3 up\nvan B 0 4 right\n", "levels/level_120.txt");
    std::vector<std::string> alike = AlikePairs({a, mirror, more, apart});
    // Pairs come in input order, with directories dropped from the names. The mirror still shares
    // 100% with the garage level because shared cells are counted across mirrors too.
    EXPECT_EQ(alike, (std::vector<std::string>{
                         "level_07.txt and level_31.txt: the same layout, as it stands or in a mirror",
                         "level_07.txt and level_90.txt: 100% of their vehicles' cells and headings in common",
                         "level_31.txt and level_90.txt: 100% of their vehicles' cells and headings in common",
                     }));
    EXPECT_TRUE(AlikePairs({a, apart}).empty());
}

}  // namespace
