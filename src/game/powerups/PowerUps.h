#pragma once
// The level's owner of the power-up offer: the level-screen buttons, the
// panel that sells a power-up for coins or a rewarded ad, the three use entry
// points, the short info popup and the shuffle and sort effects.
#include <functional>
#include <string>

#include "core/Handle.h"
#include "engine/Fields.h"
#include "engine/Singleton.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "game/powerups/PowerUp.h"

namespace clearlot {

class PowerUps final : public Singleton<PowerUps> {
    CLEARLOT_COMPONENT(PowerUps)
public:
    PowerUp currentPowerUp = PowerUp::None;
    int shuffleCarCost = 0;
    int sortPlayerCost = 0;
    int vip_Heli_Cost = 0;
    Handle<Text> title;
    Handle<Text> info;
    Handle<Image> icon;
    // Vehicle and slot taps are refused while it is shown.
    Handle<SceneObject> panel;
    Handle<SceneObject> background;
    Handle<Button> panelCloseButton;
    Handle<Button> useWithCoinsButton;
    Handle<Button> useWithAdsButton;
    Handle<Button> btn_ShuffleVehicles;
    Handle<Button> btn_ShufflePlayers;
    std::string carShuffleSprite;
    std::string playerSortSprite;
    std::string vipVehicleSprite;
    Handle<SceneObject> notEnoughCoinsPopup;
    // Shows the open panel's coin price on its coin button; optional.
    Handle<Text> priceText;
    bool isInfoPlaying = false;

    static inline const std::string kNotEnoughCoins = "Not Enough Coins!";

    void Describe(FieldVisitor& f) override;
    void OnCreate() override { Singleton::OnCreate(); }
    void OnFirstFrame() override;

    void InitializeUI();
    void ShowHelicopterPanel();
    void SetPowerUpPanel(PowerUp powerUp, const std::string& titleText, const std::string& infoText,
                         const std::string& iconSprite);
    void OpenPanel();
    void ClosePanel();
    void UsePowerUpWithCoins(int cost, std::function<void()> powerUpAction);
    void PlayInfoPopup(const std::string& message);
    void ResetButtonListeners();

    void CarShuffle_CallBack();
    void PlayerSort_CallBack();
    void Helicopte_Vip_CallBack();

    // The panel texts, kept exactly as the text renderer shows them.
    static const std::string& TitleFor(PowerUp p);
    static const std::string& InfoFor(PowerUp p);

private:
    void ShowCarShufflePanel();
    void ShowPlayerSortPanel();
    void ShowPanelFor(PowerUp p);
    void ShufflePlayersPowerUp();
    void SwapPlayerColors(int playerIndex1, int playerIndex2);
    void VipHeli();
    void ClickFeedback();
    void EmitUsed(PowerUp p, const char* paid);

    // One scale animation on the panel at a time: a panel reopened while the
    // previous one still shrinks must not be hidden by that shrink's end.
    Tween panelTween_;
    Tween popupTween_;
};

}  // namespace clearlot
