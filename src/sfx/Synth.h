#pragma once
// The game's sound clips, synthesized from a few oscillators and envelopes:
// the build writes them as WAV files for the window, and the browser makes
// them at start-up instead of downloading them. The same source always gives
// the same samples (noise comes from a fixed LCG), so every front end knows
// the same clip lengths.
#include <cstdint>
#include <string>
#include <vector>

namespace clearlot::sfx {

constexpr int kSampleRate = 44100;

// Every clip the game plays, in a fixed order.
const std::vector<std::string>& ClipNames();

// A clip's samples at kSampleRate, mono, in -1..1, as the WAV file stores
// them (16-bit steps); empty for a name not in ClipNames().
std::vector<std::int16_t> Synthesize(const std::string& name);

// A 16-bit mono PCM WAV file of `samples`.
std::vector<unsigned char> WavBytes(const std::vector<std::int16_t>& samples);

}  // namespace clearlot::sfx
