#include "levels/LookaheadPlayer.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "engine/Random.h"

namespace clearlot::levels {

namespace {

constexpr int kWin = INT_MAX;
constexpr int kLoss = INT_MIN;

// How far along a position is: every boarded passenger counts more than any
// number of vehicles standing in the slots, and of two positions with the
// same passengers boarded the one with more free slots is ahead.
int Standing(const ModelGame& g) { return g.boarded() * 16 - g.parked(); }

// The best end of any line of up to `depth` further taps from `g`.
int BestEnd(const ModelGame& g, int depth) {
    if (g.Won()) return kWin;
    // At the end of sight only whether the game goes on counts, not how.
    if (depth == 0) return g.AnyTappable() ? Standing(g) : kLoss;
    const std::vector<int> taps = g.Tappable();
    if (taps.empty()) return kLoss;
    int best = kLoss;
    for (int v : taps) {
        ModelGame next(g);
        next.Tap(v);
        best = std::max(best, BestEnd(next, depth - 1));
        if (best == kWin) break;
    }
    return best;
}

}  // namespace

PlayerGame PlayLookahead(const Model& model, std::uint64_t seed, int depth) {
    Rng rng = RandomService(seed).Stream("lookahead player");
    ModelGame game(model);
    PlayerGame out;
    std::vector<int> chosen;
    for (;;) {
        const std::vector<int> taps = game.Tappable();
        if (taps.empty()) break;
        int best = kLoss;
        chosen.clear();
        for (int v : taps) {
            ModelGame next(game);
            next.Tap(v);
            const int end = BestEnd(next, std::max(depth - 1, 0));
            if (end > best) {
                best = end;
                chosen.clear();
            }
            if (end == best) chosen.push_back(v);
        }
        const int v = chosen[static_cast<std::size_t>(rng.Range(0, static_cast<int>(chosen.size())))];
        game.Tap(v);
        out.taps.push_back(v);
    }
    out.won = game.Won();
    out.boarded = game.boarded();
    return out;
}

}  // namespace clearlot::levels
