// The UI's quads and the world's marks go out in runs, each run one program:
// consecutive shapes of the same program share a run, and the runs keep the
// shapes' order, so the painter's order (and with it the picture) is as if
// one program drew them all.
#include <gtest/gtest.h>

#include <vector>

#include "render/UiRenderer.h"
#include "render/WorldRenderer.h"

namespace clearlot::render {
namespace {

// Builds lists of shapes by hand, passes them to UiRuns and MarkRuns, and compares the runs that
// come back, without drawing anything. A run is written as program, first shape, shape count. A
// new run starts wherever the program changes, even if an earlier run used the same one.
constexpr int kPlain = UiRenderer::kPlainProgram, kSymbols = UiRenderer::kSymbolProgram;

// Makes six vertices per quad, each carrying its mode as a float in the last field. Runs are
// counted in quads, not vertices: four quads give 24 vertices but the run {kPlain, 0, 4}.
std::vector<UiVertex> Quads(const std::vector<UiRenderer::Mode>& modes) {
    std::vector<UiVertex> vertices;
    for (UiRenderer::Mode m : modes)
        for (int v = 0; v < 6; ++v) vertices.push_back({0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, static_cast<float>(m)});
    return vertices;
}

TEST(DrawRunsTest, UiQuadsRunByProgramInTheirOrder) {
    using M = UiRenderer::Mode;
    struct Case {
        const char* what;
        std::vector<M> modes;
        std::vector<DrawRun> runs;
    };
    // In the last case quads 0 and 1 are plain, 2 is a symbol, 3 is text, 4 and 5 are symbols and
    // 6 is plain, which makes five runs. Text uses the plain program, so a label next to a box
    // does not split a run.
    for (const Case& c : std::vector<Case>{
             {"nothing", {}, {}},
             {"one box", {M::kRoundRect}, {{kPlain, 0, 1}}},
             {"boxes and text share a program", {M::kRoundRect, M::kText, M::kRoundRect, M::kText}, {{kPlain, 0, 4}}},
             {"symbols alone", {M::kSymbol, M::kSymbol}, {{kSymbols, 0, 2}}},
             {"an icon on a button, then its label, then coins",
              {M::kRoundRect, M::kRoundRect, M::kSymbol, M::kText, M::kSymbol, M::kSymbol, M::kRoundRect},
              {{kPlain, 0, 2}, {kSymbols, 2, 1}, {kPlain, 3, 1}, {kSymbols, 4, 2}, {kPlain, 6, 1}}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(UiRuns(Quads(c.modes)), c.runs);
    }
}

TEST(DrawRunsTest, MarksRunBoxKindsApartFromSymbols) {
    constexpr int kBox = WorldRenderer::kBoxMarkProgram, kSym = WorldRenderer::kSymbolMarkProgram;
    auto marks = [](const std::vector<Symbol>& kinds) {
        std::vector<Instance> out;
        for (Symbol k : kinds) {
            Instance in{};
            // The kind travels as a float in params[0], and MarkRuns has to choose the program
            // from it.
            in.params[0] = static_cast<float>(static_cast<int>(k));
            in.params[2] = in.params[3] = 1;
            out.push_back(in);
        }
        return out;
    };
    struct Case {
        const char* what;
        std::vector<Symbol> kinds;
        std::vector<DrawRun> runs;
    };
    // In the queue case the disc at index 3 is not joined to the run at 0, although both use the
    // box program: that would paint it before the ring at index 2 and change what covers what.
    for (const Case& c : std::vector<Case>{
             {"nothing", {}, {}},
             {"shadows, bays and outlines share a program",
              {Symbol::SoftDisc, Symbol::Bay, Symbol::SlotFrame},
              {{kBox, 0, 3}}},
             {"the queue's ring between shadows, then badges",
              {Symbol::SoftDisc, Symbol::SlotFrame, Symbol::Ring, Symbol::SoftDisc, Symbol::Circle, Symbol::Star},
              {{kBox, 0, 2}, {kSym, 2, 1}, {kBox, 3, 1}, {kSym, 4, 2}}},
             {"a lock on a locked bay", {Symbol::Bay, Symbol::SlotFrame, Symbol::Lock}, {{kBox, 0, 2}, {kSym, 2, 1}}},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MarkRuns(marks(c.kinds)), c.runs);
    }
}

}  // namespace
}  // namespace clearlot::render
