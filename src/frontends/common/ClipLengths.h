#pragma once
// Sound clips as the game's timing sees them: a clip's length decides how long
// the game's sound guards hold (one "full" sound for vehicles leaving
// together). A front end without a sound device still has to report the same
// lengths, or its game would differ from one with sound. MutedAudio plays
// nothing and knows every clip's length from the WAV files of a sounds folder.
#include <map>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace clearlot {

// Seconds of sound in a RIFF/WAVE PCM file's bytes; negative when they are not one.
double WavSeconds(const std::vector<unsigned char>& bytes);

// The clip lengths of every "NAME.wav" in `dir`, by NAME. Files that are not
// PCM WAV are left out and named in `skipped`.
std::map<std::string, float> ReadClipLengths(const std::string& dir, std::vector<std::string>* skipped = nullptr);

// The sounds folder: $CLEARLOT_SOUNDS, else "sounds" beside the assets, else `builtIn`.
std::string SoundFolder(const std::string& assetDir, const std::string& builtIn);

class MutedAudio final : public IAudio {
public:
    explicit MutedAudio(std::map<std::string, float> lengths = {}) : lengths_(std::move(lengths)) {}
    // Reads a clip's header from `soundDir` the first time its length is
    // asked for: a short run asks for a few of the clips, and opening every
    // file of the folder was a good part of a headless start.
    static MutedAudio Reading(std::string soundDir);

    void PlayOneShot(const std::string&, float) override {}
    int StartVoice(const std::string&, float, bool) override { return nextVoice_++; }
    void StopVoice(int) override {}
    float ClipLength(const std::string& clip) const override;
    std::size_t clipCount() const { return lengths_.size(); }

private:
    // Lengths known so far; a clip with no readable PCM WAV file is kept as 0.
    mutable std::map<std::string, float> lengths_;
    std::string soundDir_;  // empty: `lengths_` is all there is
    int nextVoice_ = 1;
};

}  // namespace clearlot
