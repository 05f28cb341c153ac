#pragma once
// The power-up inventory and the shop's coin video. Like the coins, the
// counts live only in the store.
#include <array>
#include <string>
#include <string_view>

#include "core/Handle.h"
#include "engine/Fields.h"
#include "engine/Singleton.h"
#include "engine/UI.h"

namespace clearlot {

class ShopManager final : public Singleton<ShopManager> {
    CLEARLOT_COMPONENT(ShopManager)
public:
    enum class PowerUpType { Sort = 0, Shuffle = 1, VipSlot = 2 };

    int defaultNumber = 0;
    Handle<Text> sortTxt;
    Handle<Text> shuffleTxt;
    Handle<Text> vipSlotTxt;

    void Describe(FieldVisitor& f) override {
        f("sortTxt", sortTxt);
        f("shuffleTxt", shuffleTxt);
        f("vipSlotTxt", vipSlotTxt);
    }
    void OnCreate() override { Singleton::OnCreate(); }

    int GetTotalPowerUps(PowerUpType type) const;
    void AddPowerUp(PowerUpType type, int amount);
    // Never below 0.
    void DeductPowerUp(PowerUpType type, int amount);
    void UpdatePowerUpUI();
    void WatchVideoToGetCoins();
    void AwardReward();
    void GrantCoins(int amount);

    // "" for a value outside the enumeration.
    static std::string GetPrefKeyFor(PowerUpType type);

private:
    std::string GetPrefKey(PowerUpType type) const { return GetPrefKeyFor(type); }
    void UpdatePowerUpText(PowerUpType type);
};

}  // namespace clearlot
