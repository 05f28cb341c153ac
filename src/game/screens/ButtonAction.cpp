/*
 * Turns a button click into an optional sound and pulse, one game action, and a change of visible
 * panels. OnCreate hooks Run to the Button on the same object, if there is one.
 */
#include "game/screens/ButtonAction.h"

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "game/feedback/Feedback.h"
#include "game/progression/GiftBox.h"
#include "game/progression/ShopManager.h"

namespace clearlot {

void ButtonAction::OnCreate() {
    if (Button* b = object().GetComponent<Button>()) b->AddListener([this] { Run(); });
}

void ButtonAction::Run() {
    if (sound) {
        feedback::Haptic(engine());
        feedback::ButtonSound();
    }
    switch (action) {
        // Nothing to do here: the hide and show lists below are handled for every action.
        case ButtonActionKind::TogglePanels: break;
        case ButtonActionKind::WatchVideoForCoins:
            if (ShopManager* shop = ShopManager::Instance()) shop->WatchVideoToGetCoins();
            break;
        case ButtonActionKind::ClaimGiftBox:
            if (GiftBox* box = GiftBox::instance.get()) box->ClaimGiftBox();
            break;
    }
    // Hiding comes first, so an object in both lists ends up shown.
    for (auto& h : hide)
        if (h) h->SetActive(false);
    for (auto& s : show) {
        if (!s) continue;
        // Shrunk before it is activated, so it never appears at full size ahead of the pop.
        if (pop) s->SetLocalScale({0, 0, 1});
        s->SetActive(true);
        if (pop) tween::ScaleTo(*s, 1.0f, 0.2);
    }
}

}  // namespace clearlot
