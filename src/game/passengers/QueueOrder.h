#pragma once
// The queue's colour-grouped partial shuffle on any list whose items have a
// colour, so that the level tools can order a seed's queue without making
// its passengers. `random` gives the queue's stream when first needed.
#include <algorithm>
#include <vector>

#include "core/ColorEnum.h"
#include "engine/Random.h"

namespace clearlot::queue_order {

// The random stream the queue is ordered with.
inline constexpr const char* kStream = "PlayerManager.queue";

// Item i swaps with one at most `intensity` (0…1) of the rest further on.
template <class T, class RandomSource>
void ShuffleWithIntensity(std::vector<T>& list, float intensity, RandomSource&& random) {
    int n = static_cast<int>(list.size());
    if (n < 2) return;
    for (int i = 0; i <= n - 2; ++i) {
        int m = n - i;
        float r = random().Value();
        int k = i + static_cast<int>((r * intensity) * static_cast<float>(m));
        if (k > n - 1) k = n - 1;
        std::swap(list[i], list[k]);
    }
}

// Items grouped by colour in order of first appearance; the first four
// colours' items, then the others', each part shuffled on its own.
template <class T, class ColorOf, class RandomSource>
std::vector<T> ShuffleBasedOnColor(const std::vector<T>& list, float intensity, ColorOf&& colorOf,
                                   RandomSource&& random) {
    std::vector<ColorEnum> order;
    std::vector<std::vector<T>> groups;
    for (const T& item : list) {
        ColorEnum c = colorOf(item);
        auto it = std::find(order.begin(), order.end(), c);
        if (it == order.end()) {
            order.push_back(c);
            groups.emplace_back();
            groups.back().push_back(item);
        } else {
            groups[static_cast<std::size_t>(it - order.begin())].push_back(item);
        }
    }
    std::vector<T> a, b;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        auto& dest = g < 4 ? a : b;
        dest.insert(dest.end(), groups[g].begin(), groups[g].end());
    }
    ShuffleWithIntensity(a, intensity, random);
    ShuffleWithIntensity(b, intensity, random);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace clearlot::queue_order
