/*
 * Writes log entries and JSON events to C streams, one line per entry, flushed each time. Log text
 * passes through the escaper; event text is written as it comes, so it must hold no raw line
 * break.
 */
#include "frontends/common/StdSinks.h"

#include <string>

namespace clearlot {

namespace {

void AppendEscaped(std::string& out, char c) {
    static const char kHex[] = "0123456789abcdef";
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        case '\t': out += "\\t"; return;
        default: break;
    }
    // The unsigned copy keeps bytes from 0x80 up out of this branch, so UTF-8 text passes
    // unchanged. Escape, 0x1b, splits into 1 and b and becomes "\x1b".
    if (u < 0x20 || u == 0x7f) {
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 15];
        return;
    }
    out += c;
}

}  // namespace

std::string EscapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendEscaped(out, c);
    return out;
}

const char* StdLogSink::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumerators.
    return "log";
}

void StdLogSink::Write(LogLevel level, std::string_view line) {
    std::string text = "[";
    text += LevelName(level);
    text += "] ";
    for (char c : line) {
        if (c == '\n' || c == '\r')
            text += ' ';
        else
            AppendEscaped(text, c);
    }
    text += '\n';
    // The finished line goes out in a single call rather than in pieces.
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
}

void StdoutEventSink::WriteLine(std::string_view json) {
    std::fwrite(json.data(), 1, json.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace clearlot
