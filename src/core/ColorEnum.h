/*
 * Ties each colour value to its text name and back: ColorName indexes a table by numeric value and
 * ColorFromName searches through ColorName, so enum, table and kAllColors must change together.
 */
#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace clearlot {

// Numeric order matters: colour lookups examine the values in ascending order.
enum class ColorEnum { Red = 0, Green = 1, Blue = 2, Yellow = 3, Orange = 4, Pink = 5, Brown = 6, none = 7 };

inline constexpr std::array<ColorEnum, 8> kAllColors = {ColorEnum::Red,    ColorEnum::Green,  ColorEnum::Blue,
                                                        ColorEnum::Yellow, ColorEnum::Orange, ColorEnum::Pink,
                                                        ColorEnum::Brown,  ColorEnum::none};
inline constexpr std::array<ColorEnum, 7> kPlayColors = {ColorEnum::Red,    ColorEnum::Green,  ColorEnum::Blue,
                                                         ColorEnum::Yellow, ColorEnum::Orange, ColorEnum::Pink,
                                                         ColorEnum::Brown};

constexpr std::string_view ColorName(ColorEnum c) {
    constexpr std::array<std::string_view, 8> names = {"Red",    "Green", "Blue",  "Yellow",
                                                       "Orange", "Pink",  "Brown", "none"};
    int i = static_cast<int>(c);
    // A cast value outside 0..7, such as 9, reads as "none" instead of running past the table.
    return (i >= 0 && i < 8) ? names[i] : std::string_view("none");
}

// The match is exact, so "red" finds nothing; "none" is a valid name, which keeps it distinct from
// the empty result for an unknown one.
constexpr std::optional<ColorEnum> ColorFromName(std::string_view name) {
    for (ColorEnum c : kAllColors)
        if (ColorName(c) == name) return c;
    return std::nullopt;
}

}  // namespace clearlot
