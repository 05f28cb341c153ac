// The window module's entry: wraps the desktop front end behind the interface
// the program loads it by.
#include "app/WindowModule.h"

#include <memory>

#include "frontends/desktop/DesktopFrontEnd.h"

namespace {

class DesktopSession final : public clearlot::WindowSession {
public:
    explicit DesktopSession(std::unique_ptr<clearlot::desktop::DesktopFrontEnd> window) : window_(std::move(window)) {}
    void Attach(clearlot::FixedStepRunner& runner, clearlot::IEventSink* events) override {
        window_->Attach(runner, events);
    }
    int Run(const clearlot::CommandLine& options) override { return window_->Run(options); }
    void Detach() override { window_->Detach(); }

private:
    std::unique_ptr<clearlot::desktop::DesktopFrontEnd> window_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) clearlot::WindowSession* clearlot_open_window(
    const clearlot::CommandLine& options, const std::string& assetDir, std::string* error) {
    auto window = clearlot::desktop::DesktopFrontEnd::Open(options, assetDir, error);
    if (!window) return nullptr;
    return new DesktopSession(std::move(window));
}

// The loader looks the entry up by this type; a mismatch would not link.
[[maybe_unused]] static constexpr clearlot::OpenWindowFunction kEntryHasTheLoadersType = &clearlot_open_window;
