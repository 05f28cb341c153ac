#pragma once
// The pause button and its panel: resume, restart, the player's switches
// (sound, music, haptics, colour symbols, analytics) and, behind the back key, the
// question whether to quit. Game time stands still while the panel is open.
#include <string>
#include <vector>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/UI.h"

namespace clearlot {

class PauseMenu final : public Component {
    CLEARLOT_COMPONENT(PauseMenu)
public:
    static inline Handle<PauseMenu> instance;

    Handle<Button> pauseButton;
    Handle<SceneObject> panel;
    Handle<Button> resumeButton;
    Handle<Button> restartButton;  // absent where there is nothing to restart (the map)
    Handle<Button> soundSwitch, musicSwitch, hapticsSwitch, symbolsSwitch, analyticsSwitch;
    Handle<SceneObject> quitConfirm;
    Handle<Button> quitButton, stayButton;

    void Describe(FieldVisitor& f) override {
        f("pauseButton", pauseButton);
        f("panel", panel);
        f("resumeButton", resumeButton);
        f("restartButton", restartButton);
        f("soundSwitch", soundSwitch);
        f("musicSwitch", musicSwitch);
        f("hapticsSwitch", hapticsSwitch);
        f("symbolsSwitch", symbolsSwitch);
        f("analyticsSwitch", analyticsSwitch);
        f("quitConfirm", quitConfirm);
        f("quitButton", quitButton);
        f("stayButton", stayButton);
    }
    void OnCreate() override;
    void OnFirstFrame() override;

    void Open();
    void Close();
    // A scene that changes while the panel is open must not take the pause with it.
    void OnDestroyed() override;
    bool IsOpen() const;
    // The time scale game time resumes at when the panel closes. Whoever would
    // change the time scale while the panel is open (an ad ending) sets it
    // here instead, so game time stays held until the player resumes.
    void SetResumeTimeScale(double value) { savedTimeScale_ = value; }
    bool IsAskingToQuit() const;
    // The back key: opens the panel, then asks whether to quit, then steps back.
    void Back();
    // The back key for the current scene: true when a menu took it; false
    // when the scene has none (the front end then asks by itself, or quits).
    static bool HandleBack(Engine& engine);

private:
    void Toggle(const char* key);
    void ToggleAnalytics();
    void ShowSwitches();
    double savedTimeScale_ = 1;
    bool paused_ = false;
};

}  // namespace clearlot
