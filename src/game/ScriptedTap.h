#pragma once
#include <string>

namespace clearlot {

// A tap delivered by real time: from a taps file, a recording, or a bot.
struct ScriptedTap {
    double seconds = 0;
    std::string target;  // an object path, or ui:NAME for a button
    int line = 0;        // in the file, for messages
};

}  // namespace clearlot
