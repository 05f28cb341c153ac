#pragma once
// Scripted taps for a headless run, one per line:
//
//   # seconds  target
//   0.5        Lot/Vehicles/Car_3
//   2          ui:PlayButton
//
// SECONDS count real time since the start of the run, not game time: a
// paused game (time scale 0) still receives its taps, which is how a script
// presses "resume". A "#" at the start of a line or after a space or tab
// starts a comment; blank lines are ignored. Times may repeat (those taps
// arrive in the same step, in file order) but never go back. A line
// "seed N" before the first tap names the seed the taps were played with
// (a recording writes it), used when the command line names none.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/ScriptedTap.h"

namespace clearlot {

struct TapScriptResult {
    std::vector<ScriptedTap> taps;
    std::optional<std::uint64_t> seed;
    std::string error;  // "FILE:LINE: what is wrong", empty on success
    bool ok() const { return error.empty(); }
};

// `label` names the text in errors (the file name).
TapScriptResult ParseTapScript(const std::string& text, const std::string& label);
// Reads the file first; an unreadable file is an error naming it.
TapScriptResult ReadTapScript(const std::string& path);

}  // namespace clearlot
