#pragma once
// The headless front end's log and event outputs: developer log lines go to
// stderr, game events to stdout, so that a pipe sees only JSON lines.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Backends.h"

namespace clearlot {

// The text with every control character written out ("\n", "\t", "\x1b"),
// so that a name taken from a file or an argument can never start a line of
// its own or steer the terminal.
// Bytes that are not UTF-8 are written "\xff"; the characters that act
// without printing (U+0080..U+009F, U+2028, U+2029, the bidirectional
// marks) "\u009b".
std::string EscapeControlCharacters(std::string_view text);

// One line of a message for a person: escaped as above, line breaks as
// spaces, and cut at kMaxMessageBytes (core/MessageText.h) with a note of the
// whole length.
// (With `breaksAsSpaces` false they are escaped too.)
std::string MessageLine(std::string_view text, bool breaksAsSpaces = true);

// "[warning] text", one line per entry: line breaks inside an entry become
// spaces, other control characters are escaped.
class StdLogSink final : public ILogSink {
public:
    explicit StdLogSink(std::FILE* out = stderr) : out_(out) {}
    void Write(LogLevel level, std::string_view line) override;
    static const char* LevelName(LogLevel level);

private:
    std::FILE* out_;
};

// One JSON object per line. Each line is flushed, so a reader at the other end
// of a pipe sees an event as soon as it happens and a crash loses none.
class StdoutEventSink final : public IEventSink {
public:
    explicit StdoutEventSink(std::FILE* out = stdout) : out_(out) {}
    void WriteLine(std::string_view json) override;

private:
    std::FILE* out_;
};

}  // namespace clearlot
