/*
 * Plays a whole game on a copy of the rules by tapping until no vehicle can drive out, then
 * reports whether it was won, the taps and the passengers boarded. The random and greedy players
 * share one loop and differ only in how the choice is narrowed before the draw; the lookahead
 * player has its own loop elsewhere.
 */
#include "levels/PlayerModels.h"

#include <algorithm>

#include "engine/Random.h"
#include "levels/LookaheadPlayer.h"

namespace clearlot::levels {

const char* PlayerName(PlayerKind kind) {
    switch (kind) {
        case PlayerKind::Random: return "random";
        case PlayerKind::Greedy: return "greedy";
        case PlayerKind::Lookahead: return "lookahead";
    }
    return "?";
}

PlayerGame PlayAs(PlayerKind kind, const Model& model, std::uint64_t seed) {
    if (kind == PlayerKind::Lookahead) return PlayLookahead(model, seed);
    // The stream is named by the player, so the two players of one seed draw
    // independently of each other and of the game.
    Rng rng = RandomService(seed).Stream(kind == PlayerKind::Random ? "random player" : "greedy player");
    ModelGame game(model);
    PlayerGame out;
    std::vector<int> wanted;
    for (;;) {
        std::vector<int> choice = game.Tappable();
        if (choice.empty()) break;
        if (kind == PlayerKind::Greedy) {
            const ColorEnum head = game.Head();
            wanted.clear();
            for (int v : choice)
                if (model.vehicles[static_cast<std::size_t>(v)].color == head) wanted.push_back(v);
            // When no vehicle matches the head's colour, choice stays whole and greedy taps like
            // random.
            if (!wanted.empty()) choice.swap(wanted);
        }
        const int v = choice[static_cast<std::size_t>(rng.Range(0, static_cast<int>(choice.size())))];
        game.Tap(v);
        // Taps are indices into model.vehicles, so they can be replayed on the same model.
        out.taps.push_back(v);
    }
    out.won = game.Won();
    out.boarded = game.boarded();
    return out;
}

}  // namespace clearlot::levels
