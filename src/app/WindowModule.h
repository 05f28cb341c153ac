#pragma once
// The window front end as the entry point sees it. It lives in a module of its
// own (libclearlot_window.so beside the program), loaded only when a window is
// asked for, so that a headless run maps no SDL, GL or audio library at all.
// The module takes the engine and the game from the program that loads it.
#include <string>

namespace clearlot {

class FixedStepRunner;
class IEventSink;
struct CommandLine;

class WindowSession {
public:
    virtual ~WindowSession() = default;
    // As DesktopFrontEnd: attach before the runner starts, run, detach.
    virtual void Attach(FixedStepRunner& runner, IEventSink* events) = 0;
    virtual int Run(const CommandLine& options) = 0;
    virtual void Detach() = 0;
};

// The module's one entry: the opened window, or null with `error` set.
using OpenWindowFunction = WindowSession* (*)(const CommandLine& options, const std::string& assetDir,
                                              std::string* error);
inline constexpr const char* kOpenWindowSymbol = "clearlot_open_window";
inline constexpr const char* kWindowModuleFile = "libclearlot_window.so";

}  // namespace clearlot
