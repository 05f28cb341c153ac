#pragma once
// One master seed, and from it an independent stream for every use. A stream
// is named by its use; asking again for the same name gives the next fresh
// stream of that use, so "a freshly seeded source per call" stays reproducible.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace clearlot {

class Rng {
public:
    explicit Rng(std::uint64_t seed = 1);
    std::uint64_t NextU64();
    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform in [min, max], both ends included.
    float Range(float min, float max);
    // Uniform integer in [min, max); returns min when the range is empty.
    int Range(int min, int max);

private:
    std::uint64_t s_[4];
};

class RandomService {
public:
    explicit RandomService(std::uint64_t masterSeed) : master_(masterSeed) {}
    std::uint64_t masterSeed() const { return master_; }
    void Reseed(std::uint64_t masterSeed) {
        master_ = masterSeed;
        counters_.clear();
    }
    // A fresh, independent stream for this use.
    Rng Stream(std::string_view use);

private:
    std::uint64_t master_;
    std::map<std::string, std::uint64_t, std::less<>> counters_;
};

}  // namespace clearlot
