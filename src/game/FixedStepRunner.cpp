/*
 * Drives one Engine in fixed steps. Start prepares it in a set order: asset source, build list,
 * preferences, feedback gates, then the scene. After that RunUntil and Advance both go through
 * StepOnce, which queues the taps that are due and then steps the engine, so a tap lands in the
 * same step whichever loop is running. The shared state is small: nextTap_ marks how much of the
 * tap list is used up, and accumulated_ holds wall time not yet turned into steps.
 */
#include "game/FixedStepRunner.h"

#include "engine/Services.h"

#include "core/MessageText.h"

#include <cmath>
#include <cstdint>

#include "engine/ComponentRegistry.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "game/GameRegistry.h"
#include "game/SceneAudit.h"
#include "game/feedback/FeelEffects.h"

namespace clearlot {

// The scene callback captures this, so the runner has to stay at one address for as long as its
// engine can load scenes.
FixedStepRunner::FixedStepRunner(std::uint64_t seed) : engine_(seed) {
    RegisterGameComponents(engine_.registry());
    engine_.onSceneLoaded = [this](int) {
        ReportMissingManagers(engine_);
        engine_.services().stores.Get<FeelEffects>().SceneChanged(engine_.clock().gameTime);
    };
}

void FixedStepRunner::SetTaps(std::vector<ScriptedTap> taps) {
    taps_ = std::move(taps);
    nextTap_ = 0;
}

bool FixedStepRunner::Start(IAssetSource& assets, IPrefsBackend* prefs, int scene, std::string* error) {
    engine_.SetAssetSource(&assets);
    if (!engine_.LoadBuildList(error)) return false;
    if (scene < 0 || scene >= engine_.sceneCount()) {
        if (error)
            *error = "--scene " + std::to_string(scene) + ": no such scene; build.json lists " +
                     std::to_string(engine_.sceneCount()) + " (0 to " + std::to_string(engine_.sceneCount() - 1) + ")";
        return false;
    }
    engine_.prefs().SetWritesSuspended(true);
    engine_.prefs().Attach(prefs, &engine_.log());
    // The player's sound and haptic switches stand in front of whatever devices the front end gave.
    Services& services = engine_.services();
    // The cast check matters when Start runs again on the same services: without it the gate would
    // be wrapped in a second gate.
    if (services.audio && !dynamic_cast<GatedAudio*>(services.audio)) {
        audioGate_ = std::make_unique<GatedAudio>(*services.audio, engine_.prefs());
        services.audio = audioGate_.get();
    }
    if (services.haptics && !dynamic_cast<GatedHaptics*>(services.haptics)) {
        hapticsGate_ = std::make_unique<GatedHaptics>(*services.haptics, engine_.prefs());
        services.haptics = hapticsGate_.get();
    }
    if (!engine_.LoadSceneNow(scene, error)) return false;
    engine_.prefs().SetWritesSuspended(false);
    return true;
}

void FixedStepRunner::StepOnce() {
    // Real time at the end of this step, with a small margin for rounding. From time 0 the step
    // ends at 1/120 s, about 0.0083, so a tap at 0.005 goes in now and one at 0.01 waits for the
    // next step.
    double reached = engine_.clock().realTime + Engine::kFixedStep + Engine::kTimeEpsilon;
    while (nextTap_ < taps_.size() && taps_[nextTap_].seconds <= reached) {
        const ScriptedTap& tap = taps_[nextTap_++];
        // nextTap_ has already moved on, so a target that is refused is reported once and not
        // tried again.
        if (!engine_.input().QueueScriptedTap(tap.target))
            engine_.log().Error("taps line " + std::to_string(tap.line) + ": target \"" + Echo(tap.target) +
                                "\" is not a tap target");
    }
    engine_.Step(Engine::kFixedStep);
}

void FixedStepRunner::RunUntil(double realSeconds) { RunUntil(realSeconds, nullptr); }

// The target counts from frame 0, not from now: 0.5 s means frame 60, and a clock already there
// runs nothing. The 1e-6 keeps rounding noise just above 60 from becoming a 61st step.
void FixedStepRunner::RunUntil(double realSeconds, const std::function<bool()>& afterStep) {
    // Counting steps, not summing seconds, keeps their number exact: every
    // step of this runner is one kFixedStep, so step N ends at N / 120 s.
    double steps = std::ceil(realSeconds / Engine::kFixedStep - 1e-6);
    // Written as a negated test so that NaN returns here too, along with zero and negative times.
    if (!(steps > 0)) return;
    // Beyond this a frame counter could not count the steps anyway.
    auto target = steps < 9e18 ? static_cast<std::int64_t>(steps) : INT64_MAX;
    while (engine_.clock().frameCount < target) {
        StepOnce();
        if (afterStep && !afterStep()) return;
    }
}

// Time short of a whole step carries over: 0.02 s runs two steps and leaves about 0.0033 s for the
// next call.
int FixedStepRunner::Advance(double wallSeconds, int maxSteps, std::int64_t lastFrame) {
    if (wallSeconds > 0) accumulated_ += wallSeconds;
    int run = 0;
    while (accumulated_ + Engine::kTimeEpsilon >= Engine::kFixedStep && run < maxSteps &&
           engine_.clock().frameCount < lastFrame) {
        accumulated_ -= Engine::kFixedStep;
        StepOnce();
        ++run;
    }
    // With the default cap, 0.5 s arriving at once owes 60 steps: 12 run and the other 48 are
    // dropped. A remainder of one step or less is kept, and so is time held back by lastFrame.
    if (run == maxSteps && accumulated_ > Engine::kFixedStep) accumulated_ = 0;
    return run;
}

}  // namespace clearlot
