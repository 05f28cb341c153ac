#pragma once
// Connects the game to the analytics service: prepares the service once, 2 s
// after its first frame, and offers the one static operation through which
// the game reports an event. It lives in the launch scene and survives every
// scene load.
//
// Above the service sits the player's own switch, the preference
// "AnalyticsEnabled" (1 unless the player turned it off). While it is off
// nothing is reported and the service deletes what it kept; the reporter
// follows the preference every frame, so a settings control only has to
// store it (or call SetAnalyticsEnabled).
#include <string>

#include "core/Handle.h"
#include "engine/Component.h"

namespace clearlot {

class Engine;

class AnalyticsReporter final : public Component {
    CLEARLOT_COMPONENT(AnalyticsReporter)
public:
    static constexpr const char* kEnabledKey = "AnalyticsEnabled";

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    // Sets the user property `Identifier` to `value`, then logs the event
    // `SceneName` with one parameter `Identifier` = `value`. Nothing is tested
    // first: the event goes to the service whether or not the preparation has
    // run. Reports no failure.
    static void Event(Engine& engine, const std::string& SceneName, const std::string& Identifier,
                      const std::string& value);

    // The player's switch, read from and written to the preference store.
    static bool AnalyticsEnabled(Engine& engine);
    static void SetAnalyticsEnabled(Engine& engine, bool on);

    static const Handle<AnalyticsReporter>& instance() { return instance_; }

private:
    Routine Prepare();
    // Tells the service what the preference says; returns the switch.
    static bool ApplySwitch(Engine& engine);

    static inline Handle<AnalyticsReporter> instance_;
    int appliedSwitch_ = -1;
};

}  // namespace clearlot
