#pragma once
// The device services of the window front end: sound through SDL's audio device,
// vibration through SDL's haptic devices, and facts about the machine.
//
// Clips are WAV files named after the clip ("tap.wav") in a sounds folder.
// Their lengths are read from the files themselves, so they are known (and
// the game's sound guards time out right) even when no sound device opens
// and the game plays muted.
#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontends/common/ClipLengths.h"
#include "frontends/desktop/Mixer.h"
#include "platform/Audio.h"
#include "platform/Device.h"
#include "platform/Haptics.h"

namespace clearlot::desktop {

using clearlot::WavSeconds;

class SdlAudio final : public IAudio {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Reads the length of every "*.wav" of `soundDir` and tries to open the
    // sound device; each clip's samples are read when it first plays, so a
    // start pays only for the clips it sounds. Returns a one-line note for the
    // log when something is amiss (no device, a clip that is not PCM WAV);
    // empty when all is well.
    std::string Open(const std::string& soundDir);

    void PlayOneShot(const std::string& clip, float volume) override;
    int StartVoice(const std::string& clip, float volume, bool loop) override;
    void StopVoice(int voice) override;
    float ClipLength(const std::string& clip) const override;

    // For the end of the process: the device falls silent at once and is
    // left open for the exit to take down. Closing it would first let SDL
    // play out two more buffers of silence, 23 ms that every quit waited for.
    // Nothing is mixed afterwards, so nothing of this object is touched again.
    void SilenceForExit();
    bool leftForExit() const { return leftForExit_; }

    bool deviceOpen() const { return deviceOpen_; }
    std::size_t clipCount() const { return lengths_.size(); }
    int playsRequested() const { return plays_; }
    // Channels sounding right now (one-shots not yet finished, loops).
    int voicesPlaying() const;

private:
    int Play(const std::string& clip, float volume, bool loop);
    std::shared_ptr<const ClipSamples> Samples(const std::string& clip);
    static void Fill(void* self, Uint8* stream, int bytes);

    bool deviceOpen_ = false;
    bool leftForExit_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::map<std::string, float> lengths_;
    std::string soundDir_;
    std::map<std::string, std::shared_ptr<const ClipSamples>> clips_;  // null for a clip that would not load
    std::vector<MixerChannel> channels_;                               // the audio thread's, under the device's lock
    std::vector<int> channelVoice_;                                    // which voice each channel last started
    int nextVoice_ = 1;
    int plays_ = 0;
};

class SdlHaptics final : public IHaptics {
public:
    ~SdlHaptics() override;
    void Initialize() override;
    void Vibrate(int milliseconds) override;

    // What the game asked for, device or not.
    int pulses() const { return pulses_; }
    int lastPulseMs() const { return lastMs_; }
    int initializations() const { return initializations_; }
    bool hasDevice() const { return device_ != nullptr; }

private:
    SDL_Haptic* device_ = nullptr;
    bool subsystem_ = false;
    int pulses_ = 0, lastMs_ = 0, initializations_ = 0;
};

class SdlDevice final : public IDevice {
public:
    int SystemMemoryMB() const override;
    // Asked every frame; the interfaces are looked at again at most once a second.
    Reachability InternetReachability() const override;
    LocalDateTime LocalNow() const override;
    void OpenURL(const std::string& url) override;

private:
    mutable Reachability reach_ = Reachability::NotReachable;
    mutable Uint64 reachAt_ = 0;
    mutable bool reachKnown_ = false;
};

}  // namespace clearlot::desktop
