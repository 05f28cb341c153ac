#pragma once
// Reading JSON text into a document, fast: scene and prefab files are the
// bulk of a start, and the general reader spends most of its time there going
// character by character. The result, and any exception, is exactly what
// nlohmann::json::parse(text) gives.
#include <string>

#include <nlohmann/json.hpp>

namespace clearlot {

nlohmann::json ParseJsonText(const std::string& text);

}  // namespace clearlot
