#pragma once
// The scene's one player of sound effects: every clip is a one-shot on
// `audioSource`, so several may overlap.
#include <string>

#include "core/Handle.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/Fields.h"

namespace clearlot {

class SoundController final : public Component {
    CLEARLOT_COMPONENT(SoundController)
public:
    static inline Handle<SoundController> Instance;

    Handle<AudioSource> audioSource;
    std::string tapSound;
    std::string buttonSound;
    std::string hitSound;
    std::string sort;
    std::string full;
    std::string win;
    std::string fail;
    std::string nocoinPOP;
    std::string moving;
    bool isSortSoundPlaying = false;
    bool isFullSoundPlaying = false;

    void Describe(FieldVisitor& f) override {
        f("audioSource", audioSource);
        f("tapSound", tapSound);
        f("buttonSound", buttonSound);
        f("hitSound", hitSound);
        f("sort", sort);
        f("full", full);
        f("win", win);
        f("fail", fail);
        f("nocoinPOP", nocoinPOP);
        f("moving", moving);
    }
    void OnCreate() override { Instance = Handle<SoundController>(this); }

    void PlayOneShot(const std::string& clip, float volume = 1);
    // Guarded like PlayFullSound; nothing in the game calls it.
    void PlaySortSound();
    // Vehicles that set off together sound once: the guard holds for one `full` clip.
    void PlayFullSound();

private:
    float FullClipLength() const;
};

}  // namespace clearlot
