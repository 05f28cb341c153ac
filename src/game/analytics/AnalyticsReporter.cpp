#include "game/analytics/AnalyticsReporter.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "engine/SceneObject.h"
#include "engine/Services.h"

namespace clearlot {

namespace {
// Read every frame: kept as a string once, not built anew for each lookup.
const std::string& EnabledKey() {
    static const std::string key = AnalyticsReporter::kEnabledKey;
    return key;
}
}  // namespace

void AnalyticsReporter::OnCreate() {
    // One reporter per process: a second launch scene brings a copy that stays idle.
    if (instance_ && instance_.get() != this) return;
    instance_ = Handle<AnalyticsReporter>(this);
    object().MarkSurvivesSceneLoad();
    appliedSwitch_ = ApplySwitch(engine()) ? 1 : 0;
}

void AnalyticsReporter::OnFirstFrame() {
    if (instance_.get() != this) return;
    StartRoutine(Prepare());
}

void AnalyticsReporter::OnFrame() {
    if (instance_.get() != this) return;
    int now = AnalyticsEnabled(engine()) ? 1 : 0;
    if (now == appliedSwitch_) return;
    appliedSwitch_ = ApplySwitch(engine()) ? 1 : 0;
    engine().log().Info(appliedSwitch_ ? "analytics switched on by the player"
                                       : "analytics switched off by the player; the kept events are deleted");
}

Routine AnalyticsReporter::Prepare() {
    co_await WaitSeconds(2);
    Handle<AnalyticsReporter> self(this);
    IAnalytics* service = engine().services().analytics;
    service->CheckDependencies([self, service](AnalyticsDependencyStatus status) {
        // The scene may be long gone by the time a slow check answers.
        AnalyticsReporter* reporter = self.get();
        if (!reporter) return;
        if (status != AnalyticsDependencyStatus::Available)
            reporter->engine().log().Error(std::string("Could not resolve all analytics dependencies: ") +
                                           AnalyticsDependencyStatusName(status));
        service->SetCollectionEnabled(true);
    });
}

bool AnalyticsReporter::AnalyticsEnabled(Engine& engine) { return engine.prefs().GetInt(EnabledKey(), 1) != 0; }

void AnalyticsReporter::SetAnalyticsEnabled(Engine& engine, bool on) {
    engine.prefs().SetInt(EnabledKey(), on ? 1 : 0);
    bool applied = ApplySwitch(engine);
    if (AnalyticsReporter* r = instance_.get()) r->appliedSwitch_ = applied ? 1 : 0;
}

bool AnalyticsReporter::ApplySwitch(Engine& engine) {
    bool on = engine.prefs().GetInt(EnabledKey(), 1) != 0;
    engine.services().analytics->SetPlayerConsent(on);
    return on;
}

void AnalyticsReporter::Event(Engine& engine, const std::string& SceneName, const std::string& Identifier,
                              const std::string& value) {
    // The switch is read at every report, so a reporter-less scene (a run
    // started in a level) still honours it.
    if (!ApplySwitch(engine)) return;
    IAnalytics* service = engine.services().analytics;
    service->SetUserProperty(Identifier, value);
    service->LogEvent(SceneName, Identifier, value);
    engine.events().Emit("analytics_event", {{"name", SceneName}});
}

}  // namespace clearlot
