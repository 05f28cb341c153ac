#pragma once
// The headless front end: no window and no sound device, a virtual clock that
// advances one fixed step at a time as fast as the machine allows. What CI,
// the tools and the benchmarks run.
#include "frontends/common/ClipLengths.h"
#include "frontends/common/CommandLine.h"
#include "frontends/common/HouseAds.h"

namespace clearlot {
class FixedStepRunner;
}

namespace clearlot::headless {

// Exit statuses beyond the shared "bad input" (2).
constexpr int kBrokenInvariant = 3;
// How long --autoplay without --until may take to play a level out: the
// largest level wins in under two simulated minutes.
constexpr double kAutoplayLimit = 600;

class HeadlessFrontEnd {
public:
    // `audio` knows the real clips' lengths: headless plays nothing, but
    // the game's sound guards must time out as they do with sound.
    explicit HeadlessFrontEnd(MutedAudio audio) : audio_(std::move(audio)) {}

    // Installs the muted audio and the fixed device; call before the runner starts.
    void Attach(FixedStepRunner& runner);
    // Runs until --until of real time: plainly, checking the board's
    // invariants after every step, or played by the solver (--autoplay).
    // Returns the exit status.
    int Run(FixedStepRunner& runner, const CommandLine& options);

private:
    MutedAudio audio_;
    FixedDevice device_;
};

}  // namespace clearlot::headless
