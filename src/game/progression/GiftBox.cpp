/*
 * Draws a random coin amount on the popup's first frame and pays it once, single or tripled. Both
 * claims go through Claim, which plays the feedback at once, credits the coins after 0.2 seconds
 * and hides the popup after 0.6.
 */
#include "game/progression/GiftBox.h"

#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "game/feedback/Feedback.h"
#include "game/feedback/FeelEffects.h"
#include "game/progression/CoinsManager.h"
#include "game/progression/LevelMapInstantiator.h"
#include "game/rewards/AdRequests.h"

namespace clearlot {

void GiftBox::OnFirstFrame() {
    SceneObject* popup = object().parent();
    if (popup) {
        // Replaces the source given by the scene data with the popup's own; if the popup has none,
        // Play stays silent.
        audioSource = Handle<AudioSource>(popup->GetComponent<AudioSource>());
        popup->SetLocalScale({1, 1, 1});
    }
    Rng rng = engine().random().Stream("gift_box");
    // The upper bound is excluded, so the draw is 25 to 49 and a tripled claim pays 75 to 147.
    coins = rng.Range(25, 50);
    if (coinText) coinText->text = std::to_string(coins);
    engine().events().Emit("gift_opened", {{"amount", coins}});
    if (claim3XCoinsbtn) {
        // Cleared first, so that one press makes one ad request.
        claim3XCoinsbtn->RemoveAllListeners();
        claim3XCoinsbtn->AddListener([this] {
            if (!AdRequests::rewardedVideo(AdStates::claim3XCoins))
                engine().log().Warning("no ad manager: the tripled gift is not available");
        });
    }
}

void GiftBox::Play(const std::string& clip) {
    if (!audioSource || !audioSource->isActiveAndEnabled() || clip.empty()) return;
    audioSource->PlayOneShot(clip, 1);
    engine().events().Emit("sound", {{"clip", clip}, {"volume", 1.0}});
}

void GiftBox::OpenBoxSoundPlay() { Play(openBoxClip); }
void GiftBox::DropItemSoundPlay() { Play(itemDropClip); }

void GiftBox::ClaimGiftBox() { Claim(coins); }
void GiftBox::ClaimWithAds() { Claim(3 * coins); }

void GiftBox::Claim(int amount) {
    if (claimed) return;
    // Set before the delayed steps, so a second press, or an ad payout that arrives after a plain
    // claim, adds nothing.
    claimed = true;
    Play(buttonClickClip);
    feedback::Haptic(engine(), feedback::kGiftPulseMs);
    if (LevelMapInstantiator* map = LevelMapInstantiator::Instance()) map->SetContentHeight();
    engine().events().Emit("gift_claimed", {{"amount", amount}});
    if (UIRect* at = coinText ? coinText->object().GetComponent<UIRect>() : nullptr)
        CoinsToCounter(engine(), CoinCounterText(), CenterOf(*at), amount);
    CallAfter(0.2, [&engine = engine(), amount] {
        // Read back after the credit on either route, so the map's label shows the stored balance
        // and not a sum made here.
        int total = 0;
        if (CoinsManager* cm = CoinsManager::Instance()) {
            cm->AddCoins(amount);
            total = cm->GetTotalCoins();
        } else {
            CoinsManager::StoreTotal(engine, CoinsManager::StoredTotal(engine) + amount);
            total = CoinsManager::StoredTotal(engine);
        }
        if (LevelMapInstantiator* map = LevelMapInstantiator::Instance())
            if (map->coins) map->coins->text = std::to_string(total);
    });
    CallAfter(0.6, [this] {
        if (SceneObject* popup = object().parent()) popup->SetActive(false);
    });
}

}  // namespace clearlot
