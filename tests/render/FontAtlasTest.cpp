// The text atlas baked at build time is the one the window would bake itself,
// and it is only taken for the fonts it was made from.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/Font.h"

namespace clearlot::render {
namespace {

// Bakes a glyph atlas from the regular and bold font files and checks that every other way of
// getting one, loading serialized bytes or baking in pieces, gives an equal atlas. The font bytes
// are read from disk in each test and go into the build, and again into LoadBaked, which needs
// them beside the baked bytes to decide whether the two belong together. A build in pieces has a
// fixed order: BeginBuild, then BakeSome until it returns true, then FinishBuild. A font file that
// can't be opened comes back as an empty vector, not as an error.
std::vector<unsigned char> ReadFont(const std::string& name) {
    std::ifstream in(std::filesystem::path(CLEARLOT_ASSET_DIR) / "fonts" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ASSERT lines leave only this helper when they fail; the calling test carries on with its
// next statement.
void ExpectSameAtlas(const FontAtlas& a, const FontAtlas& b) {
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    EXPECT_TRUE(a.pixels() == b.pixels());
    for (Face face : {Face::Regular, Face::Bold}) {
        EXPECT_EQ(a.ascent(face), b.ascent(face));
        EXPECT_EQ(a.lineHeight(face), b.lineHeight(face));
        EXPECT_EQ(a.Kerning(face, 'A', 'V'), b.Kerning(face, 'A', 'V'));
        EXPECT_EQ(a.Measure(face, "Level 12 \xE2\x98\x85 100%"), b.Measure(face, "Level 12 \xE2\x98\x85 100%"));
        // The range ends at 0x27FF, so it takes in the star measured above, whose three bytes E2
        // 98 85 decode to 0x2605.
        for (std::uint32_t cp = 32; cp < 0x2800; ++cp) {
            const Glyph* ga = a.Find(face, cp);
            const Glyph* gb = b.Find(face, cp);
            // Both must have the glyph or both lack it, so the single null check on ga below also
            // covers gb.
            ASSERT_EQ(ga == nullptr, gb == nullptr) << cp;
            if (!ga) continue;
            EXPECT_EQ(ga->u0, gb->u0) << cp;
            EXPECT_EQ(ga->v1, gb->v1) << cp;
            EXPECT_EQ(ga->x0, gb->x0) << cp;
            EXPECT_EQ(ga->y1, gb->y1) << cp;
            EXPECT_EQ(ga->advance, gb->advance) << cp;
        }
    }
}

TEST(FontAtlasTest, ABakedAtlasReadsBackAsTheAtlasBuiltFromTheFonts) {
    auto regular = ReadFont("DejaVuSans.ttf");
    auto bold = ReadFont("DejaVuSans-Bold.ttf");
    ASSERT_FALSE(regular.empty());
    ASSERT_FALSE(bold.empty());
    FontAtlas built;
    ASSERT_TRUE(built.Build(regular, bold, nullptr));
    std::vector<std::uint8_t> baked = built.Serialize();
    EXPECT_EQ(baked, built.Serialize()) << "the same fonts must give the same file";

    FontAtlas loaded;
    ASSERT_TRUE(loaded.LoadBaked(regular, bold, baked));
    ExpectSameAtlas(built, loaded);

    // What the build wrote is that same atlas.
    std::ifstream file(CLEARLOT_FONT_ATLAS, std::ios::binary);
    // A file that can't be opened reads as empty, so a missing atlas fails the comparison below.
    std::vector<std::uint8_t> onDisk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(onDisk, baked);
}

TEST(FontAtlasTest, AnAtlasOfOtherFontsOrADamagedOneIsRefused) {
    auto regular = ReadFont("DejaVuSans.ttf");
    auto bold = ReadFont("DejaVuSans-Bold.ttf");
    FontAtlas built;
    ASSERT_TRUE(built.Build(regular, bold, nullptr));
    const std::vector<std::uint8_t> baked = built.Serialize();

    auto changedFont = regular;
    // Flipping one bit in the middle keeps the font's length, so a check of sizes alone would not
    // catch this case.
    changedFont[changedFont.size() / 2] ^= 0x40;
    auto truncated = baked;
    truncated.resize(truncated.size() - 1);
    auto longer = baked;
    longer.push_back(0);
    auto otherVersion = baked;
    otherVersion[4] ^= 1;
    // The cases only point at the vectors above, which must outlive the loop.
    struct Case {
        const char* what;
        const std::vector<unsigned char>* regular;
        const std::vector<unsigned char>* bold;
        const std::vector<std::uint8_t>* atlas;
    };
    const std::vector<std::uint8_t> empty;
    for (const Case& c :
         {Case{"faces swapped", &bold, &regular, &baked},
          Case{"one byte of a font changed", &changedFont, &bold, &baked},
          Case{"cut short", &regular, &bold, &truncated}, Case{"a byte too many", &regular, &bold, &longer},
          Case{"another layout version", &regular, &bold, &otherVersion}, Case{"no file", &regular, &bold, &empty}}) {
        FontAtlas atlas;
        EXPECT_FALSE(atlas.LoadBaked(*c.regular, *c.bold, *c.atlas)) << c.what;
    }
}

// The page bakes its atlas a few characters per task; the pieces must add up
// to the very atlas Build makes in one go, whatever the size of a piece.
TEST(FontAtlasTest, AnAtlasBakedInPiecesIsTheOneBuiltInOneGo) {
    auto regular = ReadFont("DejaVuSans.ttf");
    auto bold = ReadFont("DejaVuSans-Bold.ttf");
    FontAtlas whole;
    ASSERT_TRUE(whole.Build(regular, bold, nullptr));
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{40}}) {
        FontAtlas pieces;
        ASSERT_TRUE(pieces.BeginBuild(regular, bold, nullptr));
        // Starts at 1 because the call that returns true ends the loop without being counted: if
        // the third call finishes, two increments give 3.
        int calls = 1;
        while (!pieces.BakeSome(piece)) ++calls;
        pieces.FinishBuild();
        EXPECT_GT(calls, 1) << "pieces of " << piece << " must take more than one call";
        ExpectSameAtlas(whole, pieces);
        EXPECT_EQ(pieces.Serialize(), whole.Serialize()) << "pieces of " << piece;
    }
    // One left half done frees what it baked (the sanitizer build checks).
    FontAtlas abandoned;
    // FinishBuild is never called here, so the destructor meets a build that is still under way.
    ASSERT_TRUE(abandoned.BeginBuild(regular, bold, nullptr));
    EXPECT_FALSE(abandoned.BakeSome(10));
    // No font: one line, as Build gives.
    const std::vector<unsigned char> none;
    FontAtlas refused;
    std::string error;
    EXPECT_FALSE(refused.BeginBuild(none, bold, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace clearlot::render
