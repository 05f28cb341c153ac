/*
 * Answers taps with a device pulse, a one-shot clip and a shake; without a current SoundController
 * the clip is skipped, while pulse and shake still happen.
 */
#include "game/feedback/Feedback.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Services.h"
#include "game/feedback/FeelEffects.h"
#include "game/feedback/SoundController.h"

namespace clearlot::feedback {

void Haptic(Engine& engine, int milliseconds) {
    engine.services().haptics->Vibrate(milliseconds);
    // Emitted unconditionally, so a device that ignores the pulse leaves the log the same.
    engine.events().Emit("haptic", {{"ms", milliseconds}});
}

void ButtonSound(float volume) {
    if (SoundController* s = SoundController::Instance.get()) s->PlayOneShot(s->buttonSound, volume);
}

void Denied(Engine& engine, SceneObject& tapped) {
    // The popups' own "no" sound, softer: the same clip says "not now" everywhere.
    if (SoundController* s = SoundController::Instance.get()) s->PlayOneShot(s->nocoinPOP, 0.5f);
    Haptic(engine);
    engine.services().stores.Get<FeelEffects>().Shaken(engine.clock().gameTime, tapped, false);
}

}  // namespace clearlot::feedback
