/*
 * Runs the pause panel, its settings switches and the quit question. Open saves the engine's time
 * scale and stops time, and Close restores it, with paused_ guarding both against repeats. The
 * switches hold no state of their own: each toggle writes the setting and then redraws them all
 * from the stored values. The back control enters through the static HandleBack, which passes it
 * to the current menu.
 */
#include "game/screens/PauseMenu.h"

#include "game/analytics/AnalyticsReporter.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Input.h"
#include "engine/Prefs.h"
#include "engine/SceneObject.h"
#include "engine/Services.h"
#include "game/feedback/Feedback.h"
#include "game/feedback/Settings.h"
#include "game/progression/LevelManager.h"

namespace clearlot {

namespace {

// Every Text below the button is rewritten, inactive ones included, so a switch should carry no
// other caption.
void ShowSwitch(Button* button, bool on) {
    if (!button) return;
    SceneObject& o = button->object();
    if (Image* image = o.GetComponent<Image>()) image->sprite = on ? "switch_on" : "switch_off";
    for (Text* text : o.GetComponentsInChildren<Text>(true)) text->text = on ? "On" : "Off";
}

}  // namespace

void PauseMenu::OnCreate() { instance = Handle<PauseMenu>(this); }

void PauseMenu::OnFirstFrame() {
    if (pauseButton) pauseButton->AddListener([this] { Open(); });
    if (resumeButton) resumeButton->AddListener([this] { Close(); });
    if (restartButton)
        restartButton->AddListener([this] {
            feedback::Haptic(engine());
            feedback::ButtonSound();
            // Closing first restores the time scale before the level is reloaded 0.3 s later.
            Close();
            engine().CallAfter(&object(), 0.3, [this] { LevelManager::ReloadLevel(engine()); });
        });
    if (soundSwitch) soundSwitch->AddListener([this] { Toggle(settings::kSound); });
    if (musicSwitch) musicSwitch->AddListener([this] { Toggle(settings::kMusic); });
    if (hapticsSwitch) hapticsSwitch->AddListener([this] { Toggle(settings::kHaptics); });
    if (symbolsSwitch) symbolsSwitch->AddListener([this] { Toggle(settings::kColorAid); });
    if (analyticsSwitch) analyticsSwitch->AddListener([this] { ToggleAnalytics(); });
    if (quitButton) quitButton->AddListener([this] { engine().RequestQuit(); });
    if (stayButton)
        stayButton->AddListener([this] {
            if (quitConfirm) quitConfirm->SetActive(false);
        });
    ShowSwitches();
}

bool PauseMenu::IsOpen() const { return paused_; }
bool PauseMenu::IsAskingToQuit() const { return quitConfirm && quitConfirm->activeSelf(); }

void PauseMenu::Open() {
    // A second Open would save the stopped scale of 0, and Close would then restore 0 and leave
    // the game frozen.
    if (paused_) return;
    paused_ = true;
    savedTimeScale_ = engine().timeScale();
    engine().SetTimeScale(0);
    if (quitConfirm) quitConfirm->SetActive(false);
    if (panel) panel->SetActive(true);
    ShowSwitches();
    feedback::ButtonSound(0.5f);
    engine().events().Emit("paused");
}

// The time scale belongs to the engine and outlives this menu, so a menu destroyed while paused
// has to give it back.
void PauseMenu::OnDestroyed() {
    if (paused_ && engine().timeScale() == 0) engine().SetTimeScale(savedTimeScale_);
}

void PauseMenu::Close() {
    if (!paused_) return;
    paused_ = false;
    if (panel) panel->SetActive(false);
    if (quitConfirm) quitConfirm->SetActive(false);
    // Time runs as before, or as an ad that ended meanwhile left it; an ad
    // still playing keeps it stopped.
    if (engine().timeScale() == 0) engine().SetTimeScale(savedTimeScale_);
    feedback::ButtonSound(0.5f);
    engine().events().Emit("resumed");
}

// Steps through three states: running leads to paused, paused to the quit question, and the
// question back to paused.
void PauseMenu::Back() {
    if (!paused_) {
        // Through the button, as a tap: a recording of the run then holds the pause too.
        if (pauseButton && pauseButton->IsClickable())
            engine().input().QueueScriptedTap("ui:" + pauseButton->object().name);
        else Open();
    } else if (!IsAskingToQuit()) {
        // With no question panel, IsAskingToQuit is always false, so going back while paused asks
        // the engine to quit straight away.
        if (quitConfirm) quitConfirm->SetActive(true);
        else engine().RequestQuit();
    } else {
        // Needs no null check, because IsAskingToQuit is true only when quitConfirm exists.
        quitConfirm->SetActive(false);
    }
}

// Returns false, leaving the press to the caller, when there is no menu, it is inactive, or it
// belongs to another engine; instance is static and so shared between engines.
bool PauseMenu::HandleBack(Engine& engine) {
    PauseMenu* menu = instance.get();
    if (!menu || !menu->object().activeInHierarchy() || &menu->engine() != &engine) return false;
    menu->Back();
    return true;
}

void PauseMenu::Toggle(const char* key) {
    Prefs& prefs = engine().prefs();
    settings::Set(prefs, key, !settings::IsOn(prefs, key));
    // The setting is written before the refresh so that the audio sees the new value. An audio
    // service of another type is left alone.
    if (auto* audio = dynamic_cast<GatedAudio*>(engine().services().audio)) audio->Refresh();
    ShowSwitches();
    // Heard (and felt) only when the switch allows it: the feedback itself says which way it went.
    feedback::Haptic(engine());
    feedback::ButtonSound(0.5f);
}

void PauseMenu::ToggleAnalytics() {
    // Through the reporter, so the service hears it now and not at the next frame.
    AnalyticsReporter::SetAnalyticsEnabled(engine(), !AnalyticsReporter::AnalyticsEnabled(engine()));
    ShowSwitches();
    feedback::Haptic(engine());
    feedback::ButtonSound(0.5f);
}

// Reads every setting again, so the switches are also right after a change made elsewhere; Open
// calls it for that reason.
void PauseMenu::ShowSwitches() {
    const Prefs& prefs = engine().prefs();
    ShowSwitch(soundSwitch.get(), settings::IsOn(prefs, settings::kSound));
    ShowSwitch(musicSwitch.get(), settings::IsOn(prefs, settings::kMusic));
    ShowSwitch(hapticsSwitch.get(), settings::IsOn(prefs, settings::kHaptics));
    ShowSwitch(symbolsSwitch.get(), settings::IsOn(prefs, settings::kColorAid));
    ShowSwitch(analyticsSwitch.get(), AnalyticsReporter::AnalyticsEnabled(engine()));
}

}  // namespace clearlot
