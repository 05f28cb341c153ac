#pragma once
// Writes the taps of a run as a taps file, so that a game played in the
// window or in a browser replays headless: each line is the real time of the
// step that handled the tap and what the tap reached (an object path or "ui:NAME"),
// taken from the engine's own "tap" events. Taps that reached nothing are
// kept as comments. Game events pass through to `forward` unchanged.
#include <cstdio>
#include <string>

#include "platform/Backends.h"

namespace clearlot {

class Engine;

class TapRecorder final : public IEventSink {
public:
    TapRecorder(const Engine& engine, IEventSink* forward) : engine_(engine), forward_(forward) {}
    ~TapRecorder() override;
    TapRecorder(const TapRecorder&) = delete;
    TapRecorder& operator=(const TapRecorder&) = delete;

    // Starts the file with a header naming the seed and scene to replay with.
    bool Open(const std::string& path, std::uint64_t seed, int scene, std::string* error);
    void WriteLine(std::string_view json) override;

    int recorded() const { return recorded_; }

    // "0.5083  Level/Lot/A" for a tap handled in step 61.
    static std::string FormatTap(std::int64_t step, const std::string& target);

private:
    const Engine& engine_;
    IEventSink* forward_;
    std::FILE* file_ = nullptr;
    int recorded_ = 0;
};

}  // namespace clearlot
