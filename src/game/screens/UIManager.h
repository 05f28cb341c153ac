#pragma once
// The level screen's controller: it wires the panels' buttons, shows the
// level number, runs the win panel's "next" sequence, sells one more parking
// slot and plays the two kinds of short popup (hints and the coin info popup
// that leads into the shop). Which panel a win or a loss shows is the board's
// decision; this class owns the panels and their buttons.
#include <functional>
#include <string>
#include <vector>

#include "core/Handle.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Routine.h"
#include "engine/Tween.h"
#include "engine/UI.h"

namespace clearlot {

class UIManager final : public Component {
    CLEARLOT_COMPONENT(UIManager)
public:
    static inline Handle<UIManager> instance;

    Handle<SceneObject> gameOverPanle;
    Handle<SceneObject> winPanel;
    Handle<SceneObject> outOfSlotPanel;
    Handle<SceneObject> outOfSlotFailPanel;
    Handle<SceneObject> shopPanel;
    Handle<Button> restartButtonForTest;
    Handle<Button> btnRestart;
    Handle<Button> btnShop;
    Handle<Button> noSlotFailBtnRestart;
    Handle<Button> noSlotUseCoinBtn;
    Handle<Button> noSlotUseAdBtn;
    Handle<Button> btnNext;
    Handle<Button> skipButton;
    Handle<Button> reviveButton;
    Handle<Text> levelText;
    Handle<Text> levelText2;
    Handle<Text> levelText3;
    Handle<SceneObject> oneSpaceLeftHint;
    Handle<SceneObject> coinEffect;
    int unlockSlotCost = 150;
    // Labels that show what one more slot costs in coins.
    std::vector<Handle<Text>> slotCostLabels;
    bool _canPlayHint = true;
    Tween _anim;
    bool isInfoPlaying = false;
    Handle<SceneObject> notEnoughCoinsPopup;

    void Describe(FieldVisitor& f) override;
    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

    void PlayOneSpaceLeftHint(const std::string& hintTxt, bool playInstantly);
    void TogglePanel(SceneObject* panel, bool value);
    void NoSlotLeftPowrUP();
    void ShopButtonClicked();

private:
    void WireRestart(Button* button);
    void UnlockSlotWithCoins(int cost, std::function<void()> powerUpAction);
    void PlayInfoPopup(const std::string& message);
    Routine NextLevelRoutine();
    void Popup(const std::string& text);
    // Panels reported as shown or hidden, so the log says when each one changes.
    void ReportPanels();

    // A scene change is on its way: restart and skip no longer act.
    bool leaving_ = false;
    std::vector<std::pair<Handle<SceneObject>, bool>> watched_;
};

}  // namespace clearlot
