// The native program's entry point built for node, to run the headless game
// under WebAssembly: there is no window in this build, so asking for one ends
// with a line that says to run headless.
#include "frontends/desktop/DesktopFrontEnd.h"

namespace clearlot::desktop {

struct DesktopFrontEnd::State {};

DesktopFrontEnd::DesktopFrontEnd(std::unique_ptr<State> state) : s_(std::move(state)) {}
DesktopFrontEnd::~DesktopFrontEnd() = default;

std::unique_ptr<DesktopFrontEnd> DesktopFrontEnd::Open(const CommandLine&, const std::string&, std::string* error) {
    if (error) *error = "this build has no window; run with --headless";
    return nullptr;
}

void DesktopFrontEnd::Attach(FixedStepRunner&, IEventSink*) {}
int DesktopFrontEnd::Run(const CommandLine&) { return 4; }
void DesktopFrontEnd::Detach() {}

}  // namespace clearlot::desktop
