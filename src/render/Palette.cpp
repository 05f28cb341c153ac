/*
 * Turns material names and play colours into the colours and symbols that are drawn. A Palette
 * starts with a complete built-in set, and Load passes a file's text to LoadText, which lays its
 * entries over the current tables. The lookups only read those tables and fall back to a neutral
 * colour or a circle. The free functions below parse colour text and derive roof and mark colours
 * from a given colour.
 */
#include "render/Palette.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/Backends.h"

namespace clearlot::render {

namespace {

// The names a palette file may use for a symbol. Bay and Close have no entry, so SymbolFromName
// cannot return them.
constexpr std::array<std::pair<std::string_view, Symbol>, 23> kSymbolNames = {{
    {"circle", Symbol::Circle},
    {"triangle", Symbol::Triangle},
    {"square", Symbol::Square},
    {"diamond", Symbol::Diamond},
    {"star", Symbol::Star},
    {"cross", Symbol::Cross},
    {"ring", Symbol::Ring},
    {"slot", Symbol::SlotFrame},
    {"lock", Symbol::Lock},
    {"shadow", Symbol::SoftDisc},
    {"heart", Symbol::Heart},
    {"coin", Symbol::Coin},
    {"icon_sort", Symbol::SortArrows},
    {"icon_shuffle", Symbol::ShuffleArrows},
    {"icon_helicopter", Symbol::Helicopter},
    {"icon_pause", Symbol::Pause},
    {"icon_gear", Symbol::Gear},
    {"icon_person", Symbol::Person},
    {"icon_gift", Symbol::GiftBox},
    {"icon_check", Symbol::Check},
    {"icon_restart", Symbol::Restart},
    {"icon_video", Symbol::Video},
    {"icon_garage", Symbol::GarageFront},
}};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Moves each channel 30% of the way to white, so 0.5 becomes 0.65 and a channel within 0..1 stays
// there.
Srgb RoofColor(Srgb body) {
    const float k = 0.3f;
    return {body.r + (1 - body.r) * k, body.g + (1 - body.g) * k, body.b + (1 - body.b) * k};
}

// Undoes the sRGB curve before weighting the channels; the weights add up to 1, so black gives 0
// and white 1.
float RelativeLuminance(Srgb c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

Srgb MarkColorOn(Srgb background) {
    const Srgb dark{0.13f, 0.14f, 0.16f}, white{1, 1, 1};
    float l = RelativeLuminance(background);
    // Contrast ratios of the background against each mark; 1.05 is white's luminance of 1 plus the
    // same 0.05. At l = 0.5 dark scores about 8.2 and white 1.9, so dark wins; the choice flips
    // near l = 0.22.
    float onDark = (l + 0.05f) / (RelativeLuminance(dark) + 0.05f), onWhite = 1.05f / (l + 0.05f);
    return onDark >= onWhite ? dark : white;
}

std::optional<Symbol> SymbolFromName(std::string_view name) {
    for (auto& [n, s] : kSymbolNames)
        if (n == name) return s;
    return std::nullopt;
}

// The length check keeps the index, at most 6, inside the text. `out` is written only on success,
// so a caller's old colour survives bad input. "#20589B" gives 32, 88 and 155 over 255.
bool ParseHexColor(std::string_view text, Srgb& out) {
    if (text.size() != 7 || text[0] != '#') return false;
    float ch[3];
    for (int i = 0; i < 3; ++i) {
        int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return false;
        ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2]};
    return true;
}

Palette::Palette() {
    // The same shades as assets/palette.json, so a missing file still plays well.
    const char* hex[7] = {"#C94132", "#65CB8F", "#20589B", "#FFF566", "#ED8A12", "#F7B7DE", "#542511"};
    for (int i = 0; i < 7; ++i) {
        ParseHexColor(hex[i], play_[i]);
        // Both arrays are indexed by the ColorEnum value; the defaults pair indices 0 to 6 with
        // Circle to Ring.
        symbols_[i] = static_cast<Symbol>(i);
    }
    materials_["Default"] = {0.604f, 0.62f, 0.64f};
}

bool Palette::Load(IAssetSource& assets, std::string* error) {
    auto text = assets.ReadText("palette.json");
    if (!text) {
        if (error) *error = "palette.json: not found; using the built-in colours";
        return false;
    }
    return LoadText(*text, "palette.json", error);
}

// Edits copies and stores them only once the whole text has passed, so a bad entry late in the
// file leaves the palette as it was. Entries the text omits keep their current values, so a second
// load builds on the first.
bool Palette::LoadText(const std::string& text, const std::string& label, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = label + ": " + what;
        return false;
    };
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // tested next.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
    std::array<Srgb, 7> play = play_;
    std::array<Symbol, 7> symbols = symbols_;
    std::map<std::string, Srgb, std::less<>> materials = materials_;
    if (auto it = doc.find("play"); it != doc.end()) {
        if (!it->is_object()) return fail("\"play\": expected an object of colour names");
        for (auto& [name, entry] : it->items()) {
            auto c = ColorFromName(name);
            if (!c || *c == ColorEnum::none) return fail("\"play\": \"" + name + "\" is not a play colour");
            // Used as an index unchecked, so every colour name accepted above must have a value
            // from 0 to 6.
            int i = static_cast<int>(*c);
            // "color" is required even when an entry only means to change the symbol; without
            // "symbol" the current one stays.
            if (!entry.is_object() || !entry.contains("color") || !entry["color"].is_string() ||
                !ParseHexColor(entry["color"].get<std::string>(), play[i]))
                return fail("\"play\": \"" + name + "\": expected {\"color\": \"#RRGGBB\", \"symbol\": NAME}");
            if (entry.contains("symbol")) {
                auto s =
                    entry["symbol"].is_string() ? SymbolFromName(entry["symbol"].get<std::string>()) : std::nullopt;
                if (!s) return fail("\"play\": \"" + name + "\": unknown symbol " + entry["symbol"].dump());
                symbols[i] = *s;
            }
        }
    }
    if (auto it = doc.find("materials"); it != doc.end()) {
        if (!it->is_object()) return fail("\"materials\": expected an object of material names");
        for (auto& [name, value] : it->items()) {
            Srgb c;
            if (!value.is_string() || !ParseHexColor(value.get<std::string>(), c))
                return fail("\"materials\": \"" + name + "\": expected \"#RRGGBB\"");
            // Adds or replaces, never removes, so "Default" remains available to the lookups.
            materials[name] = c;
        }
    }
    play_ = play;
    symbols_ = symbols;
    materials_ = std::move(materials);
    return true;
}

std::optional<ColorEnum> Palette::PlayColorOf(std::string_view material) {
    for (ColorEnum c : kPlayColors)
        if (material.find(ColorName(c)) != std::string_view::npos) return c;
    return std::nullopt;
}

Srgb Palette::PlayColor(ColorEnum c) const {
    int i = static_cast<int>(c);
    // A value outside the seven play colours gets the neutral colour instead of reading past the
    // array.
    return (i >= 0 && i < 7) ? play_[i] : Named("Default", {0.6f, 0.6f, 0.6f});
}

Symbol Palette::SymbolOf(ColorEnum c) const {
    int i = static_cast<int>(c);
    return (i >= 0 && i < 7) ? symbols_[i] : Symbol::Circle;
}

Srgb Palette::Named(std::string_view name, Srgb fallback) const {
    // The map's transparent comparator lets a string_view be looked up without building a string.
    auto it = materials_.find(name);
    return it == materials_.end() ? fallback : it->second;
}

Srgb Palette::Color(std::string_view material) const {
    // Play colours come first, so a "materials" entry whose name contains a play colour's name has
    // no effect here and is reached only through Named.
    if (auto c = PlayColorOf(material)) return PlayColor(*c);
    auto it = materials_.find(material);
    if (it != materials_.end()) return it->second;
    return Named("Default", {0.604f, 0.62f, 0.64f});
}

}  // namespace clearlot::render
