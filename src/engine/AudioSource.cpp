/*
 * Plays one tracked voice per source through the audio service and works out from the clock
 * whether it is still sounding. Play replaces the current voice and records its start and length;
 * isPlaying compares these with real time, and Stop relies on that answer.
 */
#include "engine/AudioSource.h"

#include "engine/Engine.h"
#include "engine/Fields.h"
#include "engine/Log.h"
#include "engine/Services.h"

namespace clearlot {

void AudioSource::Describe(FieldVisitor& f) {
    f("clip", clip);
    f("volume", volume);
    f("loop", loop);
    f("playOnEnable", playOnEnable);
}

IAudio& AudioSource::audio() const { return *engine().services().audio; }

void AudioSource::OnEnable() {
    if (playOnEnable) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return;
    // Comes before the clip check, so Play() with an empty clip still silences the old voice.
    Stop();
    if (clip.empty()) {
        engine().log().Warning("AudioSource on \"" + object().Path() + "\": Play() with no clip");
        return;
    }
    voice_ = audio().StartVoice(clip, volume, loop);
    hasVoice_ = true;
    voiceLoops_ = loop;
    voiceStart_ = engine().clock().realTime;
    voiceLength_ = loop ? 0 : audio().ClipLength(clip);
}

// Does not ask whether the source is active, because OnDisable arrives after SetEnabled has
// already cleared the enabled state.
void AudioSource::Stop() {
    if (!hasVoice_) return;
    // A voice that already ran out is the device's to forget; its id may be reused.
    if (isPlaying()) audio().StopVoice(voice_);
    // Cleared last, since isPlaying() answers false without it.
    hasVoice_ = false;
}

bool AudioSource::isPlaying() const {
    if (!hasVoice_) return false;
    if (voiceLoops_) return true;
    // A 2 second clip started at 10.0 counts as playing until just before 12.0.
    return engine().clock().realTime - voiceStart_ < static_cast<double>(voiceLength_);
}

void AudioSource::PlayOneShot(const std::string& oneShotClip, float volumeScale) {
    if (!isActiveAndEnabled() || oneShotClip.empty()) return;
    audio().PlayOneShot(oneShotClip, volume * volumeScale);
}

float AudioSource::ClipLength(const std::string& anyClip) const { return audio().ClipLength(anyClip); }

}  // namespace clearlot
