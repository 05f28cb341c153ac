#include "frontends/desktop/Mixer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace clearlot::desktop {

namespace {

// Adds `n` samples of the channel's clip into `sum`, looping or freeing the
// channel at the clip's end.
void AddChannel(MixerChannel& ch, std::int32_t* sum, std::size_t n) {
    const ClipSamples& clip = *ch.clip;
    std::size_t i = 0;
    while (i < n) {
        if (clip.empty()) {
            ch = {};
            return;
        }
        std::size_t run = std::min(n - i, clip.size() - ch.at);
        for (std::size_t k = 0; k < run; ++k) sum[i + k] += clip[ch.at + k] * ch.volume / MixerChannel::kFullVolume;
        i += run;
        ch.at += run;
        if (ch.at < clip.size()) continue;
        if (!ch.loop) {
            ch = {};
            return;
        }
        ch.at = 0;
    }
}

}  // namespace

void MixChannels(std::span<MixerChannel> channels, std::span<std::int16_t> out) {
    // Summed wide and clamped once, so the order of the channels cannot change
    // the result; in blocks on the stack, since this runs on the audio thread.
    constexpr std::size_t kBlock = 1024;
    constexpr std::int32_t kLow = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int16_t>::max();
    std::array<std::int32_t, kBlock> sum;
    for (std::size_t start = 0; start < out.size(); start += kBlock) {
        std::size_t n = std::min(kBlock, out.size() - start);
        std::fill_n(sum.begin(), n, 0);
        for (MixerChannel& ch : channels)
            if (ch.clip) AddChannel(ch, sum.data(), n);
        for (std::size_t k = 0; k < n; ++k) out[start + k] = static_cast<std::int16_t>(std::clamp(sum[k], kLow, kHigh));
    }
}

}  // namespace clearlot::desktop
