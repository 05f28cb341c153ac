#include "frontends/common/StdSinks.h"

#include <string>

namespace clearlot {

const char* StdLogSink::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "log";
}

void StdLogSink::Write(LogLevel level, std::string_view line) {
    std::string text = "[";
    text += LevelName(level);
    text += "] ";
    for (char c : line) text += (c == '\n' || c == '\r') ? ' ' : c;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

void StdoutEventSink::WriteLine(std::string_view json) {
    std::fwrite(json.data(), 1, json.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace clearlot
