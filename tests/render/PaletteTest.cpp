// The colours the window draws with: which material takes which colour, the
// palette file, and how far apart the play colours stay for every kind of
// colour vision.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "render/ColorVision.h"
#include "render/Palette.h"

namespace clearlot::render {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Palette Shipped() {
    Palette p;
    std::string error;
    EXPECT_TRUE(p.LoadText(ReadFile(CLEARLOT_ASSET_DIR "/palette.json"), "palette.json", &error)) << error;
    return p;
}

bool Same(Srgb a, Srgb b) {
    return std::fabs(a.r - b.r) < 1e-6 && std::fabs(a.g - b.g) < 1e-6 && std::fabs(a.b - b.b) < 1e-6;
}

TEST(PaletteTest, MaterialNamesTakeTheLowestPlayColourTheyContainElseTheirOwnEntryElseGrey) {
    Palette p = Shipped();
    Srgb grey = p.Named("Default", {});
    struct Case {
        const char* material;
        std::optional<ColorEnum> play;  // nullopt: looked up by name
    };
    const Case cases[] = {
        {"Red_Car", ColorEnum::Red},
        {"Pink_Stickman", ColorEnum::Pink},
        {"Brown_Car", ColorEnum::Brown},
        // Both names appear: Red is lower in ColorEnum order than Blue, wherever it stands in the name.
        {"Blue_Red_Car", ColorEnum::Red},
        {"GreenYellow", ColorEnum::Green},
        {"OrangeBrown", ColorEnum::Orange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.material);
        ASSERT_EQ(Palette::PlayColorOf(c.material), c.play);
        EXPECT_TRUE(Same(p.Color(c.material), p.PlayColor(*c.play)));
    }
    // Case matters: "red" is no play colour.
    EXPECT_FALSE(Palette::PlayColorOf("red_car"));
    EXPECT_TRUE(Same(p.Color("red_car"), grey));
    EXPECT_TRUE(Same(p.Color(""), grey));
    EXPECT_TRUE(Same(p.Color("NoSuchMaterial"), grey));
    EXPECT_FALSE(Same(p.Color("Road"), grey));
    EXPECT_FALSE(Same(p.Color("SlotLocked"), grey));
    EXPECT_FALSE(Same(p.Color("Road"), p.Color("Lot")));
}

TEST(PaletteTest, EveryPlayColourHasItsOwnShadeAndSymbol) {
    Palette p = Shipped();
    std::set<int> symbols;
    std::set<std::string> shades;
    for (ColorEnum c : kPlayColors) {
        symbols.insert(static_cast<int>(p.SymbolOf(c)));
        Srgb s = p.PlayColor(c);
        shades.insert(std::to_string(s.r) + "," + std::to_string(s.g) + "," + std::to_string(s.b));
    }
    EXPECT_EQ(symbols.size(), kPlayColors.size());
    EXPECT_EQ(shades.size(), kPlayColors.size());
}

TEST(PaletteTest, BadPaletteFilesNameTheEntryAndKeepTheColoursThatWereThere) {
    struct Case {
        const char* label;
        const char* text;
        const char* mentions;
    };
    const Case cases[] = {
        {"not JSON", "{", "not a JSON object"},
        {"unknown colour", R"({"play": {"Purple": {"color": "#FF00FF"}}})", "Purple"},
        {"bad hex", R"({"play": {"Red": {"color": "#GG0000"}}})", "Red"},
        {"unknown symbol", R"({"play": {"Red": {"color": "#FF0000", "symbol": "moon"}}})", "moon"},
        {"material not a colour", R"({"materials": {"Road": 3}})", "Road"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Palette p = Shipped();
        Srgb before = p.PlayColor(ColorEnum::Red);
        std::string error;
        EXPECT_FALSE(p.LoadText(c.text, "palette.json", &error));
        EXPECT_EQ(error.find('\n'), std::string::npos);
        EXPECT_NE(error.find("palette.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_TRUE(Same(p.PlayColor(ColorEnum::Red), before));
    }
}

// Reference pairs from Sharma, Wu and Dalal's CIEDE2000 test data.
TEST(ColorVisionTest, DeltaE2000MatchesThePublishedPairs) {
    struct Pair {
        Lab a, b;
        double expected;
    };
    const Pair pairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
        {{50.0, -1.3802, -84.2814}, {50.0, 0.0, -82.7485}, 1.0000},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& p : pairs) {
        EXPECT_NEAR(DeltaE2000(p.a, p.b), p.expected, 1e-4);
        EXPECT_NEAR(DeltaE2000(p.b, p.a), p.expected, 1e-4);
    }
}

TEST(ColorVisionTest, SimulationsMergeTheConfusionPairsOfEachDichromacy) {
    // Red against green collapses for red-green dichromats and stays apart for tritanopes;
    // blue against green collapses most for tritanopes.
    auto d = [](Srgb x, Srgb y, Vision v) { return DeltaE2000(ToLab(Simulate(x, v)), ToLab(Simulate(y, v))); };
    Srgb red{0.8f, 0.2f, 0.1f}, green{0.45f, 0.55f, 0.1f}, blue{0.2f, 0.5f, 0.75f}, teal{0.2f, 0.6f, 0.55f};
    EXPECT_LT(d(red, green, Vision::Deuteranopia), 0.5 * d(red, green, Vision::Normal));
    EXPECT_LT(d(red, green, Vision::Protanopia), 0.5 * d(red, green, Vision::Normal));
    EXPECT_GT(d(red, green, Vision::Tritanopia), 0.5 * d(red, green, Vision::Normal));
    EXPECT_LT(d(blue, teal, Vision::Tritanopia), d(blue, teal, Vision::Deuteranopia));
    // Grey stays grey under every simulation.
    Srgb grey{0.5f, 0.5f, 0.5f};
    for (Vision v : kAllVisions)
        EXPECT_NEAR(DeltaE2000(ToLab(grey), ToLab(Simulate(grey, v))), 0, 0.5) << VisionName(v);
}

// The figure quoted in the README: the closest two play colours, under the
// worst of normal vision and the three full dichromacies, in CIEDE2000.
TEST(ColorVisionTest, ThePlayColoursStayAtLeastSeventeenApartUnderEveryVision) {
    Palette p = Shipped();
    std::vector<Srgb> colors;
    for (ColorEnum c : kPlayColors) colors.push_back(p.PlayColor(c));
    ClosestPair worst = SmallestDistance(colors);
    for (Vision v : kAllVisions) {
        ClosestPair pair = SmallestDistance(colors, v);
        std::printf("[ palette  ] %-12s closest %s-%s dE2000 %.2f\n", VisionName(v),
                    std::string(ColorName(kPlayColors[pair.first])).c_str(),
                    std::string(ColorName(kPlayColors[pair.second])).c_str(), pair.distance);
        EXPECT_GE(pair.distance, worst.distance);
    }
    ::testing::Test::RecordProperty("smallest_delta_e2000", std::to_string(worst.distance));
    EXPECT_GE(worst.distance, 17.0) << "closest: " << ColorName(kPlayColors[worst.first]) << " and "
                                    << ColorName(kPlayColors[worst.second]) << " under " << VisionName(worst.vision);
    // Normal vision gets a much wider margin than the simulations.
    EXPECT_GE(SmallestDistance(colors, Vision::Normal).distance, 25.0);
}

TEST(ColorVisionTest, MarksOnRoofsPickTheReadableInk) {
    Palette p = Shipped();
    for (ColorEnum c : kPlayColors) {
        Srgb roof = RoofColor(p.PlayColor(c));
        Srgb ink = MarkColorOn(roof);
        double lr = RelativeLuminance(roof), li = RelativeLuminance(ink);
        double contrast = (std::max(lr, li) + 0.05) / (std::min(lr, li) + 0.05);
        // The contrast asked of graphics that carry meaning (WCAG's non-text contrast).
        EXPECT_GE(contrast, 3.0) << ColorName(c);
        // And the other ink would never have been better.
        Srgb other = ink.r > 0.5f ? Srgb{0.13f, 0.14f, 0.16f} : Srgb{1, 1, 1};
        double lo = RelativeLuminance(other);
        EXPECT_GE(contrast, (std::max(lr, lo) + 0.05) / (std::min(lr, lo) + 0.05)) << ColorName(c);
    }
}

}  // namespace
}  // namespace clearlot::render
