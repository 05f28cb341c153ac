#include "game/feedback/SoundController.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/EventLog.h"

namespace clearlot {

void SoundController::PlayOneShot(const std::string& clip, float volume) {
    if (!audioSource || !audioSource->isActiveAndEnabled() || clip.empty()) return;
    audioSource->PlayOneShot(clip, volume);
    // Rounded so that the log reads 0.5, not 0.500000001.
    engine().events().Emit("sound", {{"clip", clip}, {"volume", std::round(volume * 1000.0) / 1000.0}});
}

float SoundController::FullClipLength() const { return audioSource ? audioSource->ClipLength(full) : 0.0f; }

void SoundController::PlaySortSound() {
    if (isSortSoundPlaying) return;
    PlayOneShot(sort, 1);
    isSortSoundPlaying = true;
    // Held for the length of `full`, not `sort`: the two sounds share one rhythm.
    CallAfter(FullClipLength(), [this] { isSortSoundPlaying = false; });
}

void SoundController::PlayFullSound() {
    if (isFullSoundPlaying) return;
    PlayOneShot(full, 1);
    isFullSoundPlaying = true;
    CallAfter(FullClipLength(), [this] { isFullSoundPlaying = false; });
}

}  // namespace clearlot
