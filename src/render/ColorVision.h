#pragma once
// How far apart colours look, for people with normal colour vision and for
// the three complete dichromacies. The play colours are chosen with this: a
// palette is only as good as its closest pair under the worst of the four.
//
// Dichromacy is simulated with the full-severity matrices of Machado,
// Oliveira and Fernandes (2009), applied to linear RGB; distances are CIEDE2000
// (Sharma, Wu and Dalal's formulation) in CIELAB under D65.
#include <array>
#include <string>
#include <vector>

namespace clearlot::render {

struct Srgb {
    float r = 0, g = 0, b = 0;  // 0..1, gamma-encoded as shown on screen
};

struct Lab {
    double L = 0, a = 0, b = 0;
};

enum class Vision { Normal, Protanopia, Deuteranopia, Tritanopia };
inline constexpr std::array<Vision, 4> kAllVisions = {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia,
                                                      Vision::Tritanopia};
const char* VisionName(Vision v);

// The colour as someone with that vision sees it (for Normal, unchanged).
Srgb Simulate(Srgb c, Vision v);
Lab ToLab(Srgb c);
double DeltaE2000(const Lab& x, const Lab& y);

struct ClosestPair {
    double distance = 0;  // CIEDE2000
    int first = -1, second = -1;
    Vision vision = Vision::Normal;
};

// The smallest distance between any two colours of the set under any of the
// four visions; distance 0 and indices -1 for fewer than two colours.
ClosestPair SmallestDistance(const std::vector<Srgb>& colors);
// The same for one vision.
ClosestPair SmallestDistance(const std::vector<Srgb>& colors, Vision v);

}  // namespace clearlot::render
