/*
 * Expands a 64-bit seed into four state words, which NextU64 advances once per call to feed the
 * float and int draws. Stream seeds a new generator from the master seed, a hash of the use and
 * that use's request count. Asking for one name therefore never shifts the numbers of another.
 */
#include "engine/Random.h"

namespace clearlot {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
std::uint64_t HashName(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}
}  // namespace

Rng::Rng(std::uint64_t seed) {
    std::uint64_t x = seed;
    // SplitMix moves x on at each call, so the words differ and are never all zero, a state
    // xoshiro cannot leave.
    for (auto& s : s_) s = SplitMix(x);
}

std::uint64_t Rng::NextU64() {  // xoshiro256**
    std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

float Rng::Value() {
    // 2^24 + 1 equally likely values from 0 to 1 inclusive.
    constexpr std::uint64_t kSteps = (1ull << 24) + 1;
    return static_cast<float>(static_cast<double>(NextU64() % kSteps) / static_cast<double>(1ull << 24));
}

float Rng::Range(float min, float max) { return min + (max - min) * Value(); }

int Rng::Range(int min, int max) {
    if (max <= min) return min;
    // Widened before subtracting: INT_MIN to INT_MAX spans 4294967295, too much for int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Rejection keeps the draw uniform.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = NextU64();
    while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

Rng RandomService::Stream(std::string_view use) {
    auto it = counters_.find(use);
    if (it == counters_.end()) it = counters_.emplace(std::string(use), 0).first;
    std::uint64_t n = it->second++;
    std::uint64_t x = master_ ^ HashName(use);
    std::uint64_t a = SplitMix(x);
    // n starts at 0; the odd multiplier keeps y, and so the seed, distinct for every n of a use.
    std::uint64_t y = a ^ (n * 0xD1B54A32D192ED03ull);
    return Rng(SplitMix(y));
}

}  // namespace clearlot
