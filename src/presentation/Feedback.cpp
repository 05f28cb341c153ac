/*
 * Gives touch and sound feedback: a vibration is also logged as an event, while a button sound is
 * dropped when no sound controller exists.
 */
#include "presentation/Feedback.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Services.h"
#include "presentation/SoundController.h"

namespace clearlot::feedback {

void Haptic(Engine& engine, int milliseconds) {
    engine.services().haptics->Vibrate(milliseconds);
    engine.events().Emit("haptic", {{"ms", milliseconds}});
}

void ButtonSound(float volume) {
    if (SoundController* s = SoundController::Instance.get()) s->PlayOneShot(s->buttonSound, volume);
}

}  // namespace clearlot::feedback
