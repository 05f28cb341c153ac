#pragma once
// A top-down preview of a level, rasterised in software: the lot's grid, the
// vehicles with their headings, garages with their doors and queues, and the
// slot row (locked slots crossed out).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ColorEnum.h"
#include "levels/LevelFile.h"

namespace clearlot::levels {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // row by row from the top
};

// `colors`, when given, paints the lot vehicles (file order) and then each
// garage's queue in the drawn colours of one seed; otherwise each kind has its own shade.
Image RenderLevel(const LevelDef& level, const std::vector<ColorEnum>* colors = nullptr);

}  // namespace clearlot::levels
