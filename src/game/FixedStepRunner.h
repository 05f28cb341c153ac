#pragma once
// One Engine and the fixed-step loop around it: the only way any front end
// steps the game. The headless front end runs it on a virtual clock; the
// window and the browser feed it wall-clock time through Advance() and get
// exactly the same steps, taps and events.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/ScriptedTap.h"
#include "platform/Backends.h"
#include "game/feedback/Settings.h"

namespace clearlot {

class FixedStepRunner {
public:
    // Registers the game's component kinds, so that scene files can name them.
    explicit FixedStepRunner(std::uint64_t seed);

    Engine& engine() { return engine_; }

    // Taps to deliver by real time, in non-decreasing order of seconds.
    void SetTaps(std::vector<ScriptedTap> taps);

    // Reads the build list and loads `scene` from `assets`; `prefs` may be
    // null (nothing is stored). Preference writes stay suspended until the
    // scene is in, so a run that fails here leaves no file behind. On failure
    // returns false with one line naming the file, object and field.
    bool Start(IAssetSource& assets, IPrefsBackend* prefs, int scene, std::string* error);

    // One step of Engine::kFixedStep. Taps whose time falls within this step
    // (real time after it >= their seconds) are queued just before it.
    void StepOnce();
    // Steps until real time reaches `realSeconds` (rounded to whole steps).
    void RunUntil(double realSeconds);
    // The same, asking `afterStep` after every step; stops early when it returns false.
    void RunUntil(double realSeconds, const std::function<bool()>& afterStep);
    // Adds wall-clock seconds and runs the fixed steps they complete: at most
    // kMaxStepsPerAdvance (a stalled machine must not spiral; the backlog is
    // dropped), never a step past `lastFrame`. Returns the steps run. This is
    // how a front end that draws in real time (the window, the browser) steps.
    static constexpr int kMaxStepsPerAdvance = 12;
    int Advance(double wallSeconds, int maxSteps = kMaxStepsPerAdvance, std::int64_t lastFrame = INT64_MAX);

    // Taps not yet delivered.
    std::size_t pendingTapCount() const { return taps_.size() - nextTap_; }

private:
    // Before the engine, so they outlive its teardown, which may still stop voices.
    std::unique_ptr<GatedAudio> audioGate_;
    std::unique_ptr<GatedHaptics> hapticsGate_;
    Engine engine_;
    std::vector<ScriptedTap> taps_;
    std::size_t nextTap_ = 0;
    double accumulated_ = 0;
};

}  // namespace clearlot
