/*
 * Turns a target's text into a GenerateTarget and back. ParseTarget strips comments, splits each
 * line into words and hands them to ReadStatement, which checks the values and stores them; once
 * the lines are read, CheckWholeTarget tests what depends on several statements together. Faults
 * do not stop the reading: they collect in one list through a shared callback, and a target is
 * returned only if that list stays empty. TargetText writes the statements from a filled target.
 */
#include "levels/GenerateTarget.h"

#include <cstdio>
#include <functional>
#include <set>
#include <sstream>

#include "core/Numbers.h"

namespace clearlot::levels {

namespace {

std::optional<int> Whole(const std::string& s, int min, int max) {
    std::uint64_t n = 0;
    if (!ParseDecimalUnsigned(s, static_cast<std::uint64_t>(max), n) || static_cast<int>(n) < min) return std::nullopt;
    return static_cast<int>(n);
}

std::optional<double> Share(const std::string& s) {
    double f = 0;
    if (!ParseDecimalReal(s, f) || f < 0 || f > 1) return std::nullopt;
    return f;
}

// %g keeps six significant digits and no trailing zeros, so a float intensity of 0.3 prints as
// "0.3" although its value as a double is slightly off.
std::string Rate(double r) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", r);
    return buf;
}

}  // namespace

namespace {

using ErrorLine = std::function<void(const std::string&)>;

// One statement of a target, its words in `w`, into `t`.
void ReadStatement(const std::vector<std::string>& w, GenerateTarget& t, const ErrorLine& err) {
    const std::string& key = w[0];
    auto args = [&](std::size_t n, const char* usage) {
        if (w.size() == n + 1) return true;
        err("\"" + key + "\" takes " + usage);
        return false;
    };
    if (key == "lot") {
        if (!args(2, "the columns and rows: lot COLS ROWS")) return;
        auto c = Whole(w[1], 1, kMaxCols), r = Whole(w[2], 1, kMaxRows);
        // Fields are written only once both numbers are good, so a faulty statement leaves the
        // target as it was.
        if (!c || !r) {
            err("lot: " + w[1] + "x" + w[2] + " is not a lot of 1-" + std::to_string(kMaxCols) + " columns and 1-" +
                std::to_string(kMaxRows) + " rows");
            return;
        }
        t.cols = *c;
        t.rows = *r;
    } else if (key == "vehicles") {
        if (!args(3, "the cars, vans and buses: vehicles CARS VANS BUSES")) return;
        auto c = Whole(w[1], 0, kMaxVehicles), v = Whole(w[2], 0, kMaxVehicles), b = Whole(w[3], 0, kMaxVehicles);
        if (!c || !v || !b) {
            err("vehicles: counts must be whole numbers from 0 to " + std::to_string(kMaxVehicles));
            return;
        }
        t.cars = *c, t.vans = *v, t.buses = *b;
    } else if (key == "garage") {
        if (w.size() < 2) {
            err("\"garage\" takes its queued kinds: garage KIND...");
            return;
        }
        // Gathered aside and added only when each kind is known; the first unknown word empties
        // it, so no half-read garage is kept. The order of the words is the order of the queue.
        std::vector<Kind> q;
        for (std::size_t i = 1; i < w.size(); ++i) {
            if (w[i] == "car") q.push_back(Kind::Car);
            else if (w[i] == "van") q.push_back(Kind::Van);
            else if (w[i] == "bus") q.push_back(Kind::Bus);
            else {
                err("garage: unknown kind \"" + w[i] + "\" (car, van or bus)");
                q.clear();
                break;
            }
        }
        if (!q.empty()) t.garages.push_back(q);
    } else if (key == "slots" || key == "locked") {
        if (!args(1, "one number")) return;
        // At least one slot must be usable, while zero locked slots are allowed.
        auto n = Whole(w[1], key == "slots" ? 1 : 0, kMaxSlots);
        if (!n) {
            err(key + ": \"" + w[1] + "\" is not a number of slots up to " + std::to_string(kMaxSlots));
            return;
        }
        (key == "slots" ? t.slots : t.locked) = *n;
    } else if (key == "shuffle") {
        if (!args(1, "an intensity from 0 to 1, or \"off\"")) return;
        if (w[1] == "off") {
            // The intensity keeps its value here; TargetText looks at canShuffle first and then
            // writes "off" in its place.
            t.canShuffle = false;
            return;
        }
        auto f = Share(w[1]);
        if (!f) {
            err("shuffle: \"" + w[1] + "\" is not an intensity from 0 to 1 or \"off\"");
            return;
        }
        t.shuffleIntensity = static_cast<float>(*f);
    } else if (key == "random" || key == "greedy" || key == "lookahead" || key == "perfect") {
        if (!args(1, "a win rate from 0 to 1")) return;
        auto f = Share(w[1]);
        if (!f) {
            err(key + ": \"" + w[1] + "\" is not a win rate from 0 to 1");
            return;
        }
        if (key == "random") t.random = *f;
        else if (key == "greedy") t.greedy = *f;
        else if (key == "lookahead") t.lookahead = *f;
        else t.perfect = *f;
    } else {
        err("unknown statement \"" + key +
            "\" (lot, vehicles, garage, slots, locked, shuffle, random, greedy, lookahead, perfect)");
    }
}

// What only the whole target can tell: the statements it must have, and
// whether its slots and vehicles fit a level.
void CheckWholeTarget(const GenerateTarget& t, const std::set<std::string>& seen, const ErrorLine& err) {
    // seen holds the keywords that occurred, even where their values were rejected, so a faulty
    // "lot" line is not also reported as missing.
    if (!seen.count("lot")) err("missing \"lot COLS ROWS\"");
    if (!seen.count("vehicles")) err("missing \"vehicles CARS VANS BUSES\"");
    if (!seen.count("slots")) err("missing \"slots N\"");
    if (t.slots + t.locked > kMaxSlots)
        err(std::to_string(t.slots) + " usable and " + std::to_string(t.locked) + " locked slots; the row holds " +
            std::to_string(kMaxSlots));
    // Vehicles queued in garages count as well: "vehicles 10 8 3" with "garage van car" makes 21 +
    // 2 = 23, and "vehicles 0 0 0" is accepted if a garage holds one.
    std::size_t total = static_cast<std::size_t>(t.cars + t.vans + t.buses);
    for (auto& g : t.garages) total += g.size();
    if (seen.count("vehicles") && total == 0) err("the target asks for no vehicle");
    if (total > static_cast<std::size_t>(kMaxVehicles))
        err(std::to_string(total) + " vehicles; a level holds at most " + std::to_string(kMaxVehicles));
}

}  // namespace

TargetParse ParseTarget(const std::string& text, const std::string& file) {
    TargetParse out;
    GenerateTarget t;
    t.file = file;
    int lineNo = 0;
    // Captures lineNo by reference, so each message carries the line reached when it is reported.
    const ErrorLine err = [&](const std::string& what) {
        out.errors.push_back(file + ":" + std::to_string(lineNo) + ": " + what);
    };
    std::set<std::string> seen;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        ++lineNo;
        // A # ends the statement anywhere on the line. Lines left without words are skipped below,
        // so ReadStatement can rely on w[0].
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream ls(raw);
        std::vector<std::string> w;
        for (std::string s; ls >> s;) w.push_back(s);
        if (w.empty()) continue;
        // "garage" may repeat, one line for each garage. For other keywords insert reports false
        // the second time, so the first statement stands and the repeat is an error.
        if (w[0] != "garage" && !seen.insert(w[0]).second) {
            err("\"" + w[0] + "\" given twice");
            continue;
        }
        ReadStatement(w, t, err);
    }
    // Faults of the whole target are said at its last line.
    if (lineNo == 0) lineNo = 1;
    CheckWholeTarget(t, seen, err);
    if (out.errors.empty()) out.target = t;
    return out;
}

std::string TargetText(const GenerateTarget& t) {
    std::ostringstream o;
    o << "lot " << t.cols << " " << t.rows << "\n";
    o << "vehicles " << t.cars << " " << t.vans << " " << t.buses << "\n";
    for (auto& g : t.garages) {
        o << "garage";
        for (Kind k : g) o << " " << KindName(k);
        o << "\n";
    }
    o << "slots " << t.slots << "\n";
    if (t.locked) o << "locked " << t.locked << "\n";
    if (!t.canShuffle) o << "shuffle off\n";
    else o << "shuffle " << Rate(t.shuffleIntensity) << "\n";
    if (t.random) o << "random " << Rate(*t.random) << "\n";
    if (t.greedy) o << "greedy " << Rate(*t.greedy) << "\n";
    if (t.lookahead) o << "lookahead " << Rate(*t.lookahead) << "\n";
    // Written in each case, since perfect has a default and is not optional; the other rates
    // appear only when set.
    o << "perfect " << Rate(t.perfect) << "\n";
    return o.str();
}

}  // namespace clearlot::levels
