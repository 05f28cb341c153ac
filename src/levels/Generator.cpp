/*
 * Searches for a level whose win rates come close to a target, and writes levels out as text.
 * Generate is the driver: it takes a layout from RandomLayout or Mutate, has MeasureWinRates play
 * it, turns the rates into one number with Miss and keeps the layout unless it scores worse than
 * the best so far. A Layout holds the level together with a grid of taken cells, and the two must
 * change in step, because the grid names a vehicle by its index in the level's list. LevelFileText
 * doubles as the validity test, since its output is fed to ParseLevel before a layout is accepted.
 */
#include "levels/Generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <vector>

#include "engine/Random.h"
#include "levels/PlayerModels.h"
#include "levels/SceneBuilder.h"
#include "levels/Solver.h"

namespace clearlot::levels {

namespace {

// The random stream picks a heading by its index here, so reordering the entries would change the
// level that a given seed yields.
constexpr Heading kHeadings[] = {Heading::Up, Heading::Down, Heading::Left, Heading::Right};

Heading Opposite(Heading h) {
    switch (h) {
        case Heading::Up: return Heading::Down;
        case Heading::Down: return Heading::Up;
        case Heading::Left: return Heading::Right;
        case Heading::Right: return Heading::Left;
    }
    return h;
}

std::string VehicleId(int i) {
    // A-Z, then A1-Z1 and so on: short ids read best in the file and the event log.
    std::string id(1, static_cast<char>('A' + i % 26));
    // Index 25 gives Z, 26 gives A1, 51 gives Z1 and 52 gives A2.
    if (i >= 26) id += std::to_string(i / 26);
    return id;
}

// Which cells are taken: buildings, the cells behind them, and vehicles.
class Grid {
public:
    Grid(int cols, int rows) : cols_(cols), rows_(rows), owner_(static_cast<std::size_t>(cols * rows), kFree) {}
    // The markers are negative so that zero and up stay free for vehicle indexes; GridBlockers
    // tells a vehicle from everything else by `who >= 0`.
    static constexpr int kFree = -1, kBuilding = -2, kKeepClear = -3, kDoor = -4;
    bool Inside(Cell c) const { return c.col >= 0 && c.row >= 0 && c.col < cols_ && c.row < rows_; }
    // Neither At nor Set checks bounds, so a cell that may lie off the lot has to pass Inside
    // first.
    int At(Cell c) const { return owner_[Index(c)]; }
    void Set(Cell c, int who) { owner_[Index(c)] = who; }

private:
    // Row by row: on a lot 6 columns wide, column 2 of row 3 is entry 3 * 6 + 2 = 20.
    std::size_t Index(Cell c) const { return static_cast<std::size_t>(c.row * cols_ + c.col); }
    int cols_, rows_;
    std::vector<int> owner_;
};

// Two index rules tie the parts together: doors[i] belongs to level.garages[i], and a value of
// zero or more in the grid is a position in level.vehicles.
struct Layout {
    LevelDef level;
    Grid grid;
    std::vector<std::vector<Cell>> doors;  // each garage's door span
};

// Draws a heading and a cell up to 60 times until the building, its door span and the cell behind
// it are all free. Nothing is written before the whole test has passed, so a failed try leaves the
// layout as it was. The id and queue come in with `g`, and the queue already matters here because
// it sets the length of the door span.
bool PlaceGarage(Layout& l, GarageDef g, Rng& rng) {
    for (int tries = 0; tries < 60; ++tries) {
        g.heading = kHeadings[rng.Range(0, 4)];
        g.cell = {rng.Range(0, l.level.cols), rng.Range(0, l.level.rows)};
        std::vector<Cell> span = DoorSpan(g);
        Cell s = Step(g.heading);
        // One step against the heading: a garage at (3, 2) facing up has its door span from (3, 1)
        // upwards and (3, 3) behind it.
        Cell behind{g.cell.col - s.col, g.cell.row - s.row};
        bool ok = l.grid.At(g.cell) == Grid::kFree;
        // The order of the tests matters: Inside comes before At, so a span cell beyond the edge
        // is never looked up.
        for (Cell c : span) ok = ok && l.grid.Inside(c) && l.grid.At(c) == Grid::kFree;
        // A building may stand with its back to the edge; the cell behind needs to be free only
        // when the lot has one there.
        if (l.grid.Inside(behind)) ok = ok && l.grid.At(behind) == Grid::kFree;
        if (!ok) continue;
        l.grid.Set(g.cell, Grid::kBuilding);
        if (l.grid.Inside(behind)) l.grid.Set(behind, Grid::kKeepClear);
        for (Cell c : span) l.grid.Set(c, Grid::kDoor);
        // Span and garage are appended together, which keeps the two lists in the same order for
        // Fits.
        l.doors.push_back(span);
        l.level.garages.push_back(std::move(g));
        return true;
    }
    return false;
}

// A vehicle may stand on a door span (it becomes the garage's obstacle) but
// must not face the building it stands before.
bool Fits(const Layout& l, const VehicleDef& v) {
    // The vehicle must not be on the grid itself at this point, or its own cells would read as
    // taken; Mutate lifts it off first for that reason.
    for (Cell c : Footprint(v)) {
        if (!l.grid.Inside(c)) return false;
        int who = l.grid.At(c);
        if (who == Grid::kDoor) {
            // The grid says only that the cell is some door, so the spans are searched for the
            // garage whose heading counts. A vehicle facing left is turned away from the door of a
            // garage that faces right, but one standing across that door is let through.
            for (std::size_t g = 0; g < l.doors.size(); ++g)
                if (std::find(l.doors[g].begin(), l.doors[g].end(), c) != l.doors[g].end() &&
                    v.heading == Opposite(l.level.garages[g].heading))
                    return false;
        } else if (who != Grid::kFree) {
            return false;
        }
    }
    return true;
}

// Puts a vehicle on the grid or takes it off again. Its index has overwritten any door marker
// below it, so taking it off looks the cells up in the door spans and restores kDoor there; plain
// kFree would let later placements ignore the garage.
void Occupy(Layout& l, const VehicleDef& v, int index, bool on) {
    for (Cell c : Footprint(v)) {
        bool door = false;
        for (auto& span : l.doors) door = door || std::find(span.begin(), span.end(), c) != span.end();
        l.grid.Set(c, on ? index : (door ? Grid::kDoor : Grid::kFree));
    }
}

// Tries up to 200 random positions. The grid changes only on success, but `v` keeps the last
// heading and cell drawn even on failure, so a caller has to drop it then.
bool PlaceVehicle(Layout& l, VehicleDef& v, int index, Rng& rng) {
    for (int tries = 0; tries < 200; ++tries) {
        v.heading = kHeadings[rng.Range(0, 4)];
        v.cell = {rng.Range(0, l.level.cols), rng.Range(0, l.level.rows)};
        if (!Fits(l, v)) continue;
        Occupy(l, v, index, true);
        return true;
    }
    return false;
}

// The lot vehicles standing in each one's lane out of the lot, on the grid.
std::vector<std::vector<int>> GridBlockers(const Layout& l) {
    std::vector<std::vector<int>> out(l.level.vehicles.size());
    for (std::size_t i = 0; i < l.level.vehicles.size(); ++i) {
        const VehicleDef& v = l.level.vehicles[i];
        std::vector<Cell> body = Footprint(v);
        Cell s = Step(v.heading);
        // The front is the cell furthest along the heading, found by projecting each cell on the
        // step. For a van on (2, 1) and (3, 1) facing left the step is (-1, 0), the projections
        // are -2 and -3, and (2, 1) wins.
        Cell front = body.front();
        for (Cell c : body)
            if (c.col * s.col + c.row * s.row > front.col * s.col + front.row * s.row) front = c;
        for (Cell c{front.col + s.col, front.row + s.row}; l.grid.Inside(c); c = {c.col + s.col, c.row + s.row}) {
            int who = l.grid.At(c);
            // Buildings, doors and kept-clear cells are negative and do not count as blockers. A
            // vehicle lying along the lane covers several of its cells but is listed once.
            if (who >= 0 && std::find(out[i].begin(), out[i].end(), who) == out[i].end()) out[i].push_back(who);
        }
    }
    return out;
}

// Two vehicles in each other's lanes (or any longer ring) never leave: such
// a layout is lost on every seed, so it is not worth setting up in the game.
bool Deadlocked(const Layout& l) {
    auto blockers = GridBlockers(l);
    std::vector<int> mark(blockers.size(), 0);  // 0 new, 1 on the path, 2 done
    // A depth-first walk along the blockers, held in a std::function so that it can call itself.
    // With A and B facing each other, ring(A) marks A as 1 and goes on to B, whose blocker A is
    // still marked 1: the ring is closed.
    std::function<bool(int)> ring = [&](int v) {
        mark[static_cast<std::size_t>(v)] = 1;
        for (int b : blockers[static_cast<std::size_t>(v)]) {
            if (mark[static_cast<std::size_t>(b)] == 1) return true;
            if (mark[static_cast<std::size_t>(b)] == 0 && ring(b)) return true;
        }
        // No ring can be reached from here, so later walks that meet this vehicle need not follow
        // it again.
        mark[static_cast<std::size_t>(v)] = 2;
        return false;
    };
    for (std::size_t v = 0; v < blockers.size(); ++v)
        if (mark[v] == 0 && ring(static_cast<int>(v))) return true;
    return false;
}

// Copies over what the target fixes; garages and vehicles are left for the caller to add, to the
// level and the grid alike.
Layout EmptyLayout(const GenerateTarget& t) {
    Layout l{LevelDef{}, Grid(t.cols, t.rows), {}};
    l.level.file = t.file;
    l.level.cols = t.cols;
    l.level.rows = t.rows;
    l.level.slots = t.slots;
    l.level.locked = t.locked;
    l.level.canShuffle = t.canShuffle;
    l.level.shuffleIntensity = t.shuffleIntensity;
    return l;
}

// Builds a layout from nothing, up to 40 times over. One piece that finds no place spoils the
// whole attempt, and nothing is returned when every attempt fails. Garages go first because
// PlaceGarage wants free cells, while vehicles may still stand on a door span afterwards.
std::optional<Layout> RandomLayout(const GenerateTarget& t, Rng& rng) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        Layout l = EmptyLayout(t);
        bool ok = true;
        for (std::size_t g = 0; g < t.garages.size() && ok; ++g)
            ok = PlaceGarage(l, GarageDef{"G" + std::to_string(g + 1), {}, Heading::Up, t.garages[g], 0}, rng);
        // The long ones first, while there is room for them.
        std::vector<Kind> kinds(static_cast<std::size_t>(t.buses), Kind::Bus);
        kinds.insert(kinds.end(), static_cast<std::size_t>(t.vans), Kind::Van);
        kinds.insert(kinds.end(), static_cast<std::size_t>(t.cars), Kind::Car);
        for (std::size_t i = 0; i < kinds.size() && ok; ++i) {
            // The index `i` goes into the grid and is also the place the vehicle gets in the list,
            // because the loop ends at the first failure and so skips none.
            VehicleDef v{kinds[i], VehicleId(static_cast<int>(i)), {}, Heading::Up, 0};
            ok = PlaceVehicle(l, v, static_cast<int>(i), rng);
            if (ok) l.level.vehicles.push_back(v);
        }
        // The parser adds rules the grid knows nothing of, such as the limit on vehicles with the
        // garage queues counted in, or on usable and locked slots together.
        if (ok && !Deadlocked(l) && ParseLevel(LevelFileText(l.level, ""), t.file).ok()) return l;
    }
    return std::nullopt;
}

// One vehicle moved elsewhere or turned about; the same layout when no
// change that keeps it valid turns up.
Layout Mutate(const Layout& from, Rng& rng) {
    for (int tries = 0; tries < 30; ++tries) {
        // Every try starts again from a copy of `from`, so a change that fails leaves no trace in
        // the next one.
        Layout l = from;
        const int i = rng.Range(0, static_cast<int>(l.level.vehicles.size()));
        VehicleDef& v = l.level.vehicles[static_cast<std::size_t>(i)];
        // Lifted off first, so that the vehicle's old cells are open to its new position.
        Occupy(l, v, i, false);
        bool ok;
        // One try in three turns the vehicle about. It keeps its cells, so the turn can fail in
        // Fits only at a door, but its lane now runs the other way. The remaining tries draw a new
        // position and heading.
        if (rng.Range(0, 3) == 0) {
            v.heading = Opposite(v.heading);
            ok = Fits(l, v);
            if (ok) Occupy(l, v, i, true);
        } else {
            ok = PlaceVehicle(l, v, i, rng);
        }
        if (ok && !Deadlocked(l) && ParseLevel(LevelFileText(l.level, ""), l.level.file).ok()) return l;
    }
    return from;
}

// How far the rates are from what the target asks: the distance of each
// asked rate beyond `slack`, and perfect play's shortfall below its floor
// plus `margin`, weighed three times since a level that cannot be won is no
// level at all.
double Miss(const WinRates& r, const GenerateTarget& t, double slack, double margin) {
    double miss = 0;
    // With 0.40 asked, 0.52 measured and a slack of 0.05 this adds 0.07; a rate the target leaves
    // out adds nothing.
    auto band = [&](const std::optional<double>& want, double got) {
        if (want) miss += std::max(0.0, std::fabs(got - *want) - slack);
    };
    band(t.random, r.random);
    band(t.greedy, r.greedy);
    band(t.lookahead, r.lookahead);
    // Only a shortfall costs. A floor of 0.95 with no margin and 0.90 measured adds 3 * 0.05 =
    // 0.15, while winning more than the floor is free.
    miss += 3 * std::max(0.0, t.perfect + margin - r.perfect);
    return miss;
}

std::string Percent(double r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f%%", r * 100);
    return buf;
}

std::string WhyMissed(const WinRates& r, const GenerateTarget& t, int layouts) {
    std::string out;
    // A player who wins more than asked marks the level as too easy, one who wins less as too
    // hard. Both can be set at once by different players, and that gets its own closing advice.
    bool tooEasy = false, tooHard = false;
    auto off = [&](const char* name, const std::optional<double>& want, double got) {
        if (!want || std::fabs(got - *want) <= kTargetBand + 1e-9) return;
        if (!out.empty()) out += "; ";
        out += std::string(name) + " player wins " + Percent(got) + " against " + Percent(*want) + " asked";
        (got > *want ? tooEasy : tooHard) = true;
    };
    off("the random", t.random, r.random);
    off("the greedy", t.greedy, r.greedy);
    off("the lookahead", t.lookahead, r.lookahead);
    if (r.perfect + 1e-9 < t.perfect) {
        if (!out.empty()) out += "; ";
        out += "perfect play wins " + Percent(r.perfect) + " against the " + Percent(t.perfect) + " floor";
        tooHard = true;
    }
    // The bracket opened here is closed by whichever return follows.
    out += " (the nearest of " + std::to_string(layouts) + " layouts";
    if (tooEasy && tooHard) return out + "; the asked rates pull against each other on this lot and mix)";
    if (tooEasy)
        return out + "; with these slots and vehicles no layout tried was harder: fewer slots or more vehicles are)";
    return out + "; with these slots and vehicles no layout tried was easier: more slots or fewer vehicles are)";
}

}  // namespace

// Writes the statements ParseLevel reads, with the words in the order its Statement class expects.
// `header` goes in untouched, so it has to bring its own comment signs and final line break.
std::string LevelFileText(const LevelDef& level, const std::string& header) {
    std::ostringstream o;
    o << header;
    o << "lot " << level.cols << " " << level.rows << "\n";
    o << "slots " << level.slots << "\n";
    if (level.locked) o << "locked " << level.locked << "\n";
    // An intensity of exactly 0.5 is not written, and reading the text back then leaves the field
    // at LevelDef's own initial value.
    if (!level.canShuffle) {
        o << "shuffle off\n";
    } else if (level.shuffleIntensity != 0.5f) {
        char buf[32];
        // %g keeps six significant digits, so the float nearest to 0.3 is written as 0.3 and not
        // with its rounding tail.
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(level.shuffleIntensity));
        o << "shuffle " << buf << "\n";
    }
    for (const VehicleDef& v : level.vehicles)
        o << KindName(v.kind) << " " << v.id << " " << v.cell.col << " " << v.cell.row << " " << HeadingName(v.heading)
          << "\n";
    for (const GarageDef& g : level.garages) {
        o << "garage " << g.id << " " << g.cell.col << " " << g.cell.row << " " << HeadingName(g.heading);
        // The reader demands at least one kind after the heading, so a garage with an empty queue
        // would not read back.
        for (Kind k : g.queue) o << " " << KindName(k);
        o << "\n";
    }
    if (!level.tutorial.empty()) {
        o << "tutorial";
        for (const std::string& id : level.tutorial) o << " " << id;
        o << "\n";
    }
    return o.str();
}

std::string GeneratedHeader(const GenerateTarget& target, const GenerateResult& result, std::uint64_t seed,
                            const std::string& targetName) {
    std::string asked;
    if (target.random) asked += " random " + Percent(*target.random);
    if (target.greedy) asked += " greedy " + Percent(*target.greedy);
    if (target.lookahead) asked += " lookahead " + Percent(*target.lookahead);
    const WinRates& r = result.rates;
    // Each line starts with '#', which makes ParseLevel skip it. The seed count comes from the
    // measurement itself, so it names the seeds that were really played.
    std::string header = "# Made by clearlot-levels generate --seed " + std::to_string(seed) + " from " + targetName +
                         "\n# asked:" + asked + ", perfect play at least " + Percent(target.perfect) +
                         "\n# won over seeds 1-" + std::to_string(r.seeds) + ": perfect play " + Percent(r.perfect) +
                         ", lookahead " + Percent(r.lookahead) + ", greedy " + Percent(r.greedy) + ", random " +
                         Percent(r.random) + "\n";
    if (!result.met) header += "# not met: " + result.why + "\n";
    return header;
}

std::optional<WinRates> MeasureWinRates(IAssetSource& assets, const LevelDef& level, const MeasureOptions& options,
                                        std::string* error) {
    // The scene is built and read once; each seed then takes its own model from the result.
    auto models = LevelModels::Read(assets, BuildSceneText(level), level.file, error);
    if (!models) return std::nullopt;
    SolveOptions solve;
    solve.maxNodes = options.maxNodes;
    // Rounded down: a share of 0.25 over 50 seeds allows 12 losses, and the loop stops after the
    // 13th. With a share of 1 the losses can never exceed the limit, so every seed is played.
    const int allowed = static_cast<int>(std::floor(options.giveUpAbove * options.seeds));
    int seeds = 0, won = 0, la = 0, gr = 0, ra = 0;
    for (int s = 1; s <= options.seeds && seeds - won <= allowed; ++s, ++seeds) {
        const auto seed = static_cast<std::uint64_t>(s);
        Model m = models->ForSeed(seed);
        won += Solve(m, solve).won ? 1 : 0;
        // When the lookahead player is left out its rate comes back as 0, which means not
        // measured.
        if (options.lookahead) la += PlayAs(PlayerKind::Lookahead, m, seed).won ? 1 : 0;
        gr += PlayAs(PlayerKind::Greedy, m, seed).won ? 1 : 0;
        ra += PlayAs(PlayerKind::Random, m, seed).won ? 1 : 0;
    }
    WinRates r;
    r.seeds = seeds;
    // Guards the divisions when no seed was played; all rates are then 0.
    const double n = std::max(seeds, 1);
    r.perfect = won / n;
    r.lookahead = la / n;
    r.greedy = gr / n;
    r.random = ra / n;
    return r;
}

GenerateResult Generate(IAssetSource& assets, const GenerateTarget& target, std::uint64_t seed,
                        const GenerateOptions& options) {
    GenerateResult out;
    Rng rng = RandomService(seed).Stream("level generator");
    const bool lookahead = target.lookahead.has_value();
    std::optional<Layout> best;
    double bestMiss = 1e9;
    // The final measurement of the best layout, kept so that a layout is
    // measured over all seeds once.
    std::optional<WinRates> bestFinal;
    // Measures in one of two ways, chosen by the number of seeds: a full count gets the default
    // search budget and plays every seed, a smaller one is cut short where it can be.
    auto measure = [&](const Layout& l, int seeds) -> std::optional<WinRates> {
        std::string error;
        MeasureOptions m;
        m.seeds = seeds;
        // The lookahead player is the dearest to run: while steering, only when asked for.
        m.lookahead = lookahead || seeds >= options.seeds;
        if (seeds < options.seeds) {
            // Steering only: a search cut short, or a level perfect play
            // already loses too often, says enough.
            m.maxNodes = 20'000;
            // With a floor of 0.9 this is 0.15, so over 50 quick seeds the measurement ends at the
            // 8th loss, 7 being allowed.
            m.giveUpAbove = std::max(0.0, 1 - target.perfect) + 0.05;
        }
        auto r = MeasureWinRates(assets, l.level, m, &error);
        if (!r && out.error.empty()) out.error = error;
        return r;
    };
    int sinceBetter = 0;
    for (int tried = 0; tried < options.layouts; ++tried) {
        std::optional<Layout> next;
        // Fresh layouts first, and again when moving vehicles has stopped helping.
        const bool fresh = !best || tried < options.starts || sinceBetter >= options.stuckAfter;
        if (fresh) next = RandomLayout(target, rng);
        else next = Mutate(*best, rng);
        // A fresh layout gets a new count of tries, but `best` stays: if the fresh one scores
        // worse, the next tries go on changing the old best.
        if (fresh) sinceBetter = 0;
        ++sinceBetter;
        // Only RandomLayout can come back empty. The search then ends with whatever best it has.
        if (!next) break;
        ++out.layoutsTried;
        auto quick = measure(*next, options.quickSeeds);
        if (!quick) continue;
        // Measured on fewer seeds, the rates are asked to sit well inside the band.
        double miss = Miss(*quick, target, kTargetBand * 0.4, 0.03);
        // A tie is let through, so the search can wander among layouts that score the same instead
        // of sitting on one.
        if (miss > bestMiss) continue;
        if (miss < bestMiss || !best) {
            bestFinal.reset();
            sinceBetter = 0;
        }
        best = std::move(next);
        bestMiss = miss;
        if (miss == 0) {
            bestFinal = measure(*best, options.seeds);
            // This is the same test that sets `met` below, so leaving here means the target is
            // reached. Otherwise the 1e-6 added to the full score keeps it above zero, and a later
            // layout with a quick score of 0 can still replace this one.
            if (bestFinal && Miss(*bestFinal, target, kTargetBand, 0) == 0) break;
            // Off over all seeds: steer by the full measurement from here on.
            if (bestFinal) bestMiss = Miss(*bestFinal, target, kTargetBand * 0.4, 0.03) + 1e-6;
        }
    }
    // Without a recorded setup error, the reason is that RandomLayout found no room.
    if (!best) {
        if (out.error.empty())
            out.error = target.file + ": no layout of the asked vehicles fits the " + std::to_string(target.cols) +
                        "x" + std::to_string(target.rows) + " lot";
        return out;
    }
    // The search may end without a full measurement, for instance when no quick score reached 0,
    // so it is made up for here.
    if (!bestFinal) bestFinal = measure(*best, options.seeds);
    out.level = best->level;
    if (!bestFinal) return out;
    out.rates = *bestFinal;
    out.met = Miss(out.rates, target, kTargetBand, 0) == 0;
    if (!out.met) out.why = WhyMissed(out.rates, target, out.layoutsTried);
    return out;
}

}  // namespace clearlot::levels
