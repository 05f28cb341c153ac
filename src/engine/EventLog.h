#pragma once
// Game events as JSON lines: {"t":12.345,"event":"tap","target":"Lot/Car_3"}.
// "t" is game time with three decimals, so that the same seed and taps give a
// byte-identical log.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Backends.h"

namespace clearlot {

class Engine;

class EventLog {
public:
    using Fields = std::vector<std::pair<std::string, nlohmann::json>>;

    explicit EventLog(const Engine& engine) : engine_(engine) {}
    void SetSink(IEventSink* sink) { sink_ = sink; }
    bool enabled() const { return sink_ != nullptr; }

    void Emit(std::string_view event, const Fields& fields = {});
    // The line Emit would write, for tests of the format.
    std::string Format(std::string_view event, const Fields& fields) const;

private:
    const Engine& engine_;
    IEventSink* sink_ = nullptr;
};

}  // namespace clearlot
