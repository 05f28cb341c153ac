#pragma once
// The player's switches for sound, music, haptics and the colour symbols,
// kept in the preference store and applied at once. The sound and haptic
// switches sit in front of the devices themselves (GatedAudio, GatedHaptics),
// so every sound and pulse of the game obeys them without each caller asking;
// the game's own events (and so the event log) are the same either way.
#include <set>
#include <string>
#include <unordered_map>

#include "platform/Audio.h"
#include "platform/Haptics.h"

namespace clearlot {

class Prefs;

namespace settings {
inline constexpr const char* kSound = "Sound";
inline constexpr const char* kMusic = "Music";
inline constexpr const char* kHaptics = "Haptics";
inline constexpr const char* kColorAid = "ColorAid";

// Every switch is on unless the store says 0.
bool IsOn(const Prefs& prefs, const char* key);
void Set(Prefs& prefs, const char* key, bool on);
}  // namespace settings

// Sound effects obey "Sound", music (the clips named as music) obeys "Music".
// Music switched off stops at once and starts again when switched back on.
class GatedAudio final : public IAudio {
public:
    GatedAudio(IAudio& inner, const Prefs& prefs) : inner_(&inner), prefs_(&prefs) {}

    void PlayOneShot(const std::string& clip, float volume) override;
    int StartVoice(const std::string& clip, float volume, bool loop) override;
    void StopVoice(int voice) override;
    float ClipLength(const std::string& clip) const override { return inner_->ClipLength(clip); }

    // Applies the switches to the voices that are playing; call after a change.
    void Refresh();
    static bool IsMusic(const std::string& clip) { return clip == "bgm"; }

private:
    struct Voice {
        std::string clip;
        float volume = 1;
        bool loop = false;
        int inner = -1;  // -1 while silenced
    };
    bool Allowed(const std::string& clip) const;

    IAudio* inner_;
    const Prefs* prefs_;
    std::unordered_map<int, Voice> voices_;
    int nextId_ = 1;
};

class GatedHaptics final : public IHaptics {
public:
    GatedHaptics(IHaptics& inner, const Prefs& prefs) : inner_(&inner), prefs_(&prefs) {}
    void Initialize() override { inner_->Initialize(); }
    void Vibrate(int milliseconds) override;

private:
    IHaptics* inner_;
    const Prefs* prefs_;
};

}  // namespace clearlot
