#pragma once
// Small presentation aids: a one-time billboard turn, the keeper of the music
// object, an optional frames-per-second label and a staged reveal.
#include <string>
#include <vector>

#include "core/Handle.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Routine.h"
#include "engine/UI.h"

namespace clearlot {

// Turns once to the camera's rotation; not updated afterwards.
class BillBoard final : public Component {
    CLEARLOT_COMPONENT(BillBoard)
public:
    Handle<Camera> cam;
    void OnFirstFrame() override;
};

// Keeps its object (the music) alive across scene loads.
class AudioManager final : public Component {
    CLEARLOT_COMPONENT(AudioManager)
public:
    void OnFirstFrame() override;
};

class FrameRateDisplay final : public Component {
    CLEARLOT_COMPONENT(FrameRateDisplay)
public:
    bool showFramerate = true;
    double updateInterval = 0.5;
    double lastInterval = 0;
    int frames = 0;
    double framesPerSecond = 0;
    Handle<Text> fpsText;

    void Describe(FieldVisitor& f) override {
        f("showFramerate", showFramerate);
        f("updateInterval", updateInterval);
        f("fpsText", fpsText);
    }
    void OnFirstFrame() override;
    void OnFrame() override;
};

// Shows a list of objects one after another, on real time.
class EnableComponentsInOrder final : public Component {
    CLEARLOT_COMPONENT(EnableComponentsInOrder)
public:
    double delayValue = 0.02;
    double startDelayValue = 0.01;
    std::vector<Handle<SceneObject>> componentsToEnableWithDelay;
    double delay = 0;  // the built wait, in real seconds

    void Describe(FieldVisitor& f) override {
        f("delayValue", delayValue);
        f("startDelayValue", startDelayValue);
        f("componentsToEnableWithDelay", componentsToEnableWithDelay);
    }
    void OnFirstFrame() override;
    bool finished() const { return finished_; }

private:
    Routine Reveal();
    bool finished_ = false;
};

// Shows what another label shows (a count kept elsewhere, repeated on a
// panel). With countUp above 0 a number that grows counts up to its new value
// over that many seconds of game time, so a reward is seen arriving.
class TextMirror final : public Component {
    CLEARLOT_COMPONENT(TextMirror)
public:
    Handle<Text> source;
    float countUp = 0;

    void Describe(FieldVisitor& f) override {
        f("source", source);
        f("countUp", countUp);
    }
    void OnFrame() override;

private:
    bool counting_ = false;
    double shown_ = 0, from_ = 0;
    long long target_ = 0;
};

}  // namespace clearlot
