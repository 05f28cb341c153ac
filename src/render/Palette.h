#pragma once
// Which colour a material name carries, and which symbol marks each play
// colour for players who cannot tell the colours apart.
//
// A material name that contains a play colour's name (case-sensitive) takes
// that colour; when it contains several, the lowest in ColorEnum order wins,
// as it does for the game's material holders. Other names are looked up as
// they are ("Road", "SlotLocked"), and an unknown or empty name draws the
// neutral "Default" grey.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/ColorEnum.h"
#include "render/ColorVision.h"

namespace clearlot {
class IAssetSource;
}

namespace clearlot::render {

// Shapes the shaders draw from a signed distance; the numbers are the shaders'.
enum class Symbol {
    Circle = 0,
    Triangle = 1,
    Square = 2,
    Diamond = 3,
    Star = 4,
    Cross = 5,
    Ring = 6,
    SlotFrame = 7,  // the painted outline of a parking slot
    Lock = 8,
    SoftDisc = 9,  // a blurred disc: blob shadows
    Heart = 10,
    Coin = 11,
    Bay = 12,  // a filled parking bay
    Close = 13,
    // Icons of the screens, shaped so that no play colour's symbol is mistaken for them.
    SortArrows = 14,     // one arrow up, one down
    ShuffleArrows = 15,  // two crossing arrows
    Helicopter = 16,
    Pause = 17,
    Gear = 18,
    Person = 19,
    GiftBox = 20,  // a box with a ribbon and a bow
    Check = 21,
    Restart = 22,      // a circling arrow
    Video = 23,        // a screen with a play mark: what a rewarded video costs
    GarageFront = 24,  // a house front with a roll-up door
};
std::optional<Symbol> SymbolFromName(std::string_view name);

class Palette {
public:
    // The built-in colours, used until (or unless) a palette file is read.
    Palette();

    // Reads "palette.json"; on a bad file keeps the built-in colours and
    // returns false with one line naming the file and the entry.
    bool Load(IAssetSource& assets, std::string* error);
    bool LoadText(const std::string& text, const std::string& label, std::string* error);

    Srgb Color(std::string_view material) const;
    static std::optional<ColorEnum> PlayColorOf(std::string_view material);
    Srgb PlayColor(ColorEnum c) const;
    Symbol SymbolOf(ColorEnum c) const;
    // A named entry, or `fallback` when the palette has none.
    Srgb Named(std::string_view name, Srgb fallback) const;

private:
    std::array<Srgb, 7> play_{};
    std::array<Symbol, 7> symbols_{};
    std::map<std::string, Srgb, std::less<>> materials_;
};

// A vehicle's roof: its body colour, lighter, so the colour reads from above.
Srgb RoofColor(Srgb body);
// Dark marks on light colours, white marks on dark ones.
Srgb MarkColorOn(Srgb background);
float RelativeLuminance(Srgb c);

// "#RRGGBB" into 0..1 channels; false for anything else.
bool ParseHexColor(std::string_view text, Srgb& out);

}  // namespace clearlot::render
