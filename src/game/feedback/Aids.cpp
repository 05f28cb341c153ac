/*
 * Independent label and scene helpers that do their setup on the first frame or work every frame.
 * The frame rate label and the staged reveal run on real time, while the mirrored label counts up
 * on game time and gives way to coins flying towards it.
 */
#include "game/feedback/Aids.h"

#include "engine/Engine.h"
#include "engine/Services.h"
#include "game/feedback/FeelEffects.h"

#include <algorithm>
#include <string>

#include <cstdio>

namespace clearlot {

void BillBoard::OnFirstFrame() {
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
    if (now > lastInterval + updateInterval) {
        // Divides by the time really elapsed, not by updateInterval: 31 frames in 0.51 s show
        // 60.78.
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
    // Reveal waits on this copy, so it must be set before the routine starts.
    delay = delayValue;
    StartRoutine(Reveal());
}

Routine EnableComponentsInOrder::Reveal() {
    co_await WaitRealSeconds(startDelayValue);
    // The first object therefore appears after both waits, 0.03 s with the defaults. A null entry
    // still costs its delay.
    co_await WaitRealSeconds(delay);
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
    if (!own || !source) return;
    const std::string& text = source->text;
    // Fewer than 18 digits always fit a long long, so stoll below cannot overflow; a sign or
    // separator makes the text copy verbatim.
    bool number = !text.empty() && text.size() < 18 && text.find_first_not_of("0123456789") == std::string::npos;
    if (countUp <= 0 || !number) {
        counting_ = false;
        if (own->text != text) own->text = text;
        return;
    }
    long long value = std::stoll(text);
    // The comparison is with the number on show, not the target: at 120 on the way to 150, a new
    // 130 just becomes the target.
    if (!counting_ || value < static_cast<long long>(shown_)) {
        // The first value, or one that fell (a purchase), shows at once.
        counting_ = true;
        shown_ = from_ = static_cast<double>(value);
        target_ = value;
    } else if (value != target_) {
        from_ = shown_;
        target_ = value;
    }
    // Coins flying to this label count it up as they land; it shows the credit at once then.
    if (engine().services().stores.Get<FeelEffects>().CounterShows(own, engine().clock().gameTime))
        shown_ = static_cast<double>(target_);
    if (shown_ < static_cast<double>(target_)) {
        // Going from 100 to 150 with countUp 0.5 gives 100 per second, so a 0.02 s frame adds 2;
        // the min stops it at the target.
        double rate = (static_cast<double>(target_) - from_) / countUp;
        shown_ = std::min(static_cast<double>(target_), shown_ + rate * engine().clock().deltaTime);
    }
    std::string out = std::to_string(static_cast<long long>(shown_));
    if (own->text != out) own->text = out;
}

}  // namespace clearlot
