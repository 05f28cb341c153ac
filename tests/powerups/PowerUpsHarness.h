#pragma once
// The puzzle harness with the power-up side of a level at hand: the stored
// counts, the coin balance, the level number and the screen's buttons.
#include <string>

#include "../board/PuzzleHarness.h"
#include "game/board/ParkingManager.h"
#include "game/board/Vehicle.h"
#include "game/board/VehicleController.h"
#include "engine/Prefs.h"
#include "engine/UI.h"
#include "game/passengers/Player.h"
#include "game/passengers/PlayerManager.h"
#include "game/powerups/HelicopterController.h"
#include "game/powerups/PowerUps.h"
#include "game/progression/CoinsManager.h"
#include "game/progression/PrefsManager.h"
#include "game/progression/ShopManager.h"

namespace powerups_test {

using namespace clearlot;
using puzzle_test::Json;
using PowerUpType = ShopManager::PowerUpType;

inline const std::string kUI = "Level/Canvas/PowerUpsUI";

class PowerLevel : public puzzle_test::Level {
public:
    explicit PowerLevel(int levelNumber = 7, std::uint64_t seed = 7) : Level(seed) {
        engine.prefs().SetInt(PrefsManager::LevelProgress, levelNumber);
    }

    PowerUps& Pu() const { return *PowerUps::Instance(); }
    HelicopterController& Heli() const { return *HelicopterController::Instance(); }
    ShopManager* Shop() const { return ShopManager::Instance(); }

    int Stored(PowerUpType t) const { return Shop()->GetTotalPowerUps(t); }
    void SetStored(PowerUpType t, int n) {
        Shop()->DeductPowerUp(t, Stored(t));
        Shop()->AddPowerUp(t, n);
    }
    int Coins() const { return CoinsManager::Instance()->GetTotalCoins(); }
    void SetCoins(int n) {
        CoinsManager* c = CoinsManager::Instance();
        c->DeductCoins(c->GetTotalCoins() - n);
    }

    // A tap on a screen button named by its path under the power-up screen.
    void Press(const std::string& under) { TapNow("ui:" + kUI + "/" + under); }
    Button* Btn(const std::string& under) const { return Get<Button>(kUI + "/" + under); }
    // A click made by the game's own code, which reaches a button that an
    // open panel keeps from a finger; then one frame.
    void ClickFromCode(const std::string& under) {
        Btn(under)->Click();
        Steps(1);
    }
    bool PanelShown() const {
        SceneObject* p = Obj(kUI + "/Panel");
        return p && p->activeInHierarchy();
    }
    std::vector<puzzle_test::Event> Used() const { return Events("powerup_used"); }
};

}  // namespace powerups_test
