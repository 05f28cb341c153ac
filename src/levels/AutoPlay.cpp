/*
 * Plays the running level to an end on its own. It waits for the passenger queue to be laid out,
 * reads the board into a model, has the solver choose a line of taps, replays those taps on the
 * real game and then logs how the game itself came out. One check goes along with each of these
 * stretches of stepping, and the status it sets becomes the return value.
 */
#include "levels/AutoPlay.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "game/board/BoardState.h"
#include "game/board/GameManager.h"
#include "game/Invariants.h"
#include "engine/Log.h"
#include "levels/Solver.h"
#include "game/passengers/PlayerManager.h"

namespace clearlot::levels {

namespace {

// Stream formatting drops trailing zeros, so 90 seconds reads "90", where std::to_string would
// give "90.000000".
std::string FormatSeconds(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str();
}

}  // namespace

int AutoPlay(FixedStepRunner& runner, double untilSeconds, bool checkInvariants, bool stopOnceDecided) {
    Engine& engine = runner.engine();
    int status = 0;
    // Returns true while the run may go on. The first broken invariant is latched in status, so
    // later calls return false without testing again and the message is printed once.
    auto check = [&] {
        if (!checkInvariants || status) return status == 0;
        if (auto broken = FirstBrokenInvariant(engine)) {
            std::fprintf(stderr, "clearlot: invariant %s broken at frame %lld\n", broken->c_str(),
                         static_cast<long long>(engine.clock().frameCount));
            status = 3;
        }
        return status == 0;
    };
    // The launch scene may hand over to a level: wait for a laid-out queue.
    runner.RunUntil(untilSeconds, [&] {
        PlayerManager* pm = PlayerManager::instance.get();
        return check() && !(pm && pm->LayoutStarted());
    });
    if (status) return status;
    PlayerManager* pm = PlayerManager::instance.get();
    if (!pm || !pm->LayoutStarted()) {
        engine.log().Warning("autoplay: no level came up before --until");
        // A run in which no level appears earns a warning and does not count as a failure.
        return 0;
    }
    std::string error;
    auto model = ReadModel(engine, &error);
    if (!model) {
        engine.log().Error("autoplay: " + error);
        // Without a model there is nothing to tap, yet the game still runs towards the limit so
        // that its invariants keep being checked.
        runner.RunUntil(untilSeconds, check);
        return status;
    }
    Solution s = Solve(*model);
    engine.log().Info("autoplay: the solver plans " +
                      std::string(s.won       ? "a win"
                                  : s.decided ? "no win"
                                              : "no win found") +
                      " in " + std::to_string(s.taps.size()) + " taps, boarding " + std::to_string(s.boarded) + " of " +
                      std::to_string(model->queue.size()) + " passengers");
    ReplayOptions o;
    o.limitSeconds = untilSeconds;
    o.afterStep = check;
    ReplayResult played = Replay(runner, TapTargets(*model, s.taps), o);
    if (status) return status;
    GameManager* gm = GameManager::instance.get();
    auto decided = [&] { return played.won || played.lost || (gm && (gm->GetAlreaduCalled() || gm->gameOver)); };
    // With a limit of 60, a level found decided at 42 seconds runs on to 45, and one decided at 58
    // stops at 60.
    if (stopOnceDecided && decided())
        runner.RunUntil(std::min(untilSeconds, engine.clock().realTime + kDecidedTail), check);
    else runner.RunUntil(untilSeconds, check);
    // The closing line tells what the game did, which is what counts: the
    // model may be wrong about a level, and then this is where it shows.
    gm = GameManager::instance.get();
    // A win outranks a loss when both were noted.
    bool won = played.won || (gm && gm->GetAlreaduCalled());
    bool lost = !won && (played.lost || (gm && gm->gameOver));
    std::string line = "autoplay: the game was " +
                       std::string(won    ? "won"
                                   : lost ? "lost"
                                          : "neither won nor lost") +
                       " after " + std::to_string(played.tapsDelivered) + " of " + std::to_string(s.taps.size()) +
                       " taps";
    // Fewer taps delivered than planned, or a board still in motion, counts as unfinished; only a
    // finished replay can speak against the model.
    const bool stillPlaying = played.tapsDelivered < static_cast<int>(s.taps.size()) || !BoardState::AtRest(engine);
    if (!won && !lost && stillPlaying)
        // Time ran out while the level was still being played: not the model's fault.
        engine.log().Warning(line + " by --until " + FormatSeconds(untilSeconds) +
                             " s; a larger --until gives the level time to finish");
    else if (s.won && !won) engine.log().Warning(line + "; the solver's model of this level disagrees with the game");
    else engine.log().Info(line);
    return status;
}

}  // namespace clearlot::levels
