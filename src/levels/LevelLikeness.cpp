/*
 * Compares levels by turning their contents into ordered sets that can be tested for equality or
 * overlap. In both tests the first level stays as it stands and the second is tried in the four
 * mirrorings, which is enough because each mirroring undoes itself. AlikePairs runs the exact test
 * first and measures the share of common cells only when that fails.
 */
#include "levels/LevelLikeness.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>

namespace clearlot::levels {

namespace {

// The four mirrorings: none, left-right, front-back, both.
struct Mirror {
    // cols flips the columns left to right, rows flips the rows front to back; both together make
    // a half turn.
    bool cols, rows;
};
constexpr Mirror kMirrors[] = {{false, false}, {true, false}, {false, true}, {true, true}};

Heading Mirrored(Heading h, Mirror m) {
    if (m.cols && (h == Heading::Left || h == Heading::Right))
        return h == Heading::Left ? Heading::Right : Heading::Left;
    if (m.rows && (h == Heading::Up || h == Heading::Down)) return h == Heading::Up ? Heading::Down : Heading::Up;
    return h;
}

// Counts from the opposite edge, so a cell inside the lot stays inside it: with 8 columns, column
// 2 becomes 8 - 1 - 2 = 5. `l` must be the level the cell belongs to.
Cell Mirrored(Cell c, const LevelDef& l, Mirror m) {
    return {m.cols ? l.cols - 1 - c.col : c.col, m.rows ? l.rows - 1 - c.row : c.row};
}

using CellKey = std::tuple<int, int, int>;  // column, row, heading

std::set<CellKey> VehicleCells(const LevelDef& l, Mirror m) {
    std::set<CellKey> out;
    for (const VehicleDef& v : l.vehicles)
        for (Cell c : Footprint(v)) {
            Cell mc = Mirrored(c, l, m);
            // The heading has to turn with the cell, or a mirrored copy would match in place but
            // not in direction.
            out.insert({mc.col, mc.row, static_cast<int>(Mirrored(v.heading, m))});
        }
    return out;
}

// Each vehicle by kind and cells, each garage by building, door and queue.
std::set<std::vector<int>> Pieces(const LevelDef& l, Mirror m) {
    std::set<std::vector<int>> out;
    for (const VehicleDef& v : l.vehicles) {
        // The leading 0 keeps vehicles apart from garages, whose lists start with 1. Ids are left
        // out, so renamed vehicles still compare equal.
        std::vector<int> p{0, static_cast<int>(v.kind), static_cast<int>(Mirrored(v.heading, m))};
        std::vector<Cell> cells = Footprint(v);
        for (Cell& c : cells) c = Mirrored(c, l, m);
        // Mirroring can reverse the order of the cells: rows 2 and 3 of a 6-row lot become 3 and
        // 2. Sorting gives the same piece the same list whichever way it was reached.
        std::sort(cells.begin(), cells.end(),
                  [](Cell x, Cell y) { return std::tie(x.col, x.row) < std::tie(y.col, y.row); });
        for (Cell c : cells) p.push_back(c.col), p.push_back(c.row);
        out.insert(p);
    }
    for (const GarageDef& g : l.garages) {
        Cell c = Mirrored(g.cell, l, m);
        std::vector<int> p{1, c.col, c.row, static_cast<int>(Mirrored(g.heading, m))};
        // The queue stays front first, so the same kinds in another order make a different garage.
        for (Kind k : g.queue) p.push_back(static_cast<int>(k));
        out.insert(p);
    }
    return out;
}

}  // namespace

bool SameLayout(const LevelDef& a, const LevelDef& b) {
    if (a.cols != b.cols || a.rows != b.rows) return false;
    const auto mine = Pieces(a, kMirrors[0]);
    for (Mirror m : kMirrors)
        if (Pieces(b, m) == mine) return true;
    return false;
}

double SharedCells(const LevelDef& a, const LevelDef& b) {
    if (a.cols != b.cols || a.rows != b.rows) return 0;
    const auto mine = VehicleCells(a, kMirrors[0]);
    double most = 0;
    for (Mirror m : kMirrors) {
        const auto theirs = VehicleCells(b, m);
        const std::size_t smaller = std::min(mine.size(), theirs.size());
        // Without this a level with no lot vehicles would divide by zero; such a pair scores 0.
        if (smaller == 0) continue;
        std::size_t common = 0;
        for (const CellKey& k : mine) common += theirs.count(k);
        // With 20 and 30 cells and 17 in common this is 17 / 20 = 0.85. Dividing by the smaller
        // set keeps the share at 1 or below.
        most = std::max(most, static_cast<double>(common) / static_cast<double>(smaller));
    }
    return most;
}

std::vector<std::string> AlikePairs(const std::vector<LevelDef>& levels) {
    std::vector<std::string> out;
    auto name = [](const LevelDef& l) { return std::filesystem::path(l.file).filename().string(); };
    // j starts after i, so a pair is reported once and no level is held against itself.
    for (std::size_t i = 0; i < levels.size(); ++i)
        for (std::size_t j = i + 1; j < levels.size(); ++j) {
            const LevelDef &a = levels[i], &b = levels[j];
            if (SameLayout(a, b)) {
                out.push_back(name(a) + " and " + name(b) + ": the same layout, as it stands or in a mirror");
                continue;
            }
            const double shared = SharedCells(a, b);
            // A share of exactly kMostSharedCells still passes.
            if (shared > kMostSharedCells) {
                char pct[16];
                std::snprintf(pct, sizeof pct, "%.0f%%", shared * 100);
                out.push_back(name(a) + " and " + name(b) + ": " + pct +
                              " of their vehicles' cells and headings in common");
            }
        }
    return out;
}

}  // namespace clearlot::levels
