/*
 * Filters log lines by an on/off switch and a minimum level, then passes them to a sink; the
 * per-level helpers all go through Write, so the filter sits in one place.
 */
#pragma once
// The developer log: levelled lines that can be switched off as a whole.
#include <string>
#include <string_view>

#include "platform/Backends.h"

namespace clearlot {

class Log {
public:
    // The sink is not owned: it must outlive its use here, or be replaced first. Null drops every
    // line.
    void SetSink(ILogSink* sink) { sink_ = sink; }
    void SetEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    void SetMinimumLevel(LogLevel level) { minLevel_ = level; }

    void Write(LogLevel level, std::string_view line) {
        if (!enabled_ || level < minLevel_ || !sink_) return;
        sink_->Write(level, line);
    }
    void Debug(std::string_view line) { Write(LogLevel::Debug, line); }
    void Info(std::string_view line) { Write(LogLevel::Info, line); }
    void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    void Error(std::string_view line) { Write(LogLevel::Error, line); }

private:
    ILogSink* sink_ = nullptr;
    bool enabled_ = true;
    LogLevel minLevel_ = LogLevel::Debug;
};

}  // namespace clearlot
