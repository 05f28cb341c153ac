#pragma once
#include <string>

#include "levels/LevelPreview.h"

namespace clearlot::levels {

// false with `error` set when the file cannot be written.
bool WritePng(const Image& image, const std::string& path, std::string* error);

}  // namespace clearlot::levels
