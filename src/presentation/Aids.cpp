/*
 * Small scene helpers that work independently of each other. Some act once on the first frame,
 * others poll every frame or run a timed routine from their first frame on.
 */
#include "presentation/Aids.h"

#include <cstdio>

#include "engine/Engine.h"

namespace clearlot {

void BillBoard::OnFirstFrame() {
    // The camera's rotation is copied once, so a camera that turns later is not followed.
    cam = Handle<Camera>(Camera::Main(engine()));
    if (cam) object().SetRotation(cam->object().rotation());
}

void AudioManager::OnFirstFrame() { object().MarkSurvivesSceneLoad(); }

void FrameRateDisplay::OnFirstFrame() {
    lastInterval = engine().clock().realTime;
    frames = 0;
}

void FrameRateDisplay::OnFrame() {
    ++frames;
    double now = engine().clock().realTime;
    // Divides by the time really passed, not by updateInterval: 33 frames in 0.55 s show 60.00.
    if (now > lastInterval + updateInterval) {
        framesPerSecond = frames / (now - lastInterval);
        lastInterval = now;
        frames = 0;
        if (showFramerate && fpsText) {
            char buf[48];
            std::snprintf(buf, sizeof buf, "FPS: %.2f", framesPerSecond);
            fpsText->text = buf;
        }
    }
}

void EnableComponentsInOrder::OnFirstFrame() {
    delay = delayValue;
    StartRoutine(Reveal());
}

Routine EnableComponentsInOrder::Reveal() {
    co_await WaitRealSeconds(startDelayValue);
    co_await WaitRealSeconds(delay);
    // With a start delay of 1 s and a delay of 0.5 s the objects appear at 1.5, 2.0 and 2.5 s; an
    // empty entry still takes up its turn.
    for (auto& o : componentsToEnableWithDelay) {
        if (o) o->SetActive(true);
        co_await WaitRealSeconds(delay);
    }
    co_await NextFrame();
    finished_ = true;
}

}  // namespace clearlot

namespace clearlot {

void TextMirror::OnFrame() {
    Text* own = object().GetComponent<Text>();
    if (own && source && own->text != source->text) own->text = source->text;
}

}  // namespace clearlot
