/*
 * Builds short sound clips from arithmetic alone and packs them as 16-bit mono WAV data.
 * Synthesize looks a name up in kClips and runs its recipe, which starts from a silent buffer of
 * doubles, mixes tones and noise into it, then scales the peak. Samples stay unbounded while
 * mixing and become 16-bit integers only at the end. WavBytes is a separate step that puts a
 * header in front of those integers. Nothing is cached between calls, and the noise restarts from
 * a fixed state, so a clip repeats exactly within a build.
 */
#include "sfx/Synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace clearlot::sfx {

namespace {

constexpr int kRate = kSampleRate;
constexpr double kPi = 3.14159265358979323846;

using Samples = std::vector<double>;

// Adding 0.5 rounds to the nearest sample, so a product that lands just under a whole number does
// not lose one.
Samples Silence(double seconds) { return Samples(static_cast<std::size_t>(seconds * kRate + 0.5), 0.0); }

// A deterministic noise source: the clips must not change between builds.
struct Noise {
    std::uint32_t state = 0x1234567u;
    double Next() {
        // Unsigned arithmetic wraps by definition, so the sequence needs no overflow check.
        state = state * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, and dividing by 2^23 gives 0 up to just under 2, so
        // the result lies in [-1, 1).
        return (static_cast<double>(state >> 8) / 8388608.0) - 1.0;
    }
};

// Note 69 is 440 Hz and 12 notes make an octave, so 81 gives 880 Hz.
double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Attack, then exponential decay with time constant `decay`.
double Pluck(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    // The level falls to about 37% of its peak `decay` seconds after the attack ends. With a zero
    // attack this line is reached at t = 0 and returns 1, so the division above never sees zero.
    return std::exp(-(t - attack) / decay);
}

// Adds a tone starting at `start` seconds into `out`.
void AddTone(Samples& out, double start, double length, double freq, double gain, double attack, double decay,
             double brightness = 0.3, double freqEnd = -1) {
    std::size_t first = static_cast<std::size_t>(start * kRate);
    // Must come before the subtraction below, which is unsigned and would wrap to a huge length.
    if (first >= out.size()) return;
    // A tone that would run past the clip ends with it, release and all.
    length = std::min(length, static_cast<double>(out.size() - first) / kRate);
    std::size_t count = static_cast<std::size_t>(length * kRate);
    double phase = 0;
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double f = freqEnd > 0 ? freq + (freqEnd - freq) * (t / length) : freq;
        // The phase is summed step by step because the frequency may glide. Computing sin(2 * pi *
        // f * t) with a changing f would bend the pitch wrongly.
        phase += 2 * kPi * f / kRate;
        double v = std::sin(phase) + brightness * std::sin(2 * phase) * 0.5 + brightness * std::sin(3 * phase) * 0.2;
        // A short release at the end keeps every clip free of clicks.
        double release = std::min(1.0, (length - t) / 0.01);
        out[first + i] += gain * v * Pluck(t, attack, decay) * release;
    }
}

// Unlike AddTone, this does not shorten `length` to fit the clip. The fade is timed from the
// length asked for, so start + length must stay within the clip for it to be heard.
void AddNoise(Samples& out, double start, double length, double gain, double attack, double decay, double smoothing,
              Noise& noise) {
    std::size_t first = static_cast<std::size_t>(start * kRate);
    std::size_t count = static_cast<std::size_t>(length * kRate);
    double low = 0;
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // A smaller `smoothing` follows the noise more slowly and sounds duller; 1 would pass it
        // unfiltered.
        low += (noise.Next() - low) * smoothing;  // one-pole low-pass
        double release = std::min(1.0, (length - t) / 0.01);
        out[first + i] += gain * low * Pluck(t, attack, decay) * release;
    }
}

// Scales the loudest sample to `peak` (0..1).
void Normalize(Samples& s, double peak) {
    double m = 0;
    for (double v : s) m = std::max(m, std::fabs(v));
    // A silent clip stays as it is, which also avoids dividing by zero.
    if (m <= 0) return;
    for (double& v : s) v *= peak / m;
}

Samples Tap() {
    Samples s = Silence(0.12);
    AddTone(s, 0, 0.12, 900, 1, 0.002, 0.03, 0.2, 1400);
    Normalize(s, 0.7);
    return s;
}

Samples Button() {
    Samples s = Silence(0.1);
    AddTone(s, 0, 0.1, Midi(81), 1, 0.002, 0.025, 0.5);
    AddTone(s, 0, 0.1, Midi(88), 0.4, 0.002, 0.02, 0.1);
    Normalize(s, 0.6);
    return s;
}

Samples Hit() {
    Samples s = Silence(0.3);
    Noise n;
    AddNoise(s, 0, 0.3, 1, 0.001, 0.05, 0.25, n);
    // The pitch drops from 140 to 60 Hz under the noise burst.
    AddTone(s, 0, 0.3, 140, 1.2, 0.002, 0.07, 0.6, 60);
    Normalize(s, 0.85);
    return s;
}

Samples Sort() {
    Samples s = Silence(0.22);
    AddTone(s, 0, 0.22, Midi(79), 0.8, 0.003, 0.05, 0.2);
    AddTone(s, 0.06, 0.16, Midi(84), 1, 0.003, 0.06, 0.2);
    Normalize(s, 0.6);
    return s;
}

Samples Full() {
    Samples s = Silence(0.7);
    const double notes[] = {72, 76, 79, 84};
    // Each note starts 0.08 s after the last and is shortened by the same amount, so all four end
    // together at 0.7 s.
    for (int i = 0; i < 4; ++i) AddTone(s, i * 0.08, 0.7 - i * 0.08, Midi(notes[i]), 1, 0.004, 0.18, 0.25);
    Normalize(s, 0.7);
    return s;
}

Samples Win() {
    Samples s = Silence(1.8);
    const double notes[] = {60, 64, 67, 72, 76, 79, 84};
    for (int i = 0; i < 7; ++i) AddTone(s, i * 0.09, 1.8 - i * 0.09, Midi(notes[i]), 0.8, 0.004, 0.35, 0.3);
    // The closing chord rings under the run.
    for (double n : {72.0, 76.0, 79.0}) AddTone(s, 0.63, 1.17, Midi(n), 0.6, 0.02, 0.5, 0.15);
    Normalize(s, 0.8);
    return s;
}

Samples Fail() {
    Samples s = Silence(1.3);
    const double notes[] = {67, 66, 65, 62};
    // Notes start 0.22 s apart but last 0.3 s, so neighbours overlap. The last starts at 0.66 s
    // and asks for 0.86 s, which AddTone cuts to the 0.64 s left.
    for (int i = 0; i < 4; ++i)
        AddTone(s, i * 0.22, i == 3 ? 0.86 : 0.3, Midi(notes[i]), 1, 0.01, i == 3 ? 0.4 : 0.15, 0.5);
    Normalize(s, 0.75);
    return s;
}

Samples NoCoin() {
    Samples s = Silence(0.32);
    for (int k = 0; k < 2; ++k) {
        std::size_t first = static_cast<std::size_t>(k * 0.16 * kRate);
        std::size_t count = static_cast<std::size_t>(0.12 * kRate);
        for (std::size_t i = 0; i < count; ++i) {
            double t = static_cast<double>(i) / kRate;
            double square = std::sin(2 * kPi * 196 * t) > 0 ? 1.0 : -1.0;
            double release = std::min(1.0, (0.12 - t) / 0.01);
            // This write has no bounds check: the second beep ends at 0.16 + 0.12 = 0.28 s, inside
            // the 0.32 s clip. Keep that true when changing the times.
            s[first + i] += 0.5 * square * Pluck(t, 0.003, 0.06) * release;
        }
    }
    Normalize(s, 0.5);
    return s;
}

Samples Moving() {
    Samples s = Silence(0.9);
    Noise n;
    // A swell of filtered noise over a rising engine tone: a vehicle pulling away.
    std::size_t count = s.size();
    double low = 0, phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / kRate;
        // Half a sine over 0.9 s is zero at both ends, so no separate release is needed. The 0.9
        // must match the clip length.
        double env = std::sin(kPi * t / 0.9);
        low += (n.Next() - low) * (0.05 + 0.1 * t);
        phase += 2 * kPi * (70 + 60 * t) / kRate;
        double engine = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase);
        s[i] = env * (0.8 * low + 0.35 * engine);
    }
    Normalize(s, 0.6);
    return s;
}

// A steady hum that loops without a seam: a whole number of cycles.
Samples EngineLoop() {
    Samples s = Silence(1.0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double p = 2 * kPi * 60 * t;
        // 60, 120, 180 and 6 Hz all complete whole cycles in the 1 s clip. The 6 Hz wobble applies
        // to the third harmonic only.
        s[i] = std::sin(p) + 0.5 * std::sin(2 * p) + 0.3 * std::sin(3 * p) * (0.8 + 0.2 * std::sin(2 * kPi * 6 * t));
    }
    Normalize(s, 0.25);
    return s;
}

// Sixteen bars of soft pads, a bass and a plucked melody over I-V-vi-IV in C
// at 96 beats a minute. Tails that run past the end are folded back to the
// start, so the loop has no seam.
Samples Music() {
    const double beat = 60.0 / 96.0;
    const int bars = 8;
    const double length = bars * 4 * beat;
    // The extra 2 s hold the tails: the last pad starts at 17.5 s and lasts 3 s, ending 0.5 s past
    // the 20 s loop.
    Samples s = Silence(length + 2.0);
    const double chords[4][3] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}};
    const double melody[8][4] = {{72, 74, 76, 79}, {74, 71, 67, 71}, {72, 76, 79, 76}, {77, 76, 74, 72},
                                 {76, 79, 81, 79}, {74, 71, 74, 79}, {76, 72, 69, 72}, {72, 74, 72, 67}};
    for (int bar = 0; bar < bars; ++bar) {
        const double* chord = chords[bar % 4];
        double t0 = bar * 4 * beat;
        for (int k = 0; k < 3; ++k) AddTone(s, t0, 4 * beat + 0.5, Midi(chord[k]), 0.18, 0.25, 2.0, 0.05);
        AddTone(s, t0, 2 * beat, Midi(chord[0] - 24), 0.35, 0.01, 0.6, 0.2);
        AddTone(s, t0 + 2 * beat, 2 * beat, Midi(chord[0] - 24), 0.3, 0.01, 0.6, 0.2);
        for (int b = 0; b < 4; ++b)
            AddTone(s, t0 + b * beat, beat * 1.5, Midi(melody[bar][b]), 0.22, 0.005, 0.25, 0.35);
    }
    std::size_t loop = static_cast<std::size_t>(length * kRate);
    // The tail is shorter than the loop, so i - loop stays in range. Normalize comes after this
    // because the added tails can raise the peak.
    for (std::size_t i = loop; i < s.size(); ++i) s[i - loop] += s[i];
    s.resize(loop);
    Normalize(s, 0.45);
    return s;
}

const std::pair<const char*, Samples (*)()> kClips[] = {
    {"tap", Tap},   {"button", Button}, {"hit", Hit},       {"sort", Sort},         {"full", Full}, {"win", Win},
    {"fail", Fail}, {"nocoin", NoCoin}, {"moving", Moving}, {"engine", EngineLoop}, {"bgm", Music},
};

}  // namespace

const std::vector<std::string>& ClipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (const auto& clip : kClips) v.emplace_back(clip.first);
        return v;
    }();
    return names;
}

// Returns an empty vector for an unknown name, and synthesizes afresh on each call.
std::vector<std::int16_t> Synthesize(const std::string& name) {
    for (const auto& [clipName, make] : kClips) {
        if (name != clipName) continue;
        Samples s = make();
        std::vector<std::int16_t> out(s.size());
        for (std::size_t i = 0; i < s.size(); ++i)
            out[i] = static_cast<std::int16_t>(std::lround(std::clamp(s[i], -1.0, 1.0) * 32767.0));
        return out;
    }
    return {};
}

// The writers below share the cursor `at`, so the order of the calls is the byte layout. No
// samples gives a bare 44-byte header.
std::vector<unsigned char> WavBytes(const std::vector<std::int16_t>& samples) {
    std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out(44 + static_cast<std::size_t>(dataBytes));
    std::size_t at = 0;
    auto tag = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<unsigned char>(s[i]);
    };
    // Bytes go out lowest first, as WAV requires, whatever the byte order of the machine.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](std::uint16_t v) {
        out[at++] = static_cast<unsigned char>(v & 0xff);
        out[at++] = static_cast<unsigned char>(v >> 8);
    };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, plus the data.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (std::int16_t v : samples) u16(static_cast<std::uint16_t>(v));
    return out;
}

}  // namespace clearlot::sfx
