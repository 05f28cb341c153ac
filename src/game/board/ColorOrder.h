#pragma once
// How the vehicle set orders things at random, shared with the level tools so
// that they can draw a seed's colours without setting the level up again.
#include <algorithm>
#include <utility>
#include <vector>

#include "core/ColorEnum.h"
#include "engine/Random.h"

namespace clearlot {

// Keys below 2^31 − 1, sorted stably: equal keys keep the earlier order.
template <class T>
void RandomOrder(std::vector<T>& items, Rng& rng) {
    std::vector<std::pair<int, T>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) keyed.emplace_back(rng.Range(0, 2147483647), item);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
}

// The random stream the creation colours are drawn from.
inline constexpr const char* kCreationColorStream = "VehicleController.RandomVehColor";

// The colours of a level's vehicles on creation: the play colours in a random
// order, the vehicle at place i of the set taking colour i modulo their count.
inline std::vector<ColorEnum> CreationColorOrder(Rng& rng) {
    std::vector<ColorEnum> colors(kPlayColors.begin(), kPlayColors.end());
    RandomOrder(colors, rng);
    return colors;
}

}  // namespace clearlot
