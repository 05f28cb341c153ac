/*
 * Reads the text form of a level, checks it against the rules of the lot, and supplies the cell
 * geometry that the level generator uses too. ParseLevel hands each line's words to a Statement,
 * which adds to one LevelDef, and then checks the whole: totals first, then cells, then the
 * tutorial's lanes. Checks that depend on other lines wait until the end, because statements may
 * come in any order. Problems pile up in one list, and the level is handed out only if that list
 * stays empty.
 */
#include "levels/LevelFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/Numbers.h"

namespace clearlot::levels {

// In cells along the heading; every vehicle is one cell wide.
int Length(Kind k) { return k == Kind::Bus ? 3 : 2; }
int Seats(Kind k) { return k == Kind::Car ? 4 : k == Kind::Van ? 6 : 10; }
const char* KindName(Kind k) { return k == Kind::Car ? "car" : k == Kind::Van ? "van" : "bus"; }
const char* HeadingName(Heading h) {
    switch (h) {
        case Heading::Up: return "up";
        case Heading::Down: return "down";
        case Heading::Left: return "left";
        case Heading::Right: return "right";
    }
    return "?";
}
// Degrees, going clockwise from up on a map with the road at the top.
float Yaw(Heading h) {
    switch (h) {
        case Heading::Up: return 0;
        case Heading::Right: return 90;
        case Heading::Down: return 180;
        case Heading::Left: return 270;
    }
    return 0;
}
// Rows count away from the road, so "up" (towards the road) lowers the row.
Cell Step(Heading h) {
    switch (h) {
        case Heading::Up: return {0, -1};
        case Heading::Down: return {0, 1};
        case Heading::Left: return {-1, 0};
        case Heading::Right: return {1, 0};
    }
    return {0, 0};
}

namespace {
bool Vertical(Heading h) { return h == Heading::Up || h == Heading::Down; }

// Lists the cells by rising row or column whichever way the heading points, so up and down give
// the same list. CheckTutorialLanes relies on that order to pick the front cell.
std::vector<Cell> Span(Cell lowest, int length, Heading h) {
    std::vector<Cell> out;
    for (int i = 0; i < length; ++i)
        out.push_back(Vertical(h) ? Cell{lowest.col, lowest.row + i} : Cell{lowest.col + i, lowest.row});
    return out;
}
}  // namespace

// v.cell is the cell with the lowest column and row, not the front. A bus at (2, 3) covers (2, 3),
// (2, 4) and (2, 5) both when it faces up and when it faces down.
std::vector<Cell> Footprint(const VehicleDef& v) { return Span(v.cell, Length(v.kind), v.heading); }

// The longest vehicle in the queue decides, with 2 as the least, which is also the answer for an
// empty queue.
int DoorLength(const GarageDef& g) {
    int n = 2;
    for (Kind k : g.queue) n = std::max(n, Length(k));
    return n;
}

// The span starts at the cell before the building and runs along the heading. A garage at (5, 2)
// facing left with a bus in its queue has n = 3, first (4, 2) and last (2, 2), so Span starts from
// (2, 2), the lower end.
std::vector<Cell> DoorSpan(const GarageDef& g) {
    int n = DoorLength(g);
    Cell s = Step(g.heading);
    Cell first{g.cell.col + s.col, g.cell.row + s.row};
    Cell last{g.cell.col + s.col * n, g.cell.row + s.row * n};
    Cell lowest{std::min(first.col, last.col), std::min(first.row, last.row)};
    return Span(lowest, n, g.heading);
}

// Ids come in the order of the level's list, and the break keeps a vehicle that covers several
// door cells from being named twice.
std::vector<std::string> DoorBlockers(const LevelDef& level, const GarageDef& g) {
    std::vector<std::string> out;
    auto span = DoorSpan(g);
    for (const VehicleDef& v : level.vehicles)
        for (const Cell& c : Footprint(v))
            if (std::find(span.begin(), span.end(), c) != span.end()) {
                out.push_back(v.id);
                break;
            }
    return out;
}

namespace {

// Matches the exact lower-case word. Statement::Read also uses it to tell whether a line describes
// a vehicle.
std::optional<Kind> KindOf(const std::string& s) {
    if (s == "car") return Kind::Car;
    if (s == "van") return Kind::Van;
    if (s == "bus") return Kind::Bus;
    return std::nullopt;
}
std::optional<Heading> HeadingOf(const std::string& s) {
    if (s == "up") return Heading::Up;
    if (s == "down") return Heading::Down;
    if (s == "left") return Heading::Left;
    if (s == "right") return Heading::Right;
    return std::nullopt;
}
// Takes digits with an optional leading minus; a lone "-" and "+5" are refused. The limit of 6
// characters bounds the value to -99999 through 999999, so std::stoi cannot overflow and throw.
std::optional<int> IntOf(const std::string& s) {
    if (s.empty() || s.size() > 6) return std::nullopt;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
    return std::stoi(s);
}
bool IdOk(const std::string& s) {
    if (s.empty() || s.size() > 24) return false;
    // std::isalnum is undefined for negative values, which a plain char can hold for bytes beyond
    // ASCII, hence the cast.
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}
std::string CellText(Cell c) { return "(" + std::to_string(c.col) + ", " + std::to_string(c.row) + ")"; }

}  // namespace

namespace {

// Problems are noted as "file:line: what" and reading goes on, so that one
// run names them all.
struct Problems {
    // Both members are references, so the file name and the list must outlive this object. It is
    // also why the call operator can be const and still append.
    const std::string& file;
    std::vector<std::string>& list;
    void operator()(int line, const std::string& what) const {
        list.push_back(file + ":" + std::to_string(line) + ": " + what);
    }
};

// Where each statement that may be given once was given (0: not given).
struct SeenOn {
    // Lines are counted from 1, which leaves 0 free to mean absent.
    int lot = 0, slots = 0, locked = 0, shuffle = 0, tutorial = 0;
};

// One statement of a level file: its words, its line and what it adds to the level.
class Statement {
public:
    // `words` must hold at least one word, since the first becomes the key; ParseLevel skips blank
    // lines before it gets here.
    Statement(LevelDef& level, SeenOn& seen, std::set<std::string>& ids, const Problems& err, int lineNo,
              std::vector<std::string> words)
        : level(level), seen(seen), ids(ids), err(err), lineNo(lineNo), w(std::move(words)), key(w[0]) {}

    void Read() {
        // Each handler reports its own problems and returns, and a bad statement does not stop the
        // lines after it from being read.
        if (key == "lot") Lot();
        else if (key == "slots" || key == "locked") SlotCount();
        else if (key == "shuffle") Shuffle();
        else if (KindOf(key) || key == "garage") Piece();
        else if (key == "tutorial") Tutorial();
        else
            err(lineNo,
                "unknown statement \"" + key + "\" (lot, slots, locked, shuffle, car, van, bus, garage, tutorial)");
    }

private:
    // The line is recorded before the rest of the statement is checked, so a malformed "lot" is
    // not reported as missing as well. On a repeat the first line stays on record and the caller
    // leaves the level as it is.
    bool Once(int& on, const char* name) {
        if (on) {
            err(lineNo, std::string("\"") + name + "\" given twice (first on line " + std::to_string(on) + ")");
            return false;
        }
        on = lineNo;
        return true;
    }
    // The count includes the keyword: "lot 8 10" is 3 words.
    bool Count(std::size_t n, const char* usage) {
        if (w.size() != n) {
            err(lineNo, std::string("\"") + key + "\" takes " + usage);
            return false;
        }
        return true;
    }

    void Lot() {
        if (!Once(seen.lot, "lot") || !Count(3, "the columns and rows: lot COLS ROWS")) return;
        // Columns and rows are stored together at the end, so a bad value in either leaves both
        // fields unchanged.
        auto c = IntOf(w[1]), r = IntOf(w[2]);
        if (!c || !r) {
            err(lineNo, "lot: columns and rows must be whole numbers");
            return;
        }
        if (*c < 1 || *c > kMaxCols) {
            err(lineNo, "lot: " + w[1] + " columns; the lot takes 1 to " + std::to_string(kMaxCols));
            return;
        }
        if (*r < 1 || *r > kMaxRows) {
            err(lineNo, "lot: " + w[2] + " rows; the lot takes 1 to " + std::to_string(kMaxRows));
            return;
        }
        level.cols = *c;
        level.rows = *r;
    }

    // Serves both keywords, which differ in the least value: a level needs 1 usable slot but may
    // have 0 locked ones. Their sum is left to CheckTotals, as the other statement may not have
    // been read yet.
    void SlotCount() {
        int& on = key == "slots" ? seen.slots : seen.locked;
        if (!Once(on, key.c_str()) || !Count(2, "one number")) return;
        auto n = IntOf(w[1]);
        int min = key == "slots" ? 1 : 0;
        if (!n || *n < min || *n > kMaxSlots) {
            err(lineNo, key + ": \"" + w[1] + "\" is not a number from " + std::to_string(min) + " to " +
                            std::to_string(kMaxSlots));
            return;
        }
        (key == "slots" ? level.slots : level.locked) = *n;
    }

    void Shuffle() {
        if (!Once(seen.shuffle, "shuffle") || !Count(2, "an intensity from 0 to 1, or \"off\"")) return;
        // "off" clears only the flag; the intensity keeps its earlier value.
        if (w[1] == "off") {
            level.canShuffle = false;
            return;
        }
        double f = 0;
        if (!ParseDecimalReal(w[1], f) || f < 0 || f > 1) {
            err(lineNo, "shuffle: \"" + w[1] + "\" is not an intensity from 0 to 1 or \"off\"");
            return;
        }
        level.shuffleIntensity = static_cast<float>(f);
    }

    // A lot vehicle or a garage with the kinds it releases.
    void Piece() {
        bool garage = key == "garage";
        // A vehicle takes exactly 5 words. A garage takes 6 or more, so its queue holds at least
        // one kind.
        if (w.size() < 5 || (!garage && w.size() != 5) || (garage && w.size() < 6)) {
            err(lineNo, garage ? "garage takes: garage ID COL ROW HEADING KIND..."
                               : key + " takes: " + key + " ID COL ROW HEADING");
            return;
        }
        const std::string& id = w[1];
        if (!IdOk(id)) {
            err(lineNo, key + " \"" + id + "\": an id is 1 to 24 letters, digits or '_'");
            return;
        }
        // Vehicles and garages share one set of ids. The id is taken before the remaining words
        // are checked, so a second piece with the same id is reported even if the first one turns
        // out faulty.
        if (!ids.insert(id).second) {
            err(lineNo, key + " " + id + ": id used twice");
            return;
        }
        auto c = IntOf(w[2]), r = IntOf(w[3]);
        if (!c || !r) {
            err(lineNo, key + " " + id + ": column and row must be whole numbers");
            return;
        }
        auto h = HeadingOf(w[4]);
        if (!h) {
            err(lineNo, key + " " + id + ": heading \"" + w[4] + "\" is not up, down, left or right");
            return;
        }
        // The cell is not compared with the lot here, because the "lot" statement may stand
        // further down; CheckCells does that.
        if (!garage) {
            level.vehicles.push_back({*KindOf(key), id, {*c, *r}, *h, lineNo});
            return;
        }
        GarageDef g{id, {*c, *r}, *h, {}, lineNo};
        // The garage is added only once its whole queue has been read, so one unknown kind drops
        // all of it.
        for (std::size_t i = 5; i < w.size(); ++i) {
            auto k = KindOf(w[i]);
            if (!k) {
                err(lineNo, "garage " + id + ": unknown kind \"" + w[i] + "\" (car, van or bus)");
                return;
            }
            g.queue.push_back(*k);
        }
        level.garages.push_back(g);
    }

    void Tutorial() {
        if (!Once(seen.tutorial, "tutorial")) return;
        if (w.size() < 2) {
            err(lineNo, "tutorial takes: tutorial ID... (lot vehicles in tap order)");
            return;
        }
        // Kept as plain words for now: the vehicles they name may be defined on later lines.
        level.tutorial.assign(w.begin() + 1, w.end());
    }

    LevelDef& level;
    SeenOn& seen;
    std::set<std::string>& ids;
    const Problems& err;
    const int lineNo;
    // Must stay declared before `key`, which refers to its first word: members are initialized in
    // the order of declaration, whatever the constructor's list says.
    const std::vector<std::string> w;
    const std::string& key;
};

// What the whole file must say: the lot, the slots, and counts within bounds.
void CheckTotals(const LevelDef& level, const SeenOn& seen, int lastLine, const Problems& err) {
    if (!seen.lot) err(lastLine ? lastLine : 1, "missing \"lot COLS ROWS\"");
    if (!seen.slots) err(lastLine ? lastLine : 1, "missing \"slots N\"");
    // Each number was within bounds by itself; only the sum can still be too large. With a limit
    // of 7, say, 5 usable and 3 locked slots would fail here.
    if (level.slots + level.locked > kMaxSlots)
        err(seen.locked ? seen.locked : seen.slots,
            std::to_string(level.slots) + " usable and " + std::to_string(level.locked) +
                " locked slots; the row beside the road holds " + std::to_string(kMaxSlots));
    // Vehicles waiting in garages count like those on the lot.
    std::size_t total = level.vehicles.size();
    for (auto& g : level.garages) total += g.queue.size();
    if (total == 0 && seen.lot) err(seen.lot, "the level has no vehicle");
    if (total > static_cast<std::size_t>(kMaxVehicles))
        err(seen.lot ? seen.lot : 1,
            std::to_string(total) + " vehicles; a level holds at most " + std::to_string(kMaxVehicles));
}

// Every piece inside the lot and on cells of its own, garages' door spans clear.
void CheckCells(const LevelDef& level, const Problems& err) {
    // Who covers each cell, to name both parties of an overlap.
    std::map<std::pair<int, int>, std::string> owner;
    auto inside = [&](Cell c) { return c.col >= 0 && c.col < level.cols && c.row >= 0 && c.row < level.rows; };
    // Takes cells for one piece and reports at most one problem for it. The first pass looks only
    // at the bounds, so a piece that sticks out of the lot takes no cell and cannot cause overlap
    // reports against others.
    auto claim = [&](const std::vector<Cell>& cells, const std::string& who, int line) {
        for (const Cell& c : cells) {
            if (!inside(c)) {
                err(line, who + ": cell " + CellText(c) + " is outside the " + std::to_string(level.cols) + "x" +
                              std::to_string(level.rows) + " lot");
                return;
            }
        }
        for (const Cell& c : cells) {
            // emplace leaves an existing entry alone, so the piece that came first stays the owner
            // and is the one named in the message.
            auto [it, fresh] = owner.emplace(std::make_pair(c.col, c.row), who);
            if (!fresh) {
                err(line, who + " overlaps " + it->second + " at cell " + CellText(c));
                return;
            }
        }
    };
    // The order of these loops carries the rules. While the door spans are checked, `owner` holds
    // nothing but buildings; the lot vehicles are claimed after that, so one standing on a door
    // span is no overlap.
    for (const GarageDef& g : level.garages) claim({g.cell}, "garage " + g.id, g.line);
    for (const GarageDef& g : level.garages) {
        // Door spans may hold lot vehicles (they block the door) but not
        // another garage or its span.
        for (const Cell& c : DoorSpan(g)) {
            if (!inside(c)) {
                err(g.line, "garage " + g.id + ": its door span reaches cell " + CellText(c) + " outside the lot");
                break;
            }
            auto it = owner.find({c.col, c.row});
            if (it != owner.end()) {
                err(g.line, "garage " + g.id + ": its door span overlaps " + it->second + " at cell " + CellText(c));
                break;
            }
        }
    }
    // Door spans have a map of their own, which lets vehicles share their cells while two garages'
    // spans still may not cross.
    std::map<std::pair<int, int>, std::string> spans;
    for (const GarageDef& g : level.garages)
        for (const Cell& c : DoorSpan(g)) {
            auto [it, fresh] = spans.emplace(std::make_pair(c.col, c.row), g.id);
            if (!fresh && it->second != g.id)
                err(g.line, "garage " + g.id + ": its door span overlaps the span of garage " + it->second);
        }
    for (const VehicleDef& v : level.vehicles) claim(Footprint(v), std::string(KindName(v.kind)) + " " + v.id, v.line);
    // A released vehicle appears on the building's cell and is longer than
    // it, so it reaches into the cell behind. Whatever stands there touches
    // it at once, and the touch knocks it back onto the building's cell,
    // where it stays across the lanes through that cell instead of
    // standing on its door span.
    for (const GarageDef& g : level.garages) {
        Cell s = Step(g.heading);
        // For a garage at (3, 2) facing up this is (3, 3). At the edge of the lot it falls
        // outside, where no piece holds a cell.
        Cell behind{g.cell.col - s.col, g.cell.row - s.row};
        auto it = owner.find({behind.col, behind.row});
        std::string who = it != owner.end() ? it->second : "";
        if (who.empty())
            if (auto sp = spans.find({behind.col, behind.row}); sp != spans.end())
                who = "the door span of garage " + sp->second;
        if (!who.empty())
            err(g.line, "garage " + g.id + ": cell " + CellText(behind) + " behind its building must stay empty, but " +
                            who + " stands there");
    }
    // The building does not stop a vehicle, so one leaving the door span
    // towards it drives through the building just as the next vehicle
    // comes out, and the two knock each other back.
    for (const GarageDef& g : level.garages) {
        Cell s = Step(g.heading);
        for (const std::string& id : DoorBlockers(level, g))
            for (const VehicleDef& v : level.vehicles) {
                Cell f = Step(v.heading);
                // Heading into the building means stepping exactly against the garage's own step.
                // For a garage facing up, (0, -1), that is a vehicle facing down, (0, 1); one
                // standing across the door passes.
                if (v.id == id && f.col == -s.col && f.row == -s.row)
                    err(v.line, std::string(KindName(v.kind)) + " " + v.id + ": it stands on the door span of garage " +
                                    g.id + " and must not head into the building");
            }
    }
}

// The hand switches each vehicle's collider on only when its turn comes, and
// a switched-off collider is invisible to the obstacle ray: a later vehicle in
// an earlier one's lane would be driven through.
void CheckTutorialLanes(const LevelDef& level, int tutorialLine, const std::vector<std::string>& errors,
                        const Problems& err) {
    // The pointers lead into level.vehicles, which does not change while this function runs.
    std::map<std::string, const VehicleDef*> byId;
    for (const VehicleDef& v : level.vehicles) byId[v.id] = &v;
    std::map<std::string, std::size_t> order;
    // Gives each id its place in the tap order, stopping at the first unknown or repeated one.
    for (std::size_t i = 0; i < level.tutorial.size(); ++i) {
        const std::string& id = level.tutorial[i];
        if (!byId.count(id)) {
            err(tutorialLine, "tutorial: \"" + id + "\" is no lot vehicle");
            break;
        }
        if (!order.emplace(id, i).second) {
            err(tutorialLine, "tutorial: " + id + " named twice");
            break;
        }
    }
    // `errors` is the list `err` appends to. If the loop above found a problem this one does not
    // start, so each lookup in byId finds a vehicle, and the first blocked lane ends it too.
    for (std::size_t i = 0; errors.empty() && i < level.tutorial.size(); ++i) {
        const VehicleDef& v = *byId[level.tutorial[i]];
        std::vector<Cell> cells = Footprint(v);
        Cell s = Step(v.heading);
        // Footprint lists cells by rising column or row, so the front is the last cell when facing
        // right or down and the first when facing left or up.
        Cell front = (s.col > 0 || s.row > 0) ? cells.back() : cells.front();
        bool hit = false;
        for (Cell c{front.col + s.col, front.row + s.row};
             !hit && c.col >= 0 && c.col < level.cols && c.row >= 0 && c.row < level.rows;
             c = {c.col + s.col, c.row + s.row})
            for (const VehicleDef& o : level.vehicles) {
                auto later = order.find(o.id);
                // Only vehicles later in the tutorial matter. With the order A, B, C, the lane of
                // B is checked for C alone: A has had its turn, and vehicles outside the tutorial
                // are passed over.
                if (later == order.end() || later->second <= i) continue;
                std::vector<Cell> oc = Footprint(o);
                if (std::find(oc.begin(), oc.end(), c) != oc.end()) {
                    err(tutorialLine, "tutorial: " + o.id + " comes after " + v.id +
                                          " but stands in its lane at cell " + CellText(c));
                    // Ends the walk along this lane as well, so one blocker is reported once and
                    // not for each cell it covers.
                    hit = true;
                    break;
                }
            }
    }
}

}  // namespace

ParseResult ParseLevel(const std::string& text, const std::string& file) {
    ParseResult out;
    LevelDef level;
    level.file = file;
    // Writes straight into the result's error list, which the tests further down read to decide
    // whether to go on.
    const Problems err{file, out.errors};
    SeenOn seen;
    std::set<std::string> ids;

    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A '#' starts a comment anywhere in the line, also after a statement.
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream ls(raw);
        std::vector<std::string> w;
        // Splitting on whitespace also drops the carriage return that a file with Windows line
        // ends leaves on each line.
        for (std::string t; ls >> t;) w.push_back(t);
        if (w.empty()) continue;
        Statement(level, seen, ids, err, lineNo, std::move(w)).Read();
    }
    CheckTotals(level, seen, lineNo, err);
    // Without a lot there are no bounds to check against, and the missing statement has been
    // reported already.
    if (seen.lot && level.cols > 0) CheckCells(level, err);
    // The lane check presumes pieces that are inside the lot and do not overlap, so it runs only
    // when nothing has gone wrong before.
    if (seen.tutorial && out.errors.empty()) CheckTutorialLanes(level, seen.tutorial, out.errors, err);
    if (out.errors.empty()) out.level = std::move(level);
    return out;
}

ParseResult ReadLevelFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened comes back as an ordinary error in the result, so callers
    // handle it like a faulty level.
    if (!in) {
        ParseResult r;
        r.errors.push_back(path + ": cannot be read");
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseLevel(ss.str(), path);
}

}  // namespace clearlot::levels
