/*
 * Shows a claim panel on one level and, after a claim, runs a chain of tweens that ends in the
 * grant. The first frame hides the panel and starts two timers; the later one sets waiting_, and
 * OnFrame opens the panel once time runs and no other panel is open. Each step of the claim starts
 * from the completion of the one before it: the icon grows, the panel shrinks, the icon flies and
 * shrinks, and Grant runs last.
 */
#include "game/powerups/PowerUpsIntro.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Tween.h"
#include "game/progression/LevelManager.h"
#include "game/progression/ShopManager.h"

namespace clearlot {

void PowerUpsIntro::OnFirstFrame() {
    // Done before the level test, so the panel is hidden on the levels that return early as well.
    if (panel) panel->SetLocalScale(Vec3::zero());
    if (LevelManager::GetCurrentLeveLNumber(engine()) != desiredLevel) return;
    CallAfter(2.0, [this] {
        waiting_ = true;
        // Tries at once; if another panel is open or time stands still, waiting_ stays set and
        // each later frame tries again.
        OnFrame();
    });
    CallAfter(0.1, [this] {
        if (claimButton) claimButton->AddListener([this] { OnClaimButtonPressed(); });
    });
}

void PowerUpsIntro::OnFrame() {
    // A game standing still (the pause, a rewarded video) has given the screen away too.
    if (!waiting_ || engine().timeScale() == 0 || AnyPanelOpen(engine(), &object())) return;
    waiting_ = false;
    Open();
}

void PowerUpsIntro::Open() {
    if (!panel) return;
    // A child's scale is multiplied by its parent's, so a parent left at zero would keep the panel
    // invisible whatever its own tween does.
    if (SceneObject* parent = panel->parent()) parent->SetLocalScale(Vec3::one());
    tween::ScaleTo(*panel, Vec3::one(), 0.5).SetEase(Ease::OutBack);
}

void PowerUpsIntro::OnClaimButtonPressed() {
    if (claimed_) return;
    claimed_ = true;
    if (!icon) {
        Grant();
        return;
    }
    tween::ScaleTo(*icon, Vec3::one(), 0.3).SetEase(Ease::OutBack).OnComplete([this] {
        if (claimButton) tween::ScaleTo(claimButton->object(), Vec3::zero(), 0.3).SetEase(Ease::InBack);
        if (!panel) {
            FlyIcon();
            return;
        }
        tween::ScaleTo(*panel, Vec3::zero(), 0.3).SetEase(Ease::InBack).OnComplete([this] { FlyIcon(); });
    });
}

void PowerUpsIntro::FlyIcon() {
    SceneObject& ic = *icon;
    auto shrink = [this] {
        if (!icon) return Grant();
        tween::ScaleTo(*icon, Vec3::zero(), 0.3).SetEase(Ease::InBack).OnComplete([this] { Grant(); });
    };
    UIRect* from = ic.GetComponent<UIRect>();
    UIRect* to = destination ? destination->GetComponent<UIRect>() : nullptr;
    if (from && to) {
        // Screen elements are placed by their rects: fly the rect's offset
        // so that its centre lands on the destination's centre.
        Vec2 a = from->ScreenRect().center(), b = to->ScreenRect().center();
        Canvas* canvas = from->canvas();
        float scale = canvas ? canvas->ScaleFactor() : 1.0f;
        if (scale <= 0) scale = 1;
        Vec2 start = from->anchoredPosition;
        // The gap between the centres is divided by the canvas scale to get rect units, and y
        // changes sign because the two measures run opposite ways. At scale 2, going from (100,
        // 300) to (500, 100) adds 200 to x and 100 to y.
        Vec2 goal{start.x + (b.x - a.x) / scale, start.y - (b.y - a.y) / scale};
        // The tween holds a handle, so a rect destroyed in flight is skipped instead of written
        // to.
        Handle<UIRect> rect(from);
        tween::Value(
            ic, 0, 1, 0.75,
            [rect, start, goal](float t) {
                if (rect) rect->anchoredPosition = {start.x + (goal.x - start.x) * t, start.y + (goal.y - start.y) * t};
            })
            .SetEase(Ease::InOutQuad)
            .OnComplete(shrink);
        return;
    }
    // Without a destination the target is the icon's own place: it stays there for 0.75 seconds
    // and then shrinks as usual.
    Vec3 target = destination ? destination->position() : ic.position();
    tween::MoveTo(ic, target, 0.75).SetEase(Ease::InOutQuad).OnComplete(shrink);
}

void PowerUpsIntro::Grant() {
    using PowerUpType = ShopManager::PowerUpType;
    bool known = true;
    PowerUpType mapped = PowerUpType::Sort;
    switch (type) {
        case TypeOfPowerUP::Sort: mapped = PowerUpType::Sort; break;
        case TypeOfPowerUP::Shuffle: mapped = PowerUpType::Shuffle; break;
        case TypeOfPowerUP::VIP: mapped = PowerUpType::VipSlot; break;
        default: known = false; break;
    }
    // An unmapped type grants nothing and must not reach the name lookup, which has entries for
    // the three known types alone.
    if (known) {
        if (ShopManager* shop = ShopManager::Instance()) shop->AddPowerUp(mapped, 1);
        engine().events().Emit("intro_granted",
                               {{"type", std::string(EnumNames<TypeOfPowerUP>::names[static_cast<int>(type)])}});
    }
    object().SetActive(false);
}

}  // namespace clearlot
