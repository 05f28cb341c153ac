/*
 * Runs a game without a window: Attach hands the engine its muted audio and fixed device, then Run
 * steps the runner in one of three ways (solved by autoplay, plain, or checked) and returns the
 * exit status.
 */
#include "frontends/headless/HeadlessFrontEnd.h"

#include <cstdio>

#include "game/Invariants.h"
#include "engine/Engine.h"
#include "engine/Services.h"
#include "game/FixedStepRunner.h"
#include "levels/AutoPlay.h"

namespace clearlot::headless {

void HeadlessFrontEnd::Attach(FixedStepRunner& runner) {
    // The engine gets plain pointers into this object, so it must outlive the engine's use of
    // them.
    runner.engine().services().audio = &audio_;
    runner.engine().services().device = &device_;
}

int HeadlessFrontEnd::Run(FixedStepRunner& runner, const CommandLine& options) {
    Engine& engine = runner.engine();
    if (options.autoplay) {
        // Without --until, autoplay plays the level out, however long it takes.
        if (!options.untilGiven) return levels::AutoPlay(runner, kAutoplayLimit, options.checkInvariants, true);
        return levels::AutoPlay(runner, options.untilSeconds, options.checkInvariants);
    }
    if (!options.checkInvariants) {
        runner.RunUntil(options.untilSeconds);
        return 0;
    }
    int status = 0;
    // The callback returns true to go on; the first broken invariant sets the status and returns
    // false.
    runner.RunUntil(options.untilSeconds, [&] {
        auto broken = FirstBrokenInvariant(engine);
        if (!broken) return true;
        std::fprintf(stderr, "clearlot: invariant %s broken at frame %lld\n", broken->c_str(),
                     static_cast<long long>(engine.clock().frameCount));
        status = kBrokenInvariant;
        return false;
    });
    return status;
}

}  // namespace clearlot::headless
