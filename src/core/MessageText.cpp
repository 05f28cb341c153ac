#include "core/MessageText.h"

namespace clearlot {

std::string Echo(std::string_view value, std::size_t maxBytes) {
    if (value.size() <= maxBytes) return std::string(value);
    std::size_t cut = maxBytes;
    // Back over continuation bytes to the start of the character that would be split.
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    return std::string(value.substr(0, cut)) + "... (" + std::to_string(value.size()) + " bytes in all)";
}

}  // namespace clearlot
