/*
 * Hands the board, progression and ad code functions that show, hide or look up the in-level
 * screens. Installing only stores them: each fetches the current UIManager or PauseMenu when
 * called, so a scene without one gives no action, null or false. The two ad answers return whether
 * a screen took the request.
 */
#include "game/screens/ScreensAnswers.h"

#include "game/ads/MyAdsManager.h"
#include "game/board/BoardHooks.h"
#include "game/progression/ProgressionHooks.h"
#include "game/screens/PauseMenu.h"
#include "game/screens/UIManager.h"

namespace clearlot {

namespace {
Handle<SceneObject>* PanelOf(UIManager& ui, LevelPanel panel) {
    switch (panel) {
        case LevelPanel::Win: return &ui.winPanel;
        case LevelPanel::GameOver: return &ui.gameOverPanle;
        case LevelPanel::OutOfSlotFail: return &ui.outOfSlotFailPanel;
        case LevelPanel::OutOfSlot: return &ui.outOfSlotPanel;
    }
    return nullptr;
}
}  // namespace

void InstallScreensAnswers() {
    BoardHooks::showPanel.Set([](LevelPanel panel, bool on) {
        // The first check covers a panel value PanelOf does not map, the second a handle with no
        // object behind it.
        if (UIManager* ui = UIManager::instance.get())
            if (Handle<SceneObject>* shown = PanelOf(*ui, panel); shown && *shown) (*shown)->SetActive(on);
    });
    BoardHooks::playHint.Set([](const std::string& text, bool playInstantly) {
        if (UIManager* ui = UIManager::instance.get()) ui->PlayOneSpaceLeftHint(text, playInstantly);
    });
    ProgressionHooks::shopPanel.Set([]() -> SceneObject* {
        UIManager* ui = UIManager::instance.get();
        return ui ? ui->shopPanel.get() : nullptr;
    });
    ProgressionHooks::closeShop.Set([] {
        if (UIManager* ui = UIManager::instance.get())
            if (ui->shopPanel && ui->shopPanel->activeSelf()) ui->TogglePanel(ui->shopPanel.get(), false);
    });
    MyAdsManager::showHint.Set([](const std::string& text) {
        UIManager* ui = UIManager::instance.get();
        if (!ui || !ui->oneSpaceLeftHint) return false;
        ui->PlayOneSpaceLeftHint(text, true);
        return true;
    });
    // With the pause panel open, a scale of 1 is kept for when the panel closes and the answer is
    // true; otherwise nothing is stored.
    MyAdsManager::holdForPause.Set([](double timeScale) {
        PauseMenu* pause = PauseMenu::instance.get();
        if (!pause || !pause->IsOpen()) return false;
        pause->SetResumeTimeScale(timeScale);
        return true;
    });
}

}  // namespace clearlot
