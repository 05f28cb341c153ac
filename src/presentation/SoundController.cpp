/*
 * Plays clips through the audio source, if there is one.
 */
#include "presentation/SoundController.h"

namespace clearlot {

void SoundController::PlayOneShot(const std::string& clip, float volume) {
    if (audioSource) audioSource->PlayOneShot(clip, volume);
}

void SoundController::PlayFullSound() {
    if (isFullSoundPlaying) return;
    PlayOneShot(full, 1);
    isFullSoundPlaying = true;
    // Repeat calls are ignored until the clip's length has passed; without a source the wait is 0.
    float length = audioSource ? audioSource->ClipLength(full) : 0.0f;
    CallAfter(length, [this] { isFullSoundPlaying = false; });
}

}  // namespace clearlot
