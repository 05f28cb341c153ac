/*
 * Runs the level's panels, buttons, hints and coin purchases. The first frame wires the buttons
 * and fills the labels; from then on, taps drive the work, and ReportPanels turns changes in panel
 * visibility into events. Restart, skip and next share leaving_, and each fades the screen out
 * before a scene load. Spending and rewards go through CoinsManager when there is one and straight
 * to the stored total when there is none.
 */
#include "game/screens/UIManager.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Services.h"
#include "game/ads/MyAdsManager.h"
#include "game/analytics/AnalyticsReporter.h"
#include "game/board/GameManager.h"
#include "game/feedback/Feedback.h"
#include "game/feedback/FeelEffects.h"
#include "game/feedback/SoundController.h"
#include "game/progression/CoinsManager.h"
#include "game/progression/LevelManager.h"
#include "game/progression/ShopManager.h"

namespace clearlot {

namespace {
Text* FirstText(SceneObject* o) { return o ? o->GetComponentInChildren<Text>(true) : nullptr; }

void AskForRewarded(Engine& engine, AdStates state) {
    if (MyAdsManager* ads = MyAdsManager::instance.get()) ads->ShowRewardedVideo(state);
    else engine.log().Warning("no ad manager: the rewarded ad is not available");
}
}  // namespace

void UIManager::Describe(FieldVisitor& f) {
    f("gameOverPanle", gameOverPanle);
    f("winPanel", winPanel);
    f("outOfSlotPanel", outOfSlotPanel);
    f("outOfSlotFailPanel", outOfSlotFailPanel);
    f("shopPanel", shopPanel);
    f("restartButtonForTest", restartButtonForTest);
    f("btnRestart", btnRestart);
    f("btnShop", btnShop);
    f("noSlotFailBtnRestart", noSlotFailBtnRestart);
    f("noSlotUseCoinBtn", noSlotUseCoinBtn);
    f("noSlotUseAdBtn", noSlotUseAdBtn);
    f("btnNext", btnNext);
    f("skipButton", skipButton);
    f("reviveButton", reviveButton);
    f("levelText", levelText);
    f("levelText2", levelText2);
    f("levelText3", levelText3);
    f("oneSpaceLeftHint", oneSpaceLeftHint);
    f("coinEffect", coinEffect);
    f("unlockSlotCost", unlockSlotCost);
    f("slotCostLabels", slotCostLabels);
    f("notEnoughCoinsPopup", notEnoughCoinsPopup);
}

void UIManager::OnCreate() {
    instance = Handle<UIManager>(this);
    LevelManager::InstallSceneLevelField(engine());
    // Panels are mostly shown by delayed calls and tween completions, which
    // run after the frame hooks: looking again at the end of the step puts
    // panel_shown in the step the panel appeared.
    engine().onStepEnd = [self = Handle<UIManager>(this)] {
        // The hook holds a Handle, not a bare this, so it does nothing once the UIManager is gone.
        // An empty watched_ means the starting state has not been taken yet; that is left to
        // OnFirstFrame.
        if (self && !self->watched_.empty() && self->isActiveAndEnabled()) self->ReportPanels();
    };
}

// Old listeners are removed first, so wiring a button again does not make one tap run the restart
// twice. The first tap sets leaving_, and taps during the 0.3 second fade are then ignored, as are
// taps on any other button that checks the flag.
void UIManager::WireRestart(Button* button) {
    if (!button) return;
    button->RemoveAllListeners();
    button->AddListener([this] {
        if (leaving_) return;
        leaving_ = true;
        feedback::Haptic(engine());
        feedback::ButtonSound();
        engine().services().stores.Get<FeelEffects>().FadeOut(engine().clock().gameTime, 0.3);
        CallAfter(0.3, [this] { LevelManager::ReloadLevel(engine()); });
    });
}

void UIManager::OnFirstFrame() {
    for (auto& label : slotCostLabels)
        if (label) label->text = std::to_string(unlockSlotCost);
    WireRestart(restartButtonForTest.get());
    WireRestart(btnRestart.get());
    if (btnNext) {
        btnNext->RemoveAllListeners();
        btnNext->AddListener([this] { StartRoutine(NextLevelRoutine()); });
    }
    if (skipButton) {
        skipButton->RemoveAllListeners();
        skipButton->AddListener([this] {
            // A second tap before the load would skip a second level.
            if (leaving_) return;
            leaving_ = true;
            if (skipButton) skipButton->interactable = false;
            // Skipping has to advance the level itself, and before the load below;
            // NextLevelRoutine makes no such call.
            LevelManager::LevelProgressed(engine());
            feedback::ButtonSound();
            engine().services().stores.Get<FeelEffects>().FadeOut(engine().clock().gameTime, 0.3);
            CallAfter(0.3, [this] { LevelManager::LoadScene(engine()); });
        });
    }
    if (reviveButton) {
        reviveButton->RemoveAllListeners();
        // The tap only asks for the ad; nothing in this listener revives the run.
        reviveButton->AddListener([this] {
            feedback::Haptic(engine());
            feedback::ButtonSound();
            AskForRewarded(engine(), AdStates::Revive);
        });
    }
    std::string label = "Level " + std::to_string(LevelManager::GetCurrentLeveLNumber(engine()));
    for (auto* t : {&levelText, &levelText2, &levelText3})
        if (*t) (*t)->text = label;
    NoSlotLeftPowrUP();
    if (btnShop) {
        btnShop->RemoveAllListeners();
        btnShop->AddListener([this] {
            feedback::Haptic(engine());
            feedback::ButtonSound();
            CallAfter(0.3, [this] { ShopButtonClicked(); });
        });
    }
    if (ShopManager* shop = ShopManager::Instance()) shop->UpdatePowerUpUI();
    // For level 3 this gives "level_3started", with no separator after the number; reports that
    // match on the name depend on that exact form.
    std::string started = "level_" + std::to_string(LevelManager::GetCurrentLeveLNumber(engine())) + "started";
    AnalyticsReporter::Event(engine(), started, started, "started");
    engine().log().Info(started);
    ReportPanels();
}

void UIManager::OnFrame() { ReportPanels(); }

// Compares each panel with the state kept in watched_ and emits an event only on a change, so
// running both in the frame and at the end of the step does not report twice. If winPanel appears
// in a delayed call, the end of that step emits panel_shown and the next frame finds nothing new.
void UIManager::ReportPanels() {
    struct Named {
        const char* name;
        const Handle<SceneObject>* panel;
    };
    const Named panels[] = {{"winPanel", &winPanel},
                            {"gameOverPanle", &gameOverPanle},
                            {"outOfSlotPanel", &outOfSlotPanel},
                            {"outOfSlotFailPanel", &outOfSlotFailPanel},
                            {"shopPanel", &shopPanel}};
    bool first = watched_.empty();
    // Entry i of watched_ belongs to row i of the table, and the size comes from the table, so
    // another panel needs only another row.
    if (first) watched_.resize(std::size(panels));
    for (std::size_t i = 0; i < std::size(panels); ++i) {
        SceneObject* p = panels[i].panel->get();
        // A panel under an inactive parent counts as hidden, and so does a handle that gives null.
        bool shown = p && p->activeInHierarchy();
        if (first) {
            watched_[i] = {*panels[i].panel, shown};
            // The first pass reports panels that are already up, but sends no panel_hidden for the
            // rest.
            if (shown) engine().events().Emit("panel_shown", {{"name", panels[i].name}});
            continue;
        }
        if (shown != watched_[i].second) {
            watched_[i].second = shown;
            engine().events().Emit(shown ? "panel_shown" : "panel_hidden", {{"name", panels[i].name}});
        }
    }
}

// Wires the two ways out of a full lot: an ad, requested as ParkingSlot2, or coins, where the
// revival runs only after payment. The cost is read at the tap, while its labels are written once
// in OnFirstFrame, so code that changes unlockSlotCost later must rewrite them too.
void UIManager::NoSlotLeftPowrUP() {
    if (noSlotUseAdBtn) {
        noSlotUseAdBtn->RemoveAllListeners();
        noSlotUseAdBtn->AddListener([this] { AskForRewarded(engine(), AdStates::ParkingSlot2); });
    }
    if (noSlotUseCoinBtn) {
        noSlotUseCoinBtn->RemoveAllListeners();
        noSlotUseCoinBtn->AddListener([this] {
            UnlockSlotWithCoins(unlockSlotCost, [] {
                if (GameManager* gm = GameManager::instance.get()) gm->GameReviveNoSlot();
            });
        });
    }
}

void UIManager::TogglePanel(SceneObject* panel, bool value) {
    if (panel) panel->SetActive(value);
}

// The panel grows from whatever scale it has; TogglePanel does not touch the scale, so one left at
// full size reappears without growing.
void UIManager::ShopButtonClicked() {
    if (!shopPanel) return;
    shopPanel->SetActive(true);
    tween::ScaleTo(*shopPanel, 1.0f, 0.2);
}

// From tap to load takes 3.5 seconds: 3 until the coins are credited, then 0.5 of fade. The button
// is disabled at once because its listener does not check leaving_, and a second tap would start a
// second routine and credit the reward again.
Routine UIManager::NextLevelRoutine() {
    if (btnNext) btnNext->interactable = false;
    leaving_ = true;
    feedback::Haptic(engine());
    feedback::ButtonSound();
    // The reward's coins rise where coinEffect stands and fly to the counter,
    // all of them in by the time the coins are credited.
    constexpr double kCreditAfter = 3;
    if (coinEffect) {
        coinEffect->SetActive(true);
        if (UIRect* at = coinEffect->GetComponent<UIRect>())
            CoinsToCounter(engine(), CoinCounterText(), CenterOf(*at), 50, kCreditAfter);
    }
    co_await WaitSeconds(kCreditAfter);
    // Without a CoinsManager the reward goes straight into the stored total, so 120 becomes 170
    // either way.
    if (CoinsManager* coins = CoinsManager::Instance()) coins->AddCoins(50);
    else CoinsManager::StoreTotal(engine(), CoinsManager::StoredTotal(engine()) + 50);
    engine().services().stores.Get<FeelEffects>().FadeOut(engine().clock().gameTime, 0.5);
    co_await WaitSeconds(0.5);
    LevelManager::LoadScene(engine());
}

void UIManager::Popup(const std::string& text) { engine().events().Emit("popup", {{"text", text}}); }

// An instant hint replaces the one on show, starting again from zero scale; any other is dropped
// while _canPlayHint is false. A full run takes 2.1 seconds: 0.1 delay, 0.2 growing, 1.5 standing
// and 0.3 shrinking, and only its end allows the next ordinary hint.
void UIManager::PlayOneSpaceLeftHint(const std::string& hintTxt, bool playInstantly) {
    SceneObject* hint = oneSpaceLeftHint.get();
    if (!hint) return;
    if (playInstantly) {
        // Without this, the earlier hint's completion could hide the new text partway through.
        _anim.Kill();
        hint->SetLocalScale({0, 0, 0});
    } else if (!_canPlayHint) {
        return;
    }
    _canPlayHint = false;
    if (Text* t = FirstText(hint)) t->text = hintTxt;
    hint->SetActive(true);
    Popup(hintTxt);
    _anim = tween::ScaleTo(*hint, 1.0f, 0.2).SetDelay(0.1).OnComplete([this] {
        SceneObject* h = oneSpaceLeftHint.get();
        if (!h) return;
        // _anim now holds the shrinking stage, so an instant hint can stop the run in either
        // stage.
        _anim = tween::ScaleTo(*h, 0.0f, 0.3).SetDelay(1.5).OnComplete([this] {
            _canPlayHint = true;
            if (oneSpaceLeftHint) oneSpaceLeftHint->SetActive(false);
        });
    });
}

// Shows one message at a time and drops others until it ends. Whatever the message says, the shop
// panel opens once it has shrunk away, about 1.2 seconds later.
void UIManager::PlayInfoPopup(const std::string& message) {
    if (isInfoPlaying) return;
    SceneObject* popup = notEnoughCoinsPopup.get();
    if (!popup) {
        engine().log().Warning("no info popup in the scene for \"" + message + "\"");
        return;
    }
    // Set only after the popup is found, since nothing would clear it on the early return above.
    isInfoPlaying = true;
    if (Text* t = popup->GetComponent<Text>()) t->text = message;
    Popup(message);
    tween::ScaleTo(*popup, 1.0f, 0.2);
    if (SoundController* s = SoundController::Instance.get()) s->PlayOneShot(s->nocoinPOP, 0.5f);
    feedback::Haptic(engine());
    // This second tween is queued alongside the first; its 1.0 delay must stay longer than the 0.2
    // of growth, or the two would pull the scale both ways.
    tween::ScaleTo(*popup, 0.0f, 0.2).SetDelay(1.0).OnComplete([this] {
        if (shopPanel) {
            shopPanel->SetActive(true);
            tween::ScaleTo(*shopPanel, 1.0f, 0.2);
        }
        engine().log().Info("shop panel");
        isInfoPlaying = false;
    });
}

// A balance equal to the cost is enough: 100 coins against a cost of 100 leaves 0, while 99 brings
// up the popup and takes nothing. The coins are taken before the action runs, so the action must
// not charge again.
void UIManager::UnlockSlotWithCoins(int cost, std::function<void()> powerUpAction) {
    CoinsManager* coins = CoinsManager::Instance();
    int balance = coins ? coins->GetTotalCoins() : CoinsManager::StoredTotal(engine());
    if (balance < cost) {
        PlayInfoPopup("Not Enough Coins!");
        engine().log().Info("not enough coins");
        return;
    }
    if (coins) coins->DeductCoins(cost);
    else CoinsManager::StoreTotal(engine(), balance - cost);
    if (powerUpAction) powerUpAction();
    feedback::ButtonSound(0.5f);
    feedback::Haptic(engine());
}

}  // namespace clearlot
