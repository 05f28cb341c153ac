/*
 * Turns an event and its fields into one JSON line stamped with game time, and passes it to the
 * sink.
 */
#include "engine/EventLog.h"

#include <cmath>
#include <cstdio>

#include "engine/Engine.h"

namespace clearlot {

std::string EventLog::Format(std::string_view event, const Fields& fields) const {
    char t[32];
    double now = engine_.clock().gameTime;
    // Round half away from zero on the millisecond so both front ends agree.
    std::snprintf(t, sizeof t, "%.3f", std::round(now * 1000.0) / 1000.0);
    // Joined by hand, since a default json object would sort its keys: t and event come first,
    // then the fields in the caller's order, duplicates included.
    std::string line = "{\"t\":";
    line += t;
    line += ",\"event\":";
    line += nlohmann::json(std::string(event)).dump();
    for (auto& [key, value] : fields) {
        line += ',';
        line += nlohmann::json(key).dump();
        line += ':';
        line += value.dump();
    }
    line += '}';
    return line;
}

void EventLog::Emit(std::string_view event, const Fields& fields) {
    // Without a sink no line is formatted.
    if (!sink_) return;
    sink_->WriteLine(Format(event, fields));
}

}  // namespace clearlot
