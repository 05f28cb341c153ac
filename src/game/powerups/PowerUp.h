#pragma once
#include <array>
#include <string_view>

#include "engine/Fields.h"

namespace clearlot {

// The power-up whose panel is open or that is armed.
enum class PowerUp { None, ShuffleCar, SortPlayers, Helicopter };

template <>
struct EnumNames<PowerUp> {
    static constexpr std::array<std::string_view, 4> names{"None", "ShuffleCar", "SortPlayers", "Helicopter"};
};

}  // namespace clearlot
