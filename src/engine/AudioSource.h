#pragma once
// A sound player on a scene object, through the audio service
// (engine.services().audio).
//
// Play() starts one voice for `clip` (restarting it if one is already going);
// switching the component off or hiding its object stops that voice, and
// enabling it again with playOnEnable plays it again. A voice that does not
// loop counts as playing for the clip's length of real time (a clip of unknown
// length, 0, never counts as playing). One-shots overlap, belong to nobody and
// are not stopped; their volume is the given one times the source's.
// A switched-off or hidden source plays nothing.
#include <string>

#include "engine/Component.h"

namespace clearlot {

class IAudio;

class AudioSource final : public Component {
    CLEARLOT_COMPONENT(AudioSource)
public:
    std::string clip;
    float volume = 1;
    bool loop = false;
    bool playOnEnable = false;

    void Describe(FieldVisitor& f) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroyed() override { Stop(); }

    void Play();
    void Stop();
    void PlayOneShot(const std::string& oneShotClip, float volumeScale = 1);
    bool isPlaying() const;

    float ClipLength() const { return ClipLength(clip); }
    float ClipLength(const std::string& anyClip) const;

private:
    IAudio& audio() const;
    bool hasVoice_ = false;
    int voice_ = 0;
    bool voiceLoops_ = false;
    double voiceStart_ = 0;  // real time
    float voiceLength_ = 0;
};

}  // namespace clearlot
