#pragma once
// Sums the clips that are playing into one stream of 16-bit stereo samples:
// what the sound device's callback asks for. A clip plays on a channel of its
// own, at its channel's volume, once or looping; the sum saturates rather
// than wraps, so a loud moment clips instead of cracking.
//
// The game's sounds are short PCM clips already at the mixing rate, so this is
// all the mixing they need; it keeps the window from mapping a general audio
// library and its dozens of codec libraries at every start.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace clearlot::desktop {

// Interleaved stereo samples (left, right, left, ...).
using ClipSamples = std::vector<std::int16_t>;

struct MixerChannel {
    std::shared_ptr<const ClipSamples> clip;  // null while the channel is free
    std::size_t at = 0;                       // next sample of `clip`
    int volume = kFullVolume;                 // 0 .. kFullVolume
    bool loop = false;

    static constexpr int kFullVolume = 128;
};

// Fills `out` with the sum of every busy channel and moves them on; a channel
// whose clip ran out (and does not loop) is freed.
void MixChannels(std::span<MixerChannel> channels, std::span<std::int16_t> out);

}  // namespace clearlot::desktop
