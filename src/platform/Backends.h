#pragma once
// What a front end hands the engine so that the engine never touches the OS:
// where assets come from, where preferences are kept, where log lines and
// game events go.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clearlot {

class IAssetSource {
public:
    virtual ~IAssetSource() = default;
    // The text of an asset by its path relative to the asset root ("scenes/launch.json").
    virtual std::optional<std::string> ReadText(const std::string& path) = 0;
    // Why the last ReadText gave nothing for a file that is there but cannot
    // be used (larger than its cap, not a regular file), in one line naming
    // it; empty when the file is simply missing or the source cannot tell.
    virtual std::string ReadProblem() const { return {}; }
    // A number that is different whenever the asset's bytes may differ from
    // when this number was given out; 0 when the source cannot vouch for that.
    // Lets a check of what was read before skip reading it again.
    virtual std::uint64_t Stamp(const std::string& path) {
        (void)path;
        return 0;
    }
};

class IPrefsBackend {
public:
    virtual ~IPrefsBackend() = default;
    // The stored bytes, or nothing when no store exists yet.
    virtual std::optional<std::string> Load() = 0;
    // Replaces the stored bytes so that a crash at any moment leaves either the
    // old or the new content; returns false when the write failed.
    virtual bool Store(const std::string& bytes) = 0;
    // Keeps an unreadable store aside under a new name and returns that name.
    virtual std::string SetAside() = 0;
    // What the last Load recovered from, in one line for the log (a write a
    // crash cut short, passed over); empty when the store loaded cleanly.
    virtual std::string TakeLoadNote() { return {}; }
    // Why the last Load, Store or SetAside failed, in one line ("cannot write
    // prefs.json: No space left on device"); empty when the backend cannot tell.
    virtual const std::string& lastError() const {
        static const std::string none;
        return none;
    }
};

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(LogLevel level, std::string_view line) = 0;
};

class IEventSink {
public:
    virtual ~IEventSink() = default;
    // One complete JSON object, without a line break.
    virtual void WriteLine(std::string_view json) = 0;
};

}  // namespace clearlot
