#pragma once
// Reading JSON text into a document, fast: scene and prefab files are the
// bulk of a start, and the general reader spends most of its time there going
// character by character. The result, and any exception, is what
// nlohmann::json::parse(text) gives, with one difference: a document nested
// deeper than kMaxJsonDepth is refused (JsonNestingError), so that nothing
// that walks a document later can be driven into a stack overflow by a file.
// Nothing here recurses, and every number is read exactly as written.
#include <cstddef>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

namespace clearlot {

// Arrays and objects inside one another: room for the scene loader's own
// limit of 100 nested objects (three levels each).
inline constexpr std::size_t kMaxJsonDepth = 512;

class JsonNestingError : public nlohmann::json::exception {
public:
    JsonNestingError();
};

nlohmann::json ParseJsonText(const std::string& text);

// The same, for files that are not read often enough to need the fast reader.
nlohmann::json ParseJsonTextGeneral(const std::string& text);

// Why ParseJsonText refused a text, in the words of the one-line errors:
// "not valid JSON (byte 12)", "... (nested more than 256 deep)" or "... (a number out of range)".
std::string JsonErrorReason(const std::exception& e);

}  // namespace clearlot
