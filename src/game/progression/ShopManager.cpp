/*
 * Keeps power-up counts in the preference store and pays out coins. Each change of a count reads
 * the stored value, clamps the result, writes it back and refreshes the matching label. For the
 * coin video, WatchVideoToGetCoins only makes the request; the payout registered for
 * AdStates::coins later calls AwardReward, which goes through GrantCoins.
 */
#include "game/progression/ShopManager.h"

#include <algorithm>
#include <climits>

#include "engine/AudioSource.h"
#include "engine/Engine.h"
#include "engine/EventLog.h"
#include "engine/Log.h"
#include "engine/Prefs.h"
#include "game/board/GameManager.h"
#include "game/feedback/FeelEffects.h"
#include "game/progression/CoinsManager.h"
#include "game/progression/PrefsManager.h"
#include "game/progression/ProgressionHooks.h"
#include "game/rewards/AdRequests.h"

namespace clearlot {

std::string ShopManager::GetPrefKeyFor(PowerUpType type) {
    switch (type) {
        case PowerUpType::Sort: return PrefsManager::sortPowerups;
        case PowerUpType::Shuffle: return PrefsManager::shufflePowerups;
        case PowerUpType::VipSlot: return PrefsManager::vipPowerups;
    }
    return "";
}

// defaultNumber is returned both for an unknown type and for a count never stored; reading does
// not write it.
int ShopManager::GetTotalPowerUps(PowerUpType type) const {
    std::string key = GetPrefKey(type);
    if (key.empty()) return defaultNumber;
    return engine().prefs().GetInt(key, defaultNumber);
}

// With nothing stored, the sum starts from defaultNumber. An unknown type changes nothing.
void ShopManager::AddPowerUp(PowerUpType type, int amount) {
    std::string key = GetPrefKey(type);
    if (key.empty()) return;
    // The sum is made in long long because int could overflow: INT_MAX + 5 is clamped back to
    // INT_MAX instead of wrapping.
    long long v = static_cast<long long>(GetTotalPowerUps(type)) + amount;
    engine().prefs().SetInt(key, static_cast<int>(std::clamp<long long>(v, 0, INT_MAX)));
    UpdatePowerUpText(type);
}

void ShopManager::DeductPowerUp(PowerUpType type, int amount) {
    std::string key = GetPrefKey(type);
    if (key.empty()) return;
    // Taking 5 from a count of 2 gives -3, which is stored as 0. The caller is not told of the
    // shortfall, so it must check the count first if that matters.
    long long v = static_cast<long long>(GetTotalPowerUps(type)) - amount;
    engine().prefs().SetInt(key, static_cast<int>(std::clamp<long long>(v, 0, INT_MAX)));
    UpdatePowerUpText(type);
}

void ShopManager::UpdatePowerUpText(PowerUpType type) {
    // Stays null for a value outside the enumeration, and the label itself may be unset; in both
    // cases no text is written.
    Handle<Text>* label = nullptr;
    switch (type) {
        case PowerUpType::Sort: label = &sortTxt; break;
        case PowerUpType::Shuffle: label = &shuffleTxt; break;
        case PowerUpType::VipSlot: label = &vipSlotTxt; break;
    }
    if (label && *label) (*label)->text = std::to_string(GetTotalPowerUps(type));
}

void ShopManager::UpdatePowerUpUI() {
    UpdatePowerUpText(PowerUpType::Sort);
    UpdatePowerUpText(PowerUpType::Shuffle);
    UpdatePowerUpText(PowerUpType::VipSlot);
}

// No coins are granted here. A false answer means there was nobody to ask, and it is only logged.
void ShopManager::WatchVideoToGetCoins() {
    if (!AdRequests::rewardedVideo(AdStates::coins))
        engine().log().Warning("no ad manager: the coin video cannot be shown");
}

void ShopManager::AwardReward() {
    GrantCoins(150);
    // Closing twice is harmless; the reward path keeps the shop shut whatever GrantCoins did.
    ProgressionHooks::closeShop();
    if (GameManager* gm = GameManager::instance.get())
        if (AudioSource* bgm = gm->GetBgm()) bgm->SetEnabled(true);
}

// The starting point of the flight is worked out before closeShop runs. Screen centre is used when
// there is no shop panel or it has no UIRect.
void ShopManager::GrantCoins(int amount) {
    {
        // The coins rise from the shop card (or the middle of the screen) and fly to the counter.
        SceneObject* shop = ProgressionHooks::shopPanel();
        UIRect* card = shop ? shop->GetComponent<UIRect>() : nullptr;
        Vec2 from = card ? CenterOf(*card)
                         : Vec2{static_cast<float>(engine().screenWidth()) * 0.5f,
                                static_cast<float>(engine().screenHeight()) * 0.5f};
        CoinsToCounter(engine(), CoinCounterText(), from, amount);
    }
    // Without a CoinsManager the stored total is updated directly, so the coins are not lost: 100
    // stored plus 150 gives 250.
    if (CoinsManager* coins = CoinsManager::Instance()) coins->AddCoins(amount);
    else CoinsManager::StoreTotal(engine(), CoinsManager::StoredTotal(engine()) + amount);
    ProgressionHooks::closeShop();
    // Switches the background music on again; skipped where there is no GameManager or music
    // source.
    if (GameManager* gm = GameManager::instance.get())
        if (AudioSource* bgm = gm->GetBgm()) bgm->SetEnabled(true);
    engine().log().Info("Coins granted: " + std::to_string(amount));
}

}  // namespace clearlot
